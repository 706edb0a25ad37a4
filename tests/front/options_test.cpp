// SPDX-License-Identifier: MIT
// The argument scan, the usage text and the settings report.
#include "front/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/console_texts.h"
#include "support/test_support.h"

namespace kronvar {

// Shown by the test framework when two Settings differ.
void PrintTo(const Settings& s, std::ostream* os) {
    *os << "L" << s.longNames << " S" << s.shortNames << " M" << s.monthNames << " D" << s.dayNames << " W"
        << s.weekdayNumber << " Y" << s.dayOfYearNumber << " O" << s.fidoDayOfYear << " T" << s.timeOfDay
        << " TS" << s.seconds << " P" << s.twelveHour << " Q" << s.quiet << " I" << s.isoValues << " sep '"
        << s.separator << "' F" << s.dateFormat << " N" << s.dayOffset
        << (s.dayOffsetMalformed ? " N malformed" : "") << " path "
        << (s.outputPath ? "<" + *s.outputPath + ">" : "absent");
}

namespace {

struct ScanRow {
    std::vector<std::string> args;
    bool goesOn;
    std::function<void(Settings&)> expect;  // changes from the defaults
};

void none(Settings&) {}

TEST(Options, ArgumentScan) {
    const ScanRow rows[] = {
        {{"out.cmd"}, true, [](Settings& s) { s.outputPath.emplace("out.cmd"); }},
        {{"-A"},
         true,
         [](Settings& s) {
             s.longNames = s.shortNames = s.monthNames = s.dayNames = s.weekdayNumber = true;
             s.dayOfYearNumber = s.fidoDayOfYear = s.timeOfDay = s.seconds = true;
         }},
        {{"/a", "-P", "-Q"},
         true,
         [](Settings& s) {
             s.longNames = s.shortNames = s.monthNames = s.dayNames = s.weekdayNumber = true;
             s.dayOfYearNumber = s.fidoDayOfYear = s.timeOfDay = s.seconds = s.twelveHour = s.quiet = true;
         }},
        {{"-A", "-L"},
         true,
         [](Settings& s) {
             s.longNames = s.monthNames = s.dayNames = s.weekdayNumber = true;
             s.dayOfYearNumber = s.fidoDayOfYear = s.timeOfDay = s.seconds = true;
             s.shortNames = false;
         }},
        {{"-b"}, true, [](Settings& s) { s.longNames = true; }},
        {{"-L", "-S"}, true, none},
        {{"-l"}, true, [](Settings& s) { s.longNames = true, s.shortNames = false; }},
        {{"-d", "-m", "-o", "-w", "-y"},
         true,
         [](Settings& s) {
             s.dayNames = s.monthNames = s.fidoDayOfYear = s.weekdayNumber = s.dayOfYearNumber = true;
         }},
        {{"-MD"}, true, [](Settings& s) { s.monthNames = true; }},
        {{"-p"}, true, [](Settings& s) { s.twelveHour = true; }},
        {{"-q"}, true, [](Settings& s) { s.quiet = true; }},
        {{"-I", "/i"}, true, [](Settings& s) { s.isoValues = true; }},
        {{"-T"}, true, [](Settings& s) { s.timeOfDay = true; }},
        {{"-Tx"}, true, [](Settings& s) { s.timeOfDay = true; }},
        {{"-TS"}, true, [](Settings& s) { s.timeOfDay = s.seconds = true; }},
        {{"-Ts"}, true, [](Settings& s) { s.timeOfDay = s.seconds = true; }},
        {{"-tS"}, true, [](Settings& s) { s.timeOfDay = s.seconds = true; }},
        {{"/ts", "-T"}, true, [](Settings& s) { s.timeOfDay = s.seconds = true; }},
        {{"-F5"}, true, [](Settings& s) { s.dateFormat = 5; }},
        {{"-f05"}, true, [](Settings& s) { s.dateFormat = 5; }},
        {{"-F5x"}, true, [](Settings& s) { s.dateFormat = 5; }},
        {{"-F 9"}, true, [](Settings& s) { s.dateFormat = 9; }},
        {{"-F\r\t\v\f\n5"}, true, [](Settings& s) { s.dateFormat = 5; }},  // atoi skips all white space
        {{"-F+3"}, true, [](Settings& s) { s.dateFormat = 3; }},
        {{"-F9", "-F10"}, true, none},  // the first number past the range
        {{"-F12"}, true, none},
        {{"-F-1"}, true, none},
        {{"-Fx"}, true, none},
        {{"-F4294967303"}, true, [](Settings& s) { s.dateFormat = 7; }},  // wraps at 32 bits
        {{"-F-4294967295"}, true, [](Settings& s) { s.dateFormat = 1; }},
        {{"-F99999999999999999999"}, true, none},
        {{"-F7", "-F"}, true, [](Settings& s) { s.dateFormat = 7; }},
        {{"-F7", "-F3"}, true, [](Settings& s) { s.dateFormat = 3; }},
        {{"-F", "5"}, true, [](Settings& s) { s.outputPath.emplace("5"); }},
        {{"a.cmd", "-F", "5"}, true, [](Settings& s) { s.outputPath.emplace("a.cmd"); }},
        // A day offset: a sign and 1 to 7 digits, nothing else; the last one
        // counts, and a malformed one anywhere is remembered.
        {{"-N-1"}, true, [](Settings& s) { s.dayOffset = -1; }},
        {{"/n+7"}, true, [](Settings& s) { s.dayOffset = 7; }},
        {{"-N9999999"}, true, [](Settings& s) { s.dayOffset = 9999999; }},
        {{"-N-0000007"}, true, [](Settings& s) { s.dayOffset = -7; }},
        {{"-N0"}, true, none},
        {{"-N1", "-N-1"}, true, [](Settings& s) { s.dayOffset = -1; }},
        {{"-N-1", "-A"},
         true,
         [](Settings& s) {
             s.longNames = s.shortNames = s.monthNames = s.dayNames = s.weekdayNumber = true;
             s.dayOfYearNumber = s.fidoDayOfYear = s.timeOfDay = s.seconds = true;
             s.dayOffset = -1;
         }},
        {{"-N"}, true, [](Settings& s) { s.dayOffsetMalformed = true; }},
        {{"-Nx"}, true, [](Settings& s) { s.dayOffsetMalformed = true; }},
        {{"-N1x"}, true, [](Settings& s) { s.dayOffsetMalformed = true; }},
        {{"-N+"}, true, [](Settings& s) { s.dayOffsetMalformed = true; }},
        {{"-N 1"}, true, [](Settings& s) { s.dayOffsetMalformed = true; }},
        {{"-N+-1"}, true, [](Settings& s) { s.dayOffsetMalformed = true; }},
        {{"-N99999999"}, true, [](Settings& s) { s.dayOffsetMalformed = true; }},
        {{"-Nx", "-N1"}, true, [](Settings& s) { s.dayOffsetMalformed = true, s.dayOffset = 1; }},
        {{"-N", "1"}, true, [](Settings& s) { s.dayOffsetMalformed = true, s.outputPath.emplace("1"); }},
        {{"-Nx", "-?"}, false, [](Settings& s) { s.dayOffsetMalformed = true; }},
        {{"--"}, true, [](Settings& s) { s.separator = '-'; }},
        {{"-."}, true, [](Settings& s) { s.separator = '.'; }},
        {{"//"}, true, none},
        {{"-/"}, true, none},
        {{"-X"}, true, [](Settings& s) { s.separator = 'X'; }},
        {{"-.", "-&"}, true, [](Settings& s) { s.separator = '&'; }},
        {{"-\xE9"}, true, [](Settings& s) { s.separator = '\xE9'; }},
        {{"-"}, true, none},
        {{"/"}, true, none},
        {{"/tmp/out.cmd"}, true, [](Settings& s) { s.timeOfDay = true; }},  // "/" makes it an option
        {{""}, true, [](Settings& s) { s.outputPath.emplace(""); }},
        {{"first", "second"}, true, [](Settings& s) { s.outputPath.emplace("first"); }},
        {{"-?"}, false, none},
        {{"/?"}, false, none},
        {{"-H"}, false, none},
        {{"-h"}, false, none},
        {{"-A", "x.cmd", "-h", "-Q"},
         false,
         [](Settings& s) {
             // Only what came before the help option was applied.
             s.longNames = s.shortNames = s.monthNames = s.dayNames = s.weekdayNumber = true;
             s.dayOfYearNumber = s.fidoDayOfYear = s.timeOfDay = s.seconds = true;
             s.outputPath.emplace("x.cmd");
         }},
    };
    for (const ScanRow& row : rows) {
        std::vector<const char*> argv{"kronvar"};
        std::string shown;
        for (const std::string& a : row.args) {
            argv.push_back(a.c_str());
            shown += " [" + a + "]";
        }
        SCOPED_TRACE(shown);
        Settings expected;
        row.expect(expected);
        Settings actual;
        EXPECT_EQ(parseArguments(static_cast<int>(argv.size()), argv.data(), actual), row.goesOn);
        EXPECT_EQ(actual, expected);
    }
}

TEST(Options, UsageTextIsExact) {
    std::ostringstream out;
    printUsage(out);
    EXPECT_EQ(out.str(), kronvar::testing::fixture("usage.txt"));
}

TEST(Options, SettingsReportIsExact) {
    std::ostringstream defaults;
    printSettingsReport(defaults, Settings{});
    EXPECT_EQ(defaults.str(), kronvar::testing::fixture("report-defaults.txt"));

    Settings all;
    const char* argv[] = {"kronvar", "-A", "-P", "-F7", "-Q"};
    ASSERT_TRUE(parseArguments(5, argv, all));
    std::ostringstream report;
    printSettingsReport(report, all);
    EXPECT_EQ(report.str(), kronvar::testing::fixture("report-all.txt"));

    // " (w/Seconds)" follows the seconds, not the time: -T alone has none.
    Settings time;
    const char* timeOnly[] = {"kronvar", "-T"};
    ASSERT_TRUE(parseArguments(2, timeOnly, time));
    std::ostringstream timeReport;
    printSettingsReport(timeReport, time);
    std::string expected = kronvar::testing::fixture("report-defaults.txt");
    expected.replace(expected.find("Time : NO "), 10, "Time : YES");
    EXPECT_EQ(timeReport.str(), expected);

    // The day offset, with its sign, after the date format, only when it is not 0.
    for (const auto& [argument, line] :
         {std::pair{"-N-1", "-1"}, std::pair{"-N7", "+7"}, std::pair{"-N+0", ""}}) {
        SCOPED_TRACE(argument);
        Settings offset;
        const char* withOffset[] = {"kronvar", argument};
        ASSERT_TRUE(parseArguments(2, withOffset, offset));
        std::ostringstream offsetReport;
        printSettingsReport(offsetReport, offset);
        std::string shown = kronvar::testing::fixture("report-defaults.txt");
        if (*line != '\0') {
            shown.insert(shown.find("             Time : "),
                         std::string("       Day Offset : ") + line + "\n");
        }
        EXPECT_EQ(offsetReport.str(), shown);
    }
}

}  // namespace
}  // namespace kronvar
