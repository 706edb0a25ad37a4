// SPDX-License-Identifier: MIT
// The console texts the tests expect: the banner, and the usage text and
// settings reports kept as files in tests/front/fixtures.
#pragma once

#include <string>

#include "front/version.h"
#include "support/test_support.h"

namespace kronvar::testing {

// What the program prints before anything else, in every run but help.
inline const std::string banner =
    std::string("\nKRONVAR ") + kronvar::version + " - date and time variables for command scripts\n";

inline std::string fixture(const std::string& name) { return readFile(KRONVAR_FIXTURES "/" + name); }

}  // namespace kronvar::testing
