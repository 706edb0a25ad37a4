// SPDX-License-Identifier: MIT
// One run of the program, from the arguments to the exit status.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>

#include "clock/local_clock.h"

namespace kronvar {

inline constexpr int exitSuccess = 0;            // usage shown, or script written
inline constexpr int exitScriptNotWritten = 99;  // no whole script on disk

// The local time of the run, with its milliseconds and UTC offset, asked
// for once; empty when the clock cannot be read. The program's is
// readLocalClock.
using TimeSource = std::function<std::optional<ClockReading>()>;

// Scans the arguments, prints the banner, the settings report and any error
// on `console`, reads `clock` once and writes the script. On `errors`, which
// a console sent to nowhere does not hide, each argument read otherwise than
// written is told in a line "kronvar: warning: ..." (none when help is
// shown), and then a failure, with its reason, in one line, or a warning
// when the script was written in place. Returns the exit status.
int run(int argc, const char* const* argv, std::ostream& console, std::ostream& errors,
        const TimeSource& clock);

}  // namespace kronvar
