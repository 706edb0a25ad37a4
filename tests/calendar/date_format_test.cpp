// SPDX-License-Identifier: MIT
// Dates formatted by <chrono>'s conversions: against glibc's strftime where
// both count in the Gregorian calendar, and by a written table before and
// across a reform, where each calendar's own fields and days of the year
// are what is written.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <random>
#include <string>

#include "kronvar/date.h"

namespace kronvar {
namespace {

// Every conversion, the E and O forms too, each between bars.
constexpr const char* everyConversion =
    "%Y|%C|%y|%m|%d|%e|%j|%F|%D|%x|%B|%b|%h|%A|%a|%u|%w|%G|%g|%V|%U|%W|%n|%t|%%|"
    "%EC|%Ex|%Ey|%EY|%Od|%Oe|%Om|%Ou|%OU|%OV|%Ow|%OW|%Oy|";

#ifdef __GLIBC__
// The broken-down record of a day of the proleptic Gregorian calendar, as
// localtime fills it: its fields, its weekday and its day of the year.
std::tm recordOf(const Date& date) {
    const YearMonthDay g = date.gregorian();
    std::tm t{};
    t.tm_year = g.year - 1900;
    t.tm_mon = g.month - 1;
    t.tm_mday = g.day;
    t.tm_wday = date.dayOfWeek() % 7;
    t.tm_yday = date - *Date::fromGregorian(g.year, 1, 1);
    return t;
}
#endif

TEST(DateFormat, EveryConversionAsGlibcsStrftimeWritesIt) {
#ifndef __GLIBC__
    GTEST_SKIP() << "the C library here is not glibc, whose strftime has every conversion";
#else
    struct Row {
        const char* calendar;
        Reform reform;
        int fromYear;  // the first year both count in the Gregorian calendar
    };
    const Row rows[] = {{"the Pope's", Reform::pope(), 1583}, {"Britain's", Reform::britain(), 1753}};
    std::mt19937 random(37);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.calendar);
        std::uniform_int_distribution<std::int32_t> days(
            Date::fromGregorian(r.fromYear, 1, 1)->getDayNumber(),
            Date::fromGregorian(9999, 12, 31)->getDayNumber());
        int mismatches = 0;
        for (int i = 0; i < 20000; ++i) {
            const Date date(days(random));
            const std::tm record = recordOf(date);
            char expected[512];
            ASSERT_NE(std::strftime(expected, sizeof expected, everyConversion, &record), 0u);
            const std::string actual = format(date, r.reform, everyConversion);
            if (actual != expected && ++mismatches <= 5)
                ADD_FAILURE() << date << ":\n" << actual << "\nwhere strftime writes\n" << expected;
        }
        EXPECT_EQ(mismatches, 0);
    }
#endif
}

TEST(DateFormat, BeforeAndAcrossAReformEachCalendarWritesItsOwnFields) {
    constexpr const char* spec = "%Y %C %y %m %d %e %j %F %D %B %b %A %a %u %w %G %g %V %U %W";
    struct Row {
        Reform reform;
        std::int32_t dayNumber;
        const char* expected;
    };
    // Julian fields up to each reform, and the days of the year the
    // calendar had: the Pope's 1582 had 355, and so had Britain's 1752.
    // The ISO week is that of the same day, proleptic Gregorian.
    const Row rows[] = {
        {Reform::pope(), 577737,
         "1582 15 82 10 04  4 277 1582-10-04 10/04/82 October Oct Thursday Thu 4 4 1582 82 41 39 40"},
        {Reform::pope(), 577738,
         "1582 15 82 10 15 15 278 1582-10-15 10/15/82 October Oct Friday Fri 5 5 1582 82 41 39 40"},
        {Reform::pope(), 577815,
         "1582 15 82 12 31 31 355 1582-12-31 12/31/82 December Dec Friday Fri 5 5 1582 82 52 50 51"},
        {Reform::pope(), 547569,
         "1500 15 00 02 29 29 060 1500-02-29 02/29/00 February Feb Saturday Sat 6 6 1500 00 10 08 08"},
        {Reform::pope(), 1,
         "0001 00 01 01 01  1 001 0001-01-01 01/01/01 January Jan Saturday Sat 6 6 0000 00 52 00 00"},
        // Years below 1: the century and the year of it floored, so that
        // %C%y is the year (-1 * 100 + 57 = -43), and %F as toString().
        {Reform::pope(), 0,
         "0000 00 00 12 31 31 366 +00000-12-31 12/31/00 December Dec Friday Fri 5 5 0000 00 52 52 52"},
        {Reform::pope(), -15997,
         "-0043 -01 57 03 15 15 074 -00043-03-15 03/15/57 March Mar Wednesday Wed 3 3 -0043 57 11 11 11"},
        {Reform::pope(), 3652062,
         "10000 100 00 01 01  1 001 +10000-01-01 01/01/00 January Jan Saturday Sat 6 6 9999 99 52 00 00"},
        {Reform::britain(), 639798,
         "1752 17 52 09 02  2 246 1752-09-02 09/02/52 September Sep Wednesday Wed 3 3 1752 52 37 35 35"},
        {Reform::britain(), 639799,
         "1752 17 52 09 14 14 247 1752-09-14 09/14/52 September Sep Thursday Thu 4 4 1752 52 37 35 35"},
        {Reform::britain(), 639907,
         "1752 17 52 12 31 31 355 1752-12-31 12/31/52 December Dec Sunday Sun 7 0 1752 52 52 51 50"},
        {Reform::britain(), 620619,
         "1700 17 00 02 29 29 060 1700-02-29 02/29/00 February Feb Thursday Thu 4 4 1700 00 10 08 09"},
        {Reform::russia(), 700215,
         "1918 19 18 01 31 31 031 1918-01-31 01/31/18 January Jan Wednesday Wed 3 3 1918 18 07 04 05"},
        {Reform::russia(), 700216,
         "1918 19 18 02 14 14 032 1918-02-14 02/14/18 February Feb Thursday Thu 4 4 1918 18 07 04 05"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.dayNumber);
        EXPECT_EQ(format(Date(r.dayNumber), r.reform, spec), r.expected);
        EXPECT_EQ(format(Date(r.dayNumber), r.reform, "%F"), r.reform.toString(Date(r.dayNumber)));
    }
    // The date is the day it stands for, and Date's calendar the Pope's.
    EXPECT_EQ(format(Date(2, 31, 2001), "%F %d %B %j"), "2001-03-03 03 March 062");
    EXPECT_EQ(format(Date(10, 10, 1582), "%F"), "1582-09-30");
    // The ends of the day numbers, whose ISO weeks lie beyond them.
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(format(Date(lo), "%Y %C %y %F %A %G %g %V"),
              "-5879489 -58795 11 -5879489-03-16 Wednesday -5879610 90 25");
    EXPECT_EQ(format(Date(hi), "%Y %C %y %F %A %G %g %V"),
              "5879611 58796 11 +5879611-07-09 Saturday 5879611 11 27");
}

TEST(DateFormat, AnUnknownConversionGivesAnEmptyText) {
    const Date day(10, 26, 1966);
    for (const char* spec : {"",    "%",   "%Y%", "%c",     "%H",  "%Q",  "%E", "%O", "%Ed", "%EB",
                             "%Oj", "%OY", "%EL", "%Ey%Ej", "%-d", "%5Y", "%z", "%Z", "%s",  "%T"}) {
        EXPECT_EQ(format(day, spec), "") << '"' << spec << '"';
        EXPECT_FALSE(detail::isDateFormat(spec)) << '"' << spec << '"';
    }
    for (const auto& [spec, expected] :
         {std::pair{"26 October", "26 October"}, std::pair{"100%%", "100%"}, std::pair{"%%Y", "%Y"},
          std::pair{"%n%t", "\n\t"}, std::pair{"%EY/%Oy", "1966/66"},
          std::pair{"\xE9"
                    "%d",
                    "\xE9"
                    "26"}}) {
        EXPECT_EQ(format(day, spec), expected) << '"' << spec << '"';
        EXPECT_TRUE(detail::isDateFormat(spec)) << '"' << spec << '"';
    }
}

}  // namespace
}  // namespace kronvar
