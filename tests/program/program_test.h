// SPDX-License-Identifier: MIT
// What the tests of the real program share: the program run in a scratch
// directory, and the console texts it prints.
#pragma once

#include <string>
#include <vector>

#include "support/console_texts.h"
#include "support/program.h"
#include "support/test_support.h"

namespace kronvar::testing {

inline const std::string createError = "ERROR: UNABLE TO CREATE FILE\n";

inline ProgramResult kronvarIn(const TempDir& dir, const std::vector<std::string>& args,
                               std::vector<std::string> environment = {}) {
    return runProgram(KRONVAR_PROGRAM, args, dir.path().string(), std::move(environment));
}

}  // namespace kronvar::testing
