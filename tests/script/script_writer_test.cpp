// SPDX-License-Identifier: MIT
// The bytes of the command script for fixed instants.
#include "script/script_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "script/date_format.h"
#include "script/decimal.h"
#include "support/test_support.h"

namespace kronvar {
namespace {

using kronvar::testing::instant;

// The defaults, changed by `change`.
template <typename Change>
Settings with(Change change) {
    // A fresh Settings for each call, so a test states just the switches it changes and nothing
    // carries over from one script to the next.
    Settings s;
    change(s);
    return s;
}

// Every line on, as -A -P asks.
void everyLine(Settings& s) {
    s.longNames = s.shortNames = s.monthNames = s.dayNames = true;
    s.weekdayNumber = s.dayOfYearNumber = s.fidoDayOfYear = true;
    // isoValues is not set here, which is why the leap-day script below holds no KVISOTIME,
    // KVSECOFDAY, KVMSEC or KVUTCOFFSET line. A test that wants those has to set isoValues itself.
    s.timeOfDay = s.seconds = s.twelveHour = true;
}

// The script at local time `now`, its milliseconds and UTC offset (seconds).
std::string scriptFor(const Settings& settings, const std::tm& now, std::int32_t millisecond = 0,
                      std::int32_t utcOffset = 0) {
    const kronvar::testing::TempDir dir;
    ScriptWriter writer;
    // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot be used in
    // a function that returns a string.
    EXPECT_TRUE(writer.open(dir.file("S.CMD")));
    // The date and the clock reading come from the same `now`, so the calendar lines and the time
    // lines describe one instant.
    writer.writeScript(settings, Date(now), {now, millisecond, utcOffset});
    EXPECT_TRUE(writer.close());
    // Read after close(), the call that reports whether the script reached its file; before it the
    // content cannot be relied on.
    return kronvar::testing::readFile(dir.file("S.CMD"));
}

// The script's lines joined with CR LF, the way they must stand in the file.
std::string lines(std::initializer_list<const char*> all) {
    std::string joined;
    // The line end follows the last line too. So a script without its final CR LF fails, and
    // results of lines() can be joined with += to build a longer script.
    for (const char* line : all) joined += std::string(line) + "\r\n";
    return joined;
}

TEST(Script, DefaultsOnAnOrdinaryDay) {
    // The time 14:30 leaves no trace, because the time lines are off by default. The date has
    // two-digit fields in KVDATE but no padding in KVDAY and KVMONTH: 03/05/98 beside 5 and 3.
    EXPECT_EQ(scriptFor(Settings{}, instant(1998, 3, 5, 14, 30, 0)),
              lines({"@ECHO OFF", "SET KVDATE=03/05/98", "SET KVDAY=5", "SET KVMONTH=3", "SET KVYEAR=1998"}));
}

// February 29 is day 31 + 29 = 60, written as 60 in KVDOY, as 060 in KVFFDOY and as 60 in KVFDOY.
// Hour 0 becomes 12 with AM. With both name switches on, the long and the short form of each name
// appear, long first.
TEST(Script, EveryLineOnALeapDayJustAfterMidnight) {
    EXPECT_EQ(scriptFor(with([](Settings& s) {
                            everyLine(s);
                            s.dateFormat = 4;
                        }),
                        instant(2000, 2, 29, 0, 7, 9)),
              lines({"@ECHO OFF", "SET KVDATE=Tue 29/Feb/2000", "SET KVMONTHL=February", "SET KVMONTHS=Feb",
                     "SET KVDAYL=Tuesday", "SET KVDAYS=Tue", "SET KVDOW=2", "SET KVDOY=60", "SET KVFFDOY=060",
                     "SET KVFDOY=60", "SET KVDAY=29", "SET KVMONTH=2", "SET KVYEAR=2000", "SET KVHOUR=12",
                     "SET KVMINUTE=07", "SET KVSECONDS=09", "SET KVAMPM=AM"}));
}

// Sunday is 7 in KVDOW, not the 0 that std::tm uses. Day 366 loses its first digit in KVFDOY. With
// shortNames off there is no KVDAYS line, and with monthNames off no KVMONTHL line, although
// layout 9 still spells the month out in KVDATE.
TEST(Script, LastDayOfALeapYearOnASundayAfternoon) {
    EXPECT_EQ(scriptFor(with([](Settings& s) {
                            s.timeOfDay = s.seconds = s.dayNames = s.longNames = true;
                            s.shortNames = false;
                            s.weekdayNumber = s.dayOfYearNumber = s.fidoDayOfYear = true;
                            s.dateFormat = 9;
                        }),
                        instant(2000, 12, 31, 13, 5, 9)),
              lines({"@ECHO OFF", "SET KVDATE=Sunday December 31, 2000", "SET KVDAYL=Sunday", "SET KVDOW=7",
                     "SET KVDOY=366", "SET KVFFDOY=366", "SET KVFDOY=66", "SET KVDAY=31", "SET KVMONTH=12",
                     "SET KVYEAR=2000", "SET KVHOUR=13", "SET KVMINUTE=05", "SET KVSECONDS=09"}));
}

TEST(Script, TwelveHourClockWithoutSeconds) {
    EXPECT_EQ(scriptFor(with([](Settings& s) {
                            s.timeOfDay = s.twelveHour = s.monthNames = s.longNames = true;
                            // The instant is 12:59:59 with seconds off: the minute stays 59, since
                            // the dropped seconds are cut and not rounded up to 13:00. Both month
                            // lines appear because shortNames is on by default.
                            s.dateFormat = 1;
                        }),
                        instant(2001, 10, 1, 12, 59, 59)),
              lines({"@ECHO OFF", "SET KVDATE=10/01/2001", "SET KVMONTHL=October", "SET KVMONTHS=Oct",
                     "SET KVDAY=1", "SET KVMONTH=10", "SET KVYEAR=2001", "SET KVHOUR=12", "SET KVMINUTE=59",
                     "SET KVAMPM=PM"}));
    // Without timeOfDay the 12-hour switch adds nothing, not even KVAMPM. longNames is off by
    // default, so monthNames gives the short line alone.
    const std::string noTime = scriptFor(with([](Settings& s) { s.twelveHour = s.monthNames = true; }),
                                         instant(2001, 10, 1, 23, 0, 0));
    EXPECT_EQ(noTime, lines({"@ECHO OFF", "SET KVDATE=10/01/01", "SET KVMONTHS=Oct", "SET KVDAY=1",
                             "SET KVMONTH=10", "SET KVYEAR=2001"}));
}

TEST(Script, TheTwelveHourClockHasTwoDigitsAndTwelveForNoonAndMidnight) {
    struct Row {
        int hour;
        const char *hourLine, *ampmLine;
    };
    // Rows on both sides of each change: 0 and 1, 11 and 12, 12 and 13, then 23. Hour 13 is 13 -
    // 12 = 1, padded to 01, while 0 and 12 both read 12 and differ in KVAMPM alone.
    const Row rows[] = {{0, "SET KVHOUR=12", "SET KVAMPM=AM"},  {1, "SET KVHOUR=01", "SET KVAMPM=AM"},
                        {9, "SET KVHOUR=09", "SET KVAMPM=AM"},  {11, "SET KVHOUR=11", "SET KVAMPM=AM"},
                        {12, "SET KVHOUR=12", "SET KVAMPM=PM"}, {13, "SET KVHOUR=01", "SET KVAMPM=PM"},
                        {21, "SET KVHOUR=09", "SET KVAMPM=PM"}, {23, "SET KVHOUR=11", "SET KVAMPM=PM"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.hour);
        EXPECT_EQ(scriptFor(with([](Settings& s) { s.timeOfDay = s.twelveHour = true; }),
                            instant(2027, 1, 5, r.hour, 4, 9)),
                  lines({"@ECHO OFF", "SET KVDATE=01/05/27", "SET KVDAY=5", "SET KVMONTH=1",
                         "SET KVYEAR=2027", r.hourLine, "SET KVMINUTE=04", r.ampmLine}));
    }
}

// Each switch alone adds its own lines and no other.
TEST(Script, EachSwitchAloneWritesItsOwnLines) {
    struct Row {
        const char* what;
        // A pointer to member, so that one loop can turn on a different switch for each row.
        bool Settings::*field;
        std::vector<const char*> added;  // between KVDATE and KVDAY, or after KVYEAR
    };
    // The last two rows add nothing: seconds and twelveHour take effect only together with
    // timeOfDay, and the script must equal the default one.
    const Row rows[] = {
        {"month names", &Settings::monthNames, {"SET KVMONTHS=Jan"}},
        {"day names", &Settings::dayNames, {"SET KVDAYS=Tue"}},
        {"weekday number", &Settings::weekdayNumber, {"SET KVDOW=2"}},
        {"day of year", &Settings::dayOfYearNumber, {"SET KVDOY=5"}},
        {"Fido day of year", &Settings::fidoDayOfYear, {"SET KVFFDOY=005", "SET KVFDOY=05"}},
        {"time of day", &Settings::timeOfDay, {"SET KVHOUR=08", "SET KVMINUTE=04"}},
        {"seconds without the time", &Settings::seconds, {}},
        {"12-hour clock without the time", &Settings::twelveHour, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Settings settings;
        settings.*r.field = true;
        std::string expected = lines({"@ECHO OFF", "SET KVDATE=01/05/27"});
        // The time lines stand after KVYEAR, the other added lines between KVDATE and KVDAY, so
        // the row's lines go into one of two places.
        const bool timeLine = r.field == &Settings::timeOfDay;
        if (!timeLine) {
            for (const char* line : r.added) expected += std::string(line) + "\r\n";
        }
        expected += lines({"SET KVDAY=5", "SET KVMONTH=1", "SET KVYEAR=2027"});
        if (timeLine) {
            for (const char* line : r.added) expected += std::string(line) + "\r\n";
        }
        // The whole script is compared, so a line too many fails as surely as a missing or
        // misplaced one.
        EXPECT_EQ(scriptFor(settings, instant(2027, 1, 5, 8, 4, 9)), expected);
    }
}

// The last lines of -T -I: the time in ISO's form and in seconds of the
// day, the clock's milliseconds in three digits, and its UTC offset as
// +HHMM, truncated toward zero to whole minutes as the seconds are.
TEST(Script, TheClocksMillisecondsAndUtcOffset) {
    struct Row {
        std::int32_t millisecond, utcOffset;
        std::string msec, offset;
    };
    // The sign comes from the whole minutes, not from the seconds: -59 seconds is 0 minutes and
    // gives +0000, while -60 gives -0001. Likewise -17762 / 60 is -296 after truncation, 4 hours
    // 56 minutes, so -0456; rounding down would give -0457.
    const Row rows[] = {
        {0, 0, "000", "+0000"},      {250, 20700, "250", "+0545"}, {999, -12600, "999", "-0330"},
        {42, 45900, "042", "+1245"}, {1, 50400, "001", "+1400"},   {0, -39600, "000", "-1100"},
        {0, -59, "000", "+0000"},    {0, 59, "000", "+0000"},      {0, -60, "000", "-0001"},
        {0, -17762, "000", "-0456"}, {0, 4772, "000", "+0119"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.utcOffset);
        const std::string script = scriptFor(with([](Settings& s) { s.timeOfDay = s.isoValues = true; }),
                                             instant(2027, 1, 2, 23, 5, 9), r.millisecond, r.utcOffset);
        // The text is taken to the end of the script, so these four lines must be the last ones.
        // The second of the day is 23 * 3600 + 5 * 60 + 9 = 83109.
        EXPECT_EQ(script.substr(script.find("SET KVISOTIME=")),
                  "SET KVISOTIME=23:05:09\r\nSET KVSECOFDAY=83109\r\nSET KVMSEC=" + r.msec +
                      "\r\nSET KVUTCOFFSET=" + r.offset + "\r\n");
    }
}

// The calendar lines, which do not go through strftime (whose KVDATE for
// such a year Windows' C runtime leaves empty).
TEST(Script, YearsOfFiveDigits) {
    const std::string script = scriptFor(Settings{}, instant(10000, 3, 1));
    EXPECT_EQ(script.substr(script.find("SET KVDAY=")),
              lines({"SET KVDAY=1", "SET KVMONTH=3", "SET KVYEAR=10000"}));
}

TEST(Script, FidoDayOfYear) {
    struct Row {
        int year, month, day;
        const char *doy, *full, *shortForm;
    };
    // April 9 and 10 of 2001 are days 99 and 100, where the short form wraps from 99 to 00: it
    // keeps the last two digits of the three-digit form. KVDOY has no padding.
    const Row rows[] = {{2001, 1, 1, "1", "001", "01"},
                        {2001, 4, 9, "99", "099", "99"},
                        {2001, 4, 10, "100", "100", "00"},
                        {2004, 12, 31, "366", "366", "66"}};
    for (const Row& r : rows) {
        const std::string script =
            scriptFor(with([](Settings& s) { s.dayOfYearNumber = s.fidoDayOfYear = true; }),
                      instant(r.year, r.month, r.day));
        // One search string for all three lines, so they must follow each other directly and in
        // this order. The line ends keep day 1 from matching the start of 100.
        EXPECT_NE(script.find(std::string("SET KVDOY=") + r.doy + "\r\nSET KVFFDOY=" + r.full +
                              "\r\nSET KVFDOY=" + r.shortForm + "\r\n"),
                  std::string::npos)
            << script;
    }
}

TEST(Script, DateLayouts) {
    struct Row {
        int format;
        const char *slash, *dash;
    };
    // Layouts 7 to 9 use blanks and a comma and ignore the separator. The numbers 10 and -1,
    // outside 0 to 9, fall back to layout 0.
    const Row rows[] = {
        {0, "10/26/66", "10-26-66"},
        {1, "10/26/1966", "10-26-1966"},
        {2, "26/Oct/1966", "26-Oct-1966"},
        {3, "26/October/1966", "26-October-1966"},
        {4, "Wed 26/Oct/1966", "Wed 26-Oct-1966"},
        {5, "Wed 26/October/1966", "Wed 26-October-1966"},
        {6, "Wednesday 26/October/1966", "Wednesday 26-October-1966"},
        {7, "Oct 26, 1966", "Oct 26, 1966"},
        {8, "October 26, 1966", "October 26, 1966"},
        {9, "Wednesday October 26, 1966", "Wednesday October 26, 1966"},
        {10, "10/26/66", "10-26-66"},
        {-1, "10/26/66", "10-26-66"},
    };
    const std::tm day = instant(1966, 10, 26);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        for (const auto& [separator, expected] : {std::pair{'/', r.slash}, std::pair{'-', r.dash}}) {
            Settings s;
            s.dateFormat = r.format;
            s.separator = separator;
            const std::string script = scriptFor(s, day);
            // The cut falls just before the line end that precedes KVDAY, so KVDATE must be
            // directly followed by that line.
            EXPECT_EQ(script.substr(0, script.find("\r\nSET KVDAY=")),
                      std::string("@ECHO OFF\r\nSET KVDATE=") + expected);
        }
    }
    // The longest value of all: the longest weekday and month names, and a
    // two-digit day.
    const std::string longest = scriptFor(with([](Settings& s) { s.dateFormat = 9; }), instant(2027, 9, 15));
    EXPECT_EQ(longest.substr(0, longest.find("\r\nSET KVDAY=")),
              "@ECHO OFF\r\nSET KVDATE=Wednesday September 15, 2027");
    // Regression: the separator '%' once paired with the conversion after
    // it, and layout 0 gave "10%d%y".
    for (const auto& [layout, expected] :
         {std::pair{0, "10%26%66"}, std::pair{2, "26%Oct%1966"}, std::pair{6, "Wednesday 26%October%1966"}}) {
        // formatDate gives the plain value, with a single '%'. The doubling for the command
        // processor appears only in the script, as the separator test below shows.
        EXPECT_EQ(formatDate(layout, '%', Date(day)), expected);
    }
    // A year below 1, which no clock gives: its sign before four digits,
    // and in layout 0 its year of the century floored (-43 is -1 * 100 + 57).
    const Date idesOfMarch(3, 15, -43);
    for (const auto& [layout, expected] :
         {std::pair{0, "03/15/57"}, std::pair{1, "03/15/-0043"}, std::pair{9, "Wednesday March 15, -0043"}}) {
        // In C++ -43 % 100 is -43, so a bare remainder would not give the 57 expected in layout 0.
        EXPECT_EQ(formatDate(layout, '/', idesOfMarch), expected);
    }
}

TEST(Script, NumbersHaveTheirSignBeforeThePaddingZeros) {
    // The width is a minimum count of digits and leaves out the sign: -5 at width 4 takes five
    // characters, and 10000 at width 4 keeps all its digits. The smallest int64_t is there because
    // its magnitude does not fit the type, so negating it would overflow.
    for (const auto& [value, width, expected] :
         {std::tuple{std::int64_t{5}, 1, "5"}, std::tuple{std::int64_t{5}, 3, "005"},
          std::tuple{std::int64_t{-5}, 4, "-0005"}, std::tuple{std::int64_t{10000}, 4, "10000"},
          std::tuple{std::int64_t{0}, 2, "00"},
          std::tuple{std::numeric_limits<std::int64_t>::min(), 1, "-9223372036854775808"}}) {
        EXPECT_EQ(decimal(value, static_cast<std::size_t>(width)), expected) << value;
    }
}

// Every value is written in the command processor's escaped form, so that
// the variable holds exactly the text between the brackets.
TEST(Script, SeparatorsAreEscapedForTheCommandProcessor) {
    struct Row {
        char separator;
        const char* line;
    };
    // The characters & | < > ^ get a caret before them and '%' is doubled; blank, quote, '=' and
    // the byte E9 pass unchanged. The E9 literal is split because a hex escape would otherwise
    // take the digits 26 as part of itself.
    const Row rows[] = {
        {'&', "SET KVDATE=10^&26^&66"},
        {'|', "SET KVDATE=10^|26^|66"},
        {'<', "SET KVDATE=10^<26^<66"},
        {'>', "SET KVDATE=10^>26^>66"},
        {'^', "SET KVDATE=10^^26^^66"},
        {'%', "SET KVDATE=10%%26%%66"},
        {' ', "SET KVDATE=10 26 66"},
        {'"', "SET KVDATE=10\"26\"66"},
        {'=', "SET KVDATE=10=26=66"},
        {'\xE9',
         "SET KVDATE=10\xE9"
         "26\xE9"
         "66"},
    };
    for (const Row& r : rows) {
        Settings s;
        s.separator = r.separator;
        // 11 is the length of "@ECHO OFF" and its CR LF. The two bytes added to the length take in
        // the line end, so stray text after the date fails.
        EXPECT_EQ(scriptFor(s, instant(1966, 10, 26)).substr(11, std::string(r.line).size() + 2),
                  std::string(r.line) + "\r\n");
    }
}

TEST(Script, AnExistingFileIsOverwrittenWhateverItsLength) {
    const std::string script =
        lines({"@ECHO OFF", "SET KVDATE=03/05/98", "SET KVDAY=5", "SET KVMONTH=3", "SET KVYEAR=1998"});
    // Empty, shorter, equally long and longer than the new script, which has 77 bytes. With the
    // longest, any old 'x' left behind the new text would show in the comparison.
    for (const std::size_t oldLength : {std::size_t{0}, std::size_t{10}, script.size(), std::size_t{10000}}) {
        SCOPED_TRACE(oldLength);
        const kronvar::testing::TempDir dir;
        const std::string path = dir.file("OLD.CMD");
        kronvar::testing::writeFile(path, std::string(oldLength, 'x'));
        ScriptWriter writer;
        ASSERT_TRUE(writer.open(path));
        writer.writeScript(Settings{}, Date(instant(1998, 3, 5)), {instant(1998, 3, 5)});
        ASSERT_TRUE(writer.close());
        EXPECT_EQ(kronvar::testing::readFile(path), script);
    }
}

TEST(Script, OpenAndWriteFailuresAreReported) {
    const kronvar::testing::TempDir dir;
    ScriptWriter missingDirectory;
    EXPECT_FALSE(missingDirectory.open(dir.file("missing/S.CMD")));
    ScriptWriter directory;
    // The path exists but is a directory, so open() itself must refuse it rather than leave the
    // failure to close().
    EXPECT_FALSE(directory.open(dir.path().string()));
    ScriptWriter empty;
    EXPECT_FALSE(empty.open(""));
#ifndef _WIN32
    ScriptWriter nothing;
    ASSERT_TRUE(nothing.open("/dev/null"));
    nothing.writeScript(Settings{}, Date(instant(1998, 3, 5)), {instant(1998, 3, 5)});
    EXPECT_TRUE(nothing.close()) << "a device is written, not cut to length";

    ScriptWriter full;
    // On Linux this device can be opened, but writes to it fail as on a full disk. The error
    // therefore has to be remembered until close() returns it, as the test takes no result from
    // writeScript().
    ASSERT_TRUE(full.open("/dev/full"));
    full.writeScript(Settings{}, Date(instant(1998, 3, 5)), {instant(1998, 3, 5)});
    EXPECT_FALSE(full.close()) << "a script that never reached the disk is not written";
#endif
}

}  // namespace
}  // namespace kronvar
