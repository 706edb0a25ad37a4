// SPDX-License-Identifier: MIT
// The argument scan, the usage text and the settings report.
#include "front/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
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

// A row gives the arguments, the scan's return value and a function that turns default settings
// into the expected ones. The function writes down just what differs from the defaults, so a field
// that an option must leave alone is still compared, at its default value.
struct ScanRow {
    std::vector<std::string> args;
    // False where a help option stops the scan. A malformed -N does not make it false: the scan
    // goes on and notes the mistake in the settings.
    bool goesOn;
    std::function<void(Settings&)> expect;  // changes from the defaults
};

// Stands for "the settings end at their defaults", which covers an option with no effect as well
// as one that undoes another: after "-F9" comes "-F10", and the layout is back at 0. A row cannot
// leave the function out, since calling an empty std::function throws.
void none(Settings&) {}

// Scans `args`, the arguments after the program's name.
bool scan(const std::vector<std::string>& args, Settings& settings, std::vector<std::string>& warnings) {
    // The first entry fills the place of the program's name, which the count passed below
    // includes. The other pointers point into the strings of `args`, so they hold for the length
    // of the call and no longer.
    std::vector<const char*> argv{"kronvar"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return parseArguments(static_cast<int>(argv.size()), argv.data(), settings, warnings);
}

// The arguments as a failure's trace shows them: " [-A] [x.cmd]".
std::string shown(const std::vector<std::string>& args) {
    // The brackets make an empty argument visible, as " []", and keep {"-F", "5"}, shown as " [-F]
    // [5]", apart from the single argument "-F 5".
    std::string text;
    for (const std::string& a : args) text += " [" + a + "]";
    return text;
}

// Compares the settings as a whole after each scan, so an option that changes a field besides its
// own fails its row. The warnings are collected but not compared; the next test does that.
TEST(Options, ArgumentScan) {
    // Numbers after -F are reduced to 32 bits before the range is checked: 4294967303 is 2^32 + 7
    // and gives layout 7, -4294967295 is 1 - 2^32 and gives 1. A number outside 0 to 9 gives
    // layout 0, while -F without a number keeps the earlier layout. No option takes its value from
    // the next argument, so in {"-F", "5"} the "5" becomes the output path.
    const ScanRow rows[] = {
        {{"out.cmd"}, true, [](Settings& s) { s.outputPath.emplace("out.cmd"); }},
        {{"-A"},
         true,
         [](Settings& s) {
             // -A leaves out the 12-hour clock, quiet and the ISO values; each of those has to be
             // asked for by its own option.
             s.longNames = s.shortNames = s.monthNames = s.dayNames = s.weekdayNumber = true;
             s.dayOfYearNumber = s.fidoDayOfYear = s.timeOfDay = s.seconds = true;
         }},
        {{"/a", "-P", "-Q"},
         true,
         [](Settings& s) {
             // -P and -Q add to what /a switched on, so this row expects the set of -A plus
             // `twelveHour` and `quiet`.
             s.longNames = s.shortNames = s.monthNames = s.dayNames = s.weekdayNumber = true;
             s.dayOfYearNumber = s.fidoDayOfYear = s.timeOfDay = s.seconds = s.twelveHour = s.quiet = true;
         }},
        {{"-A", "-L"},
         true,
         [](Settings& s) {
             s.longNames = s.monthNames = s.dayNames = s.weekdayNumber = true;
             s.dayOfYearNumber = s.fidoDayOfYear = s.timeOfDay = s.seconds = true;
             // -L after -A takes the short names away again and leaves the other switches of -A
             // on. The order counts: -L and -S each undo the other, and the later one wins.
             s.shortNames = false;
         }},
        {{"-b"}, true, [](Settings& s) { s.longNames = true; }},
        {{"-L", "-S"}, true, none},
        {{"-l"}, true, [](Settings& s) { s.longNames = true, s.shortNames = false; }},
        {{"-d", "-m", "-o", "-w", "-y"},
         true,
         [](Settings& s) {
             // These letters add up and none of them brings another along, in contrast to -TS,
             // which switches on both the time and its seconds.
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
             // -A after -N keeps the offset: it switches its own fields on and does not reset the
             // rest to their defaults.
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
             // The path came before -h and stays, while the -Q behind it must leave `quiet` at its
             // default.
             s.outputPath.emplace("x.cmd");
         }},
    };
    for (const ScanRow& row : rows) {
        SCOPED_TRACE(shown(row.args));
        Settings expected;
        row.expect(expected);
        // Fresh for each row, because the scan changes the settings it is handed and does not
        // reset them: a layout left over from one row would show up in the next.
        Settings actual;
        std::vector<std::string> warnings;
        // The settings are compared below even where the scan returns false, as the help rows also
        // state what had been applied by then.
        EXPECT_EQ(scan(row.args, actual, warnings), row.goesOn);
        EXPECT_EQ(actual, expected);
    }
}

// Each argument read otherwise than written gives one warning, in the
// order of the arguments, and the settings of the spelling the scan reads.
TEST(Options, ArgumentsReadOtherwiseThanWrittenAreToldHowTheyWereRead) {
    struct Row {
        std::vector<std::string> args;
        // Empty, written {}, where the argument has no plainer spelling to compare with: "-X"
        // already is the separator X, and just its warning is checked.
        std::optional<std::vector<std::string>> asRead;  // the same settings, spelled as read
        std::vector<std::string> warnings;
    };
    // Expected where an argument with a leading slash has a rest that is ignored, as a path like
    // "/tasks/x.cmd" does. The rows for "/" and "/f-1" are warned of without it.
    const std::string slashHint = " (an argument that begins with / is an option)";
    const Row rows[] = {
        {{"-yesterday"}, {{"-y"}}, {R"("-yesterday" is read as "-y"; the rest is ignored)"}},
        {{"-MD"}, {{"-M"}}, {R"("-MD" is read as "-M"; the rest is ignored)"}},
        {{"-TX"}, {{"-T"}}, {R"("-TX" is read as "-T"; the rest is ignored)"}},
        {{"-TSX"}, {{"-TS"}}, {R"("-TSX" is read as "-TS"; the rest is ignored)"}},
        {{"-Ax"}, {{"-A"}}, {R"("-Ax" is read as "-A"; the rest is ignored)"}},
        {{"-Ix"}, {{"-I"}}, {R"("-Ix" is read as "-I"; the rest is ignored)"}},
        {{"/tasks/x.cmd"}, {{"-t"}}, {R"("/tasks/x.cmd" is read as "/t"; the rest is ignored)" + slashHint}},
        {{"--help"},
         {{"--"}},
         {R"("--help" is read as the date separator "-"; the rest is ignored (help is -?))"}},
        {{"//x"}, {{"//"}}, {R"("//x" is read as the date separator "/"; the rest is ignored)" + slashHint}},
        {{"-X"}, {}, {R"("-X" is read as the date separator "X")"}},
        {{"-u"}, {}, {R"("-u" is read as the date separator "u")"}},
        {{"-utc"}, {{"-u"}}, {R"("-utc" is read as the date separator "u"; the rest is ignored)"}},
        {{"-1"}, {}, {R"("-1" is read as the date separator "1")"}},
        {{"-\xE9"}, {}, {R"("-?" is read as the date separator byte 0xE9)"}},
        {{"-\xC3\xA9"},
         {{"-\xC3"}},
         {R"("-??" is read as the date separator byte 0xC3; the rest is ignored)"}},
        {{"-Q", "-"}, {{"-Q"}}, {R"("-" does nothing: an option letter or a separator must follow it)"}},
        {{"/", "-Q"}, {{"-Q"}}, {R"("/" does nothing: an option letter or a separator must follow it)"}},
        {{"-F7", "-F"}, {{"-F7"}}, {R"("-F" has no number: the layout stays 7)"}},
        {{"-F12"}, {{"-F0"}}, {R"("-F12" is read as "-F0": the layouts are 0 to 9)"}},
        {{"-F7", "/f-1"}, {{"-F0"}}, {R"("/f-1" is read as "/f0": the layouts are 0 to 9)"}},
        {{"-Fx"}, {{"-F0"}}, {R"("-Fx" is read as "-F0")"}},
        {{"-F+5"}, {{"-F5"}}, {R"("-F+5" is read as "-F5")"}},
        {{"-F5x"}, {{"-F5"}}, {R"("-F5x" is read as "-F5")"}},
        {{"-F 9"}, {{"-F9"}}, {R"("-F 9" is read as "-F9")"}},
        {{"-F4294967301"}, {{"-F5"}}, {R"("-F4294967301" is read as "-F5")"}},  // it wraps at 32 bits
        {{"-F010"}, {{"-F0"}}, {R"("-F010" is read as "-F0": the layouts are 0 to 9)"}},
        {{"-F", "1", "b.cmd"},
         {{"1"}},
         {R"("-F" has no number: the layout stays 0)",
          R"("b.cmd" is a second file name and is ignored; the script goes to "1")"}},
        {{"a.cmd", "b.cmd", "c\nd"},
         {{"a.cmd"}},
         {R"("b.cmd" is a second file name and is ignored; the script goes to "a.cmd")",
          R"("c?d" is another file name and is ignored; the script goes to "a.cmd")"}},
        {{"\x1B[2J", ""},
         {{"\x1B[2J"}},
         {R"("" is a second file name and is ignored; the script goes to "?[2J")"}},
        {{"-A", "-F12", "-Q", "-yesterday"},
         {{"-A", "-F0", "-Q", "-y"}},
         {R"("-F12" is read as "-F0": the layouts are 0 to 9)",
          R"("-yesterday" is read as "-y"; the rest is ignored)"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(shown(row.args));
        Settings settings;
        std::vector<std::string> warnings;
        // A warning never ends the scan in these rows; a false result is left to the help options.
        EXPECT_TRUE(scan(row.args, settings, warnings));
        // Comparing the whole list fixes the wording, the number of warnings and their order at
        // once.
        EXPECT_EQ(warnings, row.warnings);
        if (!row.asRead) continue;
        Settings asRead;
        // Needed for the call but not compared, because the spelling as read may earn a warning of
        // its own: "-utc" is read as "-u", and "-u" is itself warned of as a separator.
        std::vector<std::string> asReadWarnings;
        EXPECT_TRUE(scan(*row.asRead, asRead, asReadWarnings));
        // Equal settings show that the warning tells the truth about how the argument was read,
        // the choice of the output path included.
        EXPECT_EQ(settings, asRead);
    }

    // Read as written: digits naming a layout, the letters with what they
    // read, punctuation and the blank as separators, and what fails the run
    // instead (a control character as separator, a malformed -N).
    const std::vector<std::string> silent{"a.cmd", "-A", "-F5",  "-F05",  "-F005", "-F0", "-F000", "-TS",
                                          "-ts",   "-T", "-N-1", "-Nx",   "-N",    "--",  "-.",    "-_",
                                          "//",    "-/", "- ",   "-B",    "-I",    "/q",  "-+",    "-#",
                                          "-y",    "-M", "-t",   "-\x01", "-\x7F"};
    // One scan takes the whole list, so a single warning from any entry fails the test. "a.cmd"
    // must stay the one file name in it, since a second would be warned of.
    Settings settings;
    std::vector<std::string> warnings;
    // True also shows that the scan reached the end of the list: a help option among the entries
    // would stop it and leave those behind it unchecked.
    EXPECT_TRUE(scan(silent, settings, warnings));
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

TEST(Options, UsageTextIsExact) {
    std::ostringstream out;
    printUsage(out);
    // The run tests expect the same fixture on the console, so a change to the usage text is made
    // in the function and in that one file.
    EXPECT_EQ(out.str(), kronvar::testing::fixture("usage.txt"));
}

// Two reports are compared with fixtures of their own. The others are built from the defaults'
// fixture by changing the one place that an option affects, so a new line in the default report
// needs no change to them.
TEST(Options, SettingsReportIsExact) {
    std::ostringstream defaults;
    printSettingsReport(defaults, Settings{});
    EXPECT_EQ(defaults.str(), kronvar::testing::fixture("report-defaults.txt"));

    Settings all;
    const char* argv[] = {"kronvar", "-A", "-P", "-F7", "-Q"};
    // The count includes the program's name, and the warnings are left out of this call. ASSERT
    // ends the test here if the scan stops early, before a report of half-read settings is
    // compared.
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
    // Both texts are 10 characters long: "YES" takes the place of "NO" and the blank that pads it,
    // so nothing after it moves. Should the fixture lose this text, find returns npos and replace
    // throws, which fails the test.
    expected.replace(expected.find("Time : NO "), 10, "Time : YES");
    EXPECT_EQ(timeReport.str(), expected);

    // The day offset, with its sign, after the date format, only when it is
    // not 0; then "ISO Values", only with -I (-A leaves it out, as above).
    struct Row {
        std::vector<const char*> args;
        // Whole lines, each with its line end, or empty where the report must equal that of the
        // defaults, as for an offset of +0.
        std::string lines;  // before the Time line
    };
    // The report has an order of its own: in the last row -I comes before -N-1, yet the day offset
    // is printed first.
    const Row rows[] = {
        {{"-N-1"}, "       Day Offset : -1\n"},
        {{"-N7"}, "       Day Offset : +7\n"},
        {{"-N+0"}, ""},
        {{"-I"}, "       ISO Values : YES\n"},
        {{"-I", "-N-1"}, "       Day Offset : -1\n       ISO Values : YES\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0]);
        std::vector<const char*> words{"kronvar"};
        words.insert(words.end(), row.args.begin(), row.args.end());
        Settings settings;
        ASSERT_TRUE(parseArguments(static_cast<int>(words.size()), words.data(), settings));
        std::ostringstream shown;
        printSettingsReport(shown, settings);
        std::string want = kronvar::testing::fixture("report-defaults.txt");
        // The search text starts with the blanks that indent the label, so the position found is
        // the start of the Time line and the new lines go in whole before it. "Time : " alone
        // would be found in the middle of the line. The labels end in one column: 7 blanks and
        // "Day Offset" take 17 characters, as do 13 blanks and "Time".
        want.insert(want.find("             Time : "), row.lines);
        EXPECT_EQ(shown.str(), want);
    }
}

}  // namespace
}  // namespace kronvar
