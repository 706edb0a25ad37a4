// SPDX-License-Identifier: MIT
// The real program, run as a user runs it, in a scratch directory: exit
// status, console text, and which files it creates or changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "program/program_test.h"
#include "support/script_reader.h"

namespace kronvar {
namespace {

using kronvar::testing::banner;
using kronvar::testing::createError;
using kronvar::testing::fixture;
using kronvar::testing::kronvarIn;
using kronvar::testing::readFile;
using kronvar::testing::TempDir;

// Runs the program in fresh scratch directories and compares its exit status, console text,
// directory listing and script with what each test expects. Values that depend on the clock are
// worked out again here with the C library, through this strftime wrapper, for each second around
// the run; the test passes when one of those seconds explains them all. Outcomes that do not
// depend on the clock stand in a table, one row for each command line. The last tests cover a
// device that refuses every write and a longer script already in place.
std::string formatted(const char* format, const std::tm& t) {
    char text[64];
    // strftime returns the length without the terminator, or 0 when the text does not fit, which
    // gives an empty string here.
    return {text, std::strftime(text, sizeof text, format, &t)};
}

// What the variables of -A -P must hold at instant `t` (UTC).
std::map<std::string, std::string> expectedAt(std::time_t t) {
    std::tm u{};
    gmtime_r(&t, &u);
    // tm_yday counts from 0, so 1 January becomes day 1.
    const int doy = u.tm_yday + 1;
    char fido[16];
    // Day 5 gives "005", and fido + 1 below skips the first character to give "05"; day 123 gives
    // "123" and "23".
    std::snprintf(fido, sizeof fido, "%03d", doy);
    // struct tm counts Sunday as 0, months from 0 and years from 1900, hence the 7 and the
    // additions. The hour is on the 12-hour clock: 15:00 gives KVHOUR "03" and KVAMPM "PM".
    return {{"KVDATE", formatted("%m/%d/%y", u)},
            {"KVMONTHL", formatted("%B", u)},
            {"KVMONTHS", formatted("%b", u)},
            {"KVDAYL", formatted("%A", u)},
            {"KVDAYS", formatted("%a", u)},
            {"KVDOW", std::to_string(u.tm_wday == 0 ? 7 : u.tm_wday)},
            {"KVDOY", std::to_string(doy)},
            {"KVFFDOY", fido},
            {"KVFDOY", fido + 1},
            {"KVDAY", std::to_string(u.tm_mday)},
            {"KVMONTH", std::to_string(u.tm_mon + 1)},
            {"KVYEAR", std::to_string(u.tm_year + 1900)},
            {"KVHOUR", formatted("%I", u)},
            {"KVMINUTE", formatted("%M", u)},
            {"KVSECONDS", formatted("%S", u)},
            {"KVAMPM", formatted("%p", u)}};
}

// Runs -A -P and checks every variable against the clock read just before
// and just after the run.
void expectVariablesOfTheRun(const std::vector<std::string>& environment) {
    const TempDir dir;
    const std::time_t before = std::time(nullptr);
    const auto result = kronvarIn(dir, {"-A", "-P", "-Q"}, environment);
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.output, banner);
    const std::string script = readFile(dir.file("KRONENV.CMD"));
    const auto read = kronvar::testing::readScript(script);
    EXPECT_TRUE(read.whole()) << read.fault;
    const auto actual = read.values();
    bool matched = false;
    // The run may cross into a new second, so each candidate second is tried: reads of 100 and 101
    // try 100, 101 and 102. Whole maps are compared, so a missing or extra variable fails, and so
    // do values mixed from two different seconds.
    for (std::time_t t = before; t <= after + 1 && !matched; ++t) matched = actual == expectedAt(t);
    EXPECT_TRUE(matched) << script;
}

TEST(Program, AllVariablesHoldTheTimeOfTheRun) { expectVariablesOfTheRun({}); }

TEST(Program, TheUsersLocaleDoesNotChangeTheValues) {
    const bool installed = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // The call above was only a probe, but it changes this process's locale when it succeeds. The
    // expected names come from strftime here, so without this reset they would be German too. It
    // stands before the skip so that later tests also run in the C locale.
    std::setlocale(LC_ALL, "C");
    if (!installed) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed here";
    // LC_ALL overrides LC_TIME, which overrides LANG, so the program meets the locale whichever of
    // them it looks at.
    expectVariablesOfTheRun({"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8", "LC_TIME=de_DE.UTF-8"});
}

// What -I -T must hold at instant `t` in the zone TZ names in this process:
// the C library's and <chrono>'s account of it, not the program's.
std::map<std::string, std::string> isoValuesAt(std::time_t t) {
    std::tm l{};
    localtime_r(&t, &l);
    using namespace std::chrono;
    // Built from the local fields, not from `t`, because the local date can differ from the UTC
    // date at the same instant.
    const year_month_day day{year{l.tm_year + 1900}, month{static_cast<unsigned>(l.tm_mon + 1)},
                             std::chrono::day{static_cast<unsigned>(l.tm_mday)}};
    // The calendar gives the month's length, leap years included: 29 for February 2024.
    const auto last = year_month_day_last{day.year(), month_day_last{day.month()}}.day();
    // %G goes with %V: a 1 January that falls on a Friday belongs to the last ISO week of the year
    // before, where %Y would name the wrong year. sys_days counts from 1970-01-01, so that day
    // gives KVDAYNUM 719165. The hour is on the 24-hour clock here, and 01:02:03 gives KVSECOFDAY
    // 3723.
    return {{"KVISODATE", formatted("%Y-%m-%d", l)},
            {"KVISOWEEK", formatted("%G-W%V", l)},
            {"KVLASTDAY", std::to_string(static_cast<unsigned>(last))},
            {"KVDAYNUM", std::to_string(sys_days{day}.time_since_epoch().count() + 719165)},
            {"KVHOUR", formatted("%H", l)},
            {"KVISOTIME", formatted("%H:%M:%S", l)},
            {"KVSECOFDAY", std::to_string(l.tm_hour * 3600 + l.tm_min * 60 + l.tm_sec)},
            {"KVUTCOFFSET", formatted("%z", l)}};
}

// The static program reads the zone TZ names as the C library does, in
// zones of every kind of offset; the turning itself is checked on both
// sides of summer time by LocalClock against Python's zoneinfo.
TEST(Program, IsoValuesHoldTheInstantOfTheRunInTheZoneTZNames) {
    for (const char* zone :
         {"UTC", "America/New_York", "Europe/Berlin", "Asia/Kolkata", "Asia/Kathmandu", "America/St_Johns",
          "Australia/Lord_Howe", "Pacific/Chatham", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        // localtime_r need not read TZ again by itself, so isoValuesAt could otherwise go on using
        // the zone of the previous round. The program gets the same zone through its own
        // environment below.
        tzset();
        const TempDir dir;
        const std::time_t before = std::time(nullptr);
        const auto result = kronvarIn(dir, {"-Q", "-T", "-I"}, {std::string("TZ=") + zone});
        const std::time_t after = std::time(nullptr);
        ASSERT_EQ(result.status, 0);
        auto values = kronvar::testing::readScript(readFile(dir.file("KRONENV.CMD"))).values();
        const std::string msec = values["KVMSEC"];
        // The milliseconds cannot be predicted, so only their form is checked: "007" passes and
        // "7" does not. A missing variable reads as empty and fails.
        EXPECT_TRUE(msec.size() == 3 && msec.find_first_not_of("0123456789") == std::string::npos) << msec;
        bool matched = false;
        for (std::time_t t = before - 1; t <= after + 1 && !matched; ++t) {
            const auto expected = isoValuesAt(t);
            // Only the names in `expected` are compared, so KVMSEC does not get in the way. All of
            // them must agree for the same second.
            matched = std::all_of(expected.begin(), expected.end(),
                                  [&](const auto& pair) { return values[pair.first] == pair.second; });
        }
        EXPECT_TRUE(matched) << readFile(dir.file("KRONENV.CMD"));
    }
    // Keeps the last zone of the loop from staying in force for tests that run later in this
    // process.
    unsetenv("TZ");
    tzset();
}

TEST(Program, ConsoleStatusAndFiles) {
    struct Row {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string console;
        std::string files;   // the directory listing afterwards, besides "sub/"
        std::string errors;  // standard error
    };
    const std::string report = fixture("report-defaults.txt");
    std::string withFormat3 = report;
    // The text replaced is 15 characters long. If the fixture no longer held it, find would return
    // npos and replace would throw, so the test would fail rather than compare an unchanged
    // report.
    withFormat3.replace(withFormat3.find("Date Format : 0"), 15, "Date Format : 3");
    const std::string missing = "kronvar: cannot write \"nowhere/x.cmd\": No such file or directory\n";
    // Without -Q the report follows the banner; help prints the usage text alone and creates no
    // file, even when one is named. Rows that end with 99 leave no script behind.
    const Row rows[] = {
        {"no arguments", {}, 0, fixture("usage.txt"), "", ""},
        {"help last", {"-A", "x.cmd", "two.cmd", "-?"}, 0, fixture("usage.txt"), "", ""},
        {"quiet", {"-Q"}, 0, banner, "KRONENV.CMD\n", ""},
        {"default name with report", {"-F3"}, 0, banner + withFormat3, "KRONENV.CMD\n", ""},
        {"two file names",
         {"one.cmd", "two.cmd", "-q"},
         0,
         banner,
         "one.cmd\n",
         "kronvar: warning: \"two.cmd\" is a second file name and is ignored; the script goes to "
         "\"one.cmd\"\n"},
        {"missing directory",
         {"-Q", "nowhere/x.cmd"},
         99,
         banner + createError + "<nowhere/x.cmd>\n\n",
         "",
         missing},
        {"a warning, then the failure",
         {"-Q", "-yesterday", "nowhere/x.cmd"},
         99,
         banner + createError + "<nowhere/x.cmd>\n\n",
         "",
         "kronvar: warning: \"-yesterday\" is read as \"-y\"; the rest is ignored\n" + missing},
        {"directory as path",
         {"-Q", "sub"},
         99,
         banner + createError + "<sub>\n\n",
         "",
         "kronvar: cannot write \"sub\": it is a folder\n"},
        {"empty argument",
         {""},
         99,
         banner + report + createError + "<>\n\n",
         "",
         "kronvar: cannot write \"\": the path is empty\n"},
        {"control separator",
         {"-Q", "-\x1A"},
         99,
         banner + "ERROR: INVALID SEPARATOR CHARACTER\n\n",
         "",
         "kronvar: invalid separator: a control character\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const TempDir dir;
        // Every row gets this folder, both as the target of "directory as path" and as the fixed
        // last line of the listing.
        std::filesystem::create_directory(dir.path() / "sub");
        const auto result = kronvarIn(dir, row.args);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.output, row.console);
        EXPECT_EQ(dir.listing(), row.files + "sub\n");
        EXPECT_EQ(result.errors, row.errors);
    }
}

TEST(Program, AFullDeviceEndsWith99) {
    const TempDir dir;
    // On Linux /dev/full can be opened, but each write to it fails for lack of space, so this
    // failure comes from writing and not from opening.
    const std::string full = dir.fromHere("/dev/full");
    const auto result = kronvarIn(dir, {"-A", "-Q", full});
    EXPECT_EQ(result.status, 99);
    EXPECT_EQ(result.output, banner + createError + "<" + full + ">\n\n");
    EXPECT_EQ(dir.listing(), "");
}

TEST(Program, AnExistingLongerScriptIsOverwrittenFromTheStart) {
    const TempDir dir;
    kronvar::testing::writeFile(dir.file("KRONENV.CMD"), std::string(5000, 'x'));
    ASSERT_EQ(kronvarIn(dir, {"-Q"}).status, 0);
    const std::string script = readFile(dir.file("KRONENV.CMD"));
    // Had the new text been laid over the old without cutting it, the file would still be 5000
    // bytes long.
    EXPECT_LT(script.size(), 100u);
    // Comparing vectors checks the order of the variables as well as their names.
    EXPECT_EQ(kronvar::testing::readScript(script).names(),
              (std::vector<std::string>{"KVDATE", "KVDAY", "KVMONTH", "KVYEAR"}));
}

}  // namespace
}  // namespace kronvar
