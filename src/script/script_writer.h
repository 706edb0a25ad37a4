// SPDX-License-Identifier: MIT
// The command script: "@ECHO OFF" and one SET line per variable, each line
// ended by CR LF whatever the platform's text files use.
#pragma once

#include <string>
#include <string_view>

#include "clock/local_clock.h"
#include "front/settings.h"
#include "kronvar/date.h"
#include "script/atomic_file.h"

namespace kronvar {

class ScriptWriter {
public:
    // Prepares to replace `path` with the script (see AtomicFile); false
    // when no script can be written there.
    bool open(const std::string& path);

    // Writes "@ECHO OFF", then a SET line for each variable of
    // scriptVariables(settings, day, now), in its order.
    void writeScript(const Settings& settings, const Date& day, const ClockReading& now);

    // Writes "SET name=value". The value is escaped for the command
    // processor (^& ^| ^< ^> ^^ and %%), so that the variable holds exactly
    // `value`; names are never escaped.
    void writeSetLine(std::string_view name, std::string_view value);

    // Puts the whole script in place of the file at the path. False when
    // any step failed, so a script that is not whole on disk is never
    // reported as written; the previous file is then as it was.
    bool close();

    // Why `open` or `close` failed, in words for the user.
    std::string failureReason() const { return file_.reason(); }

    // Why `close` wrote the script in place, where a reader could see a mix
    // of the old and the new (see AtomicFile); empty when it was replaced.
    std::string inPlaceReason() const { return file_.inPlaceReason(); }

private:
    void writeLine(std::string_view text);

    AtomicFile file_;
    std::string script_;  // every line so far; reaches the file at close
};

}  // namespace kronvar
