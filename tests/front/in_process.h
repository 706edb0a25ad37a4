// SPDX-License-Identifier: MIT
// One whole run in process: in a scratch folder as the current directory,
// with a clock the test gives, its console and error stream captured.
#pragma once

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "front/run.h"
#include "support/test_support.h"

namespace kronvar::testing {

struct InProcess {
    int status;
    std::string console;
    int clockReadings;
    std::string errors;  // standard error
};

// Runs with `args` in `dir`, where `now` is what the clock reads (empty: a
// clock that cannot be read).
inline InProcess runInProcess(const TempDir& dir, const std::vector<std::string>& args,
                              const std::optional<ClockReading>& now) {
    std::vector<const char*> argv{"kronvar"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    int readings = 0;
    const TimeSource clock = [&]() {
        ++readings;
        return now;
    };
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::ostringstream console, errors;
    const int status = run(static_cast<int>(argv.size()), argv.data(), console, errors, clock);
    std::filesystem::current_path(previous);
    return {status, console.str(), readings, errors.str()};
}

}  // namespace kronvar::testing
