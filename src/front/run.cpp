// SPDX-License-Identifier: MIT
#include "front/run.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "front/options.h"
#include "front/settings.h"
#include "front/version.h"
#include "kronvar/date.h"
#include "script/script_writer.h"

namespace kronvar {
namespace {

constexpr const char* defaultOutputPath = "KRONENV.CMD";

void printBanner(std::ostream& console) {
    console << std::endl
            << "KRONVAR " << version << " - date and time variables for command scripts" << std::endl;
}

// The console keeps its message as it always was; the error stream gets
// one line that says why, for a log.
int reportError(std::ostream& console, std::ostream& errors, const char* message, const std::string& why) {
    console << message << std::endl << std::endl;
    errors << "kronvar: " << why << std::endl;
    return exitScriptNotWritten;
}

// What an offset may reach: 1 January 1 to 31 December 9999, whose dates
// have four-digit years.
constexpr std::int64_t firstDay = 1;
constexpr std::int64_t lastDay = 3652061;
static_assert(Date(12, 31, 9999).getDayNumber() == lastDay);

// The argument is not echoed: on Windows options arrive in the ANSI code
// page, which the error stream may not show as typed.
int reportInvalidOffset(std::ostream& console, std::ostream& errors) {
    return reportError(console, errors, "ERROR: INVALID DAY OFFSET",
                       "invalid day offset: -N takes an optional sign and 1 to 7 digits, for a day from 1 "
                       "January 1 to 31 December 9999");
}

int reportCreateError(std::ostream& console, std::ostream& errors, const std::string& path,
                      const std::string& reason) {
    console << "ERROR: UNABLE TO CREATE FILE" << std::endl << '<' << path << '>' << std::endl << std::endl;
    // One line for a log, whatever the path holds.
    errors << "kronvar: cannot write " << quotedPath(path) << ": " << reason << std::endl;
    return exitScriptNotWritten;
}

}  // namespace

int run(int argc, const char* const* argv, std::ostream& console, std::ostream& errors,
        const TimeSource& clock) {
    Settings settings;
    std::vector<std::string> warnings;
    if (argc < 2 || !parseArguments(argc, argv, settings, warnings)) {
        printUsage(console);  // and nothing on `errors`, whatever came before the help option
        return exitSuccess;
    }
    for (const std::string& warning : warnings) errors << "kronvar: warning: " << warning << std::endl;

    printBanner(console);
    if (!settings.quiet) printSettingsReport(console, settings);
    if (isControlCharacter(settings.separator)) {
        return reportError(console, errors, "ERROR: INVALID SEPARATOR CHARACTER",
                           "invalid separator: a control character");
    }

    if (settings.dayOffsetMalformed) return reportInvalidOffset(console, errors);

    const std::string path = settings.outputPath.value_or(defaultOutputPath);
    const std::optional<ClockReading> now = clock();
    if (!now) return reportError(console, errors, "ERROR: UNABLE TO READ CLOCK", "cannot read the clock");
    // Every date value comes from this one day; the time values from `now`.
    const Date today(now->local);
    const std::int64_t dayNumber = std::int64_t{today.getDayNumber()} + settings.dayOffset;
    if (settings.dayOffset != 0 && (dayNumber < firstDay || dayNumber > lastDay))
        return reportInvalidOffset(console, errors);
    const Date day = settings.dayOffset == 0 ? today : today + settings.dayOffset;

    ScriptWriter writer;
    if (!writer.open(path)) return reportCreateError(console, errors, path, writer.failureReason());
    writer.writeScript(settings, day, *now);
    if (!writer.close()) return reportCreateError(console, errors, path, writer.failureReason());
    if (const std::string why = writer.inPlaceReason(); !why.empty()) {
        errors << "kronvar: warning: " << quotedPath(path) << " written in place (" << why
               << "): a reader at that moment may see a mix of the old and the new script" << std::endl;
    }
    return exitSuccess;
}

}  // namespace kronvar
