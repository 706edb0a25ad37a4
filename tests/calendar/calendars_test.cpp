// SPDX-License-Identifier: MIT
// The proleptic Julian and Gregorian views of a Date, and reforms of one's
// own: against <chrono> (Gregorian), against the Julian Day formula of the
// Explanatory Supplement (Julian), and against the dates of history.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "calendar/easter_table.h"
#include "kronvar/date.h"
#include "support/test_support.h"

namespace kronvar {
namespace {

// Julian calendar fields of Julian Day `jdn` >= 0 (Richards, in the
// Explanatory Supplement to the Astronomical Almanac, 2013, 15.11).
YearMonthDay julianOfJdn(std::int64_t jdn) {
    const std::int64_t c = jdn + 32082, d = (4 * c + 3) / 1461, e = c - 1461 * d / 4, m = (5 * e + 2) / 153;
    return {static_cast<std::int32_t>(d - 4800 + m / 10), static_cast<std::int32_t>(m + 3 - 12 * (m / 10)),
            static_cast<std::int32_t>(e - (153 * m + 2) / 5 + 1)};
}

YearMonthDay gregorianOfChrono(const Date& date) {
    const std::chrono::year_month_day ymd{date.toSysDays()};
    return {static_cast<int>(ymd.year()), static_cast<std::int32_t>(static_cast<unsigned>(ymd.month())),
            static_cast<std::int32_t>(static_cast<unsigned>(ymd.day()))};
}

TEST(Calendars, EveryDayOfYearsMinus4712To9999InBothProlepticCalendars) {
    const std::int32_t first = Date::fromJulianDayNumber(0).getDayNumber();  // 1 January -4712, Julian
    const std::int32_t last = Date(12, 31, 9999).getDayNumber();
    long mismatches = 0;
    for (std::int32_t n = first; n <= last; ++n) {
        const Date date(n);
        const YearMonthDay julian = date.julian(), gregorian = date.gregorian();
        const bool same = julian == julianOfJdn(date.julianDayNumber()) &&
                          gregorian == gregorianOfChrono(date) &&
                          Date::fromJulian(julian.year, julian.month, julian.day) == date &&
                          Date::fromGregorian(gregorian.year, gregorian.month, gregorian.day) == date;
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "day number " << n << ": " << julian.toString() << ' ' << gregorian.toString();
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(Calendars, TheGregorianViewAsChronoHasItOverAllItsYears) {
    using namespace std::chrono;
    const auto from = static_cast<std::int32_t>((sys_days{year{-32767} / 1 / 1} - sys_days{}).count());
    const auto to = static_cast<std::int32_t>((sys_days{year{32767} / 12 / 31} - sys_days{}).count());
    for (std::int64_t days = from; days <= to; days += 97) {
        const Date date(sys_days{std::chrono::days{days}});
        ASSERT_EQ(date.gregorian(), gregorianOfChrono(date)) << days;
    }
}

TEST(Calendars, WhatEachCalendarHasAndHasNot) {
    EXPECT_TRUE(Date::fromJulian(1700, 2, 29).has_value());
    EXPECT_FALSE(Date::fromGregorian(1700, 2, 29).has_value());
    EXPECT_TRUE(Date::fromGregorian(2000, 2, 29).has_value());
    EXPECT_TRUE(Date::fromJulian(0, 2, 29).has_value() && Date::fromGregorian(0, 2, 29).has_value());
    EXPECT_FALSE(Date::fromJulian(2001, 4, 31).has_value());
    EXPECT_FALSE(Date::fromJulian(2001, 13, 1).has_value());
    EXPECT_FALSE(Date::fromJulian(2001, 3, 0).has_value()) << "not the last day of February";
    EXPECT_FALSE(Date::fromGregorian(2000, 1, 0).has_value());
    EXPECT_FALSE(Date::fromGregorian(2000, 1, -1).has_value());
    // The ends of the 32-bit day numbers: Date's own calendar is Gregorian at
    // the top and Julian at the bottom.
    EXPECT_EQ(Date::fromGregorian(5879611, 7, 9)->getDayNumber(), 2147483647);
    EXPECT_FALSE(Date::fromGregorian(5879611, 7, 10).has_value());
    const YearMonthDay top = Date(2147483647).julian();
    EXPECT_EQ(Date::fromJulian(top.year, top.month, top.day)->getDayNumber(), 2147483647);
    EXPECT_FALSE(Date::fromJulian(-5879489, 3, 15).has_value());
    EXPECT_EQ(Date::fromJulian(-5879489, 3, 16)->getDayNumber(), -2147483647 - 1);
    const YearMonthDay bottom = Date(-2147483647 - 1).gregorian();
    EXPECT_EQ(Date::fromGregorian(bottom.year, bottom.month, bottom.day)->getDayNumber(), -2147483647 - 1);
    // Years far beyond them, whose counts must not wrap back into range.
    for (const int y :
         {std::numeric_limits<int>::min(), -8388608, 8388607, std::numeric_limits<int>::max()}) {
        EXPECT_FALSE(Date::fromJulian(y, 1, 1).has_value()) << y;
        EXPECT_FALSE(Date::fromGregorian(y, 1, 1).has_value()) << y;
    }
}

static_assert(Date(10, 15, 1582).julian() == YearMonthDay{1582, 10, 5});
static_assert(Date(10, 4, 1582).gregorian() == YearMonthDay{1582, 10, 14});
static_assert(Date::fromGregorian(1582, 10, 15)->getDayNumber() == 577738);
static_assert(Date::fromJulian(-4712, 1, 1)->julianDayNumber() == 0);
static_assert(Reform::britain().fromFields(1616, 4, 23)->gregorian() == YearMonthDay{1616, 5, 3},
              "Shakespeare died on 23 April 1616 in England's calendar, Gregorian 3 May");

TEST(Calendars, ReformsOfOnesOwn) {
    struct Month {
        int days, lastDay;
    };
    struct Row {
        Reform reform;
        YearMonthDay lastJulian, firstGregorian;
        int year, days;
        Month ofLastJulian, ofFirstGregorian;  // the month of each
    };
    const Row rows[] = {
        {Reform::pope(), {1582, 10, 4}, {1582, 10, 15}, 1582, 355, {21, 31}, {21, 31}},
        {Reform::britain(), {1752, 9, 2}, {1752, 9, 14}, 1752, 355, {19, 30}, {19, 30}},
        {Reform::sweden(), {1753, 2, 17}, {1753, 3, 1}, 1753, 354, {17, 17}, {31, 31}},
        {Reform::russia(), {1918, 1, 31}, {1918, 2, 14}, 1918, 352, {31, 31}, {15, 28}},
        // A reform that drops 1 January: Julian 31 December 1699, then
        // Gregorian 11 January 1700.
        {*Reform::at(1700, 1, 11), {1699, 12, 31}, {1700, 1, 11}, 1700, 355, {31, 31}, {21, 31}},
        // One whose first Gregorian day is the last of its month.
        {*Reform::at(1752, 9, 30), {1752, 9, 18}, {1752, 9, 30}, 1752, 355, {19, 30}, {19, 30}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.year);
        const Date first = r.reform.firstGregorianDay();
        EXPECT_EQ(r.reform.fields(first), r.firstGregorian);
        EXPECT_EQ(r.reform.fields(first - 1), r.lastJulian) << "the day before is the last Julian one";
        EXPECT_EQ(r.reform.fromFields(r.lastJulian.year, r.lastJulian.month, r.lastJulian.day), first - 1);
        EXPECT_EQ(r.reform.fromFields(r.firstGregorian.year, r.firstGregorian.month, r.firstGregorian.day),
                  first);
        // The days in between never were: every day 1 to 31 of a month
        // after the last Julian one and before the first Gregorian one.
        YearMonthDay between = r.lastJulian;
        for (int days = 0;; ++days) {
            between = between.day < 31     ? YearMonthDay{between.year, between.month, between.day + 1}
                      : between.month < 12 ? YearMonthDay{between.year, between.month + 1, 1}
                                           : YearMonthDay{between.year + 1, 1, 1};
            if (between == r.firstGregorian) {
                EXPECT_GT(days, 0) << "the reform dropped no day";
                break;
            }
            EXPECT_FALSE(r.reform.fromFields(between.year, between.month, between.day).has_value())
                << between.toString();
        }
        EXPECT_EQ(r.reform.daysInYear(r.year), r.days);
        for (const auto& [day, month] :
             {std::pair{r.lastJulian, r.ofLastJulian}, std::pair{r.firstGregorian, r.ofFirstGregorian}}) {
            EXPECT_EQ(r.reform.daysInMonth(day.year, day.month), month.days) << day.toString();
            EXPECT_EQ(r.reform.lastDayOfMonth(day.year, day.month), month.lastDay) << day.toString();
        }
        EXPECT_EQ(r.reform.daysInYear(r.year + 1), (r.year + 1) % 4 == 0 ? 366 : 365);
    }
    const Reform britain = Reform::britain();
    EXPECT_TRUE(britain.fromFields(1700, 2, 29).has_value()) << "Julian in Britain until 1752";
    EXPECT_FALSE(Reform::pope().fromFields(1700, 2, 29).has_value());
    EXPECT_EQ(britain.toString(*Date::fromGregorian(1752, 9, 14) - 1), "1752-09-02");
    // Date's own calendar is the Pope's reform.
    for (std::int32_t n = Date(1, 1, 1500).getDayNumber(); n <= Date(12, 31, 1700).getDayNumber(); ++n) {
        const Date date(n);
        ASSERT_EQ(Reform::pope().fields(date), (YearMonthDay{date.year, date.month, date.day})) << n;
    }
    // Far in the future the calendars are two years apart: a reform there
    // drops the whole of the year between.
    const Reform late = *Reform::at(100000, 3, 1);
    EXPECT_EQ(late.daysInYear(99999), 0);
    EXPECT_EQ(late.fields(late.firstGregorianDay() - 1).year, 99998);
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(late.daysInMonth(99999, m), 0) << m;
        EXPECT_EQ(late.lastDayOfMonth(99999, m), 0) << m;
    }
    EXPECT_FALSE(late.fromString("+99999-06-01").has_value());
    EXPECT_EQ(late.dayOfYear(late.firstGregorianDay()), 1) << "its 1 January was dropped";
    // Before 1 March 300 the Gregorian calendar is not ahead: no such reform.
    EXPECT_FALSE(Reform::at(300, 2, 28).has_value());
    EXPECT_TRUE(Reform::at(300, 3, 1).has_value());
    EXPECT_FALSE(Reform::at(1752, 9, 31).has_value());
}

static_assert(Reform::britain().daysInMonth(1752, 9) == 19 &&
              Reform::britain().lastDayOfMonth(1752, 9) == 30);
static_assert(Reform::britain().dayOfYear(*Reform::britain().fromFields(1752, 9, 14)) == 247);
static_assert(Reform::britain().isLeapYear(1700) && !Reform::at(1700, 3, 1)->isLeapYear(1700),
              "February 1700 ended on Julian 18 February under a reform on Gregorian 1 March");
static_assert(Reform::britain().fromString("1752-09-02") && !Reform::britain().fromString("1752-09-05"));

// Counts mismatches and reports the first few, so one fault does not bury
// the output under thousands of lines.
class Mismatches {
public:
    ~Mismatches() { EXPECT_EQ(count_, 0) << "mismatches in all, of " << answers_ << " answers"; }
    template <typename Describe>
    void check(bool same, Describe describe) {
        ++answers_;
        if (!same && ++count_ <= 10) ADD_FAILURE() << describe();
    }
    long answers() const { return answers_; }

private:
    long count_ = 0, answers_ = 0;
};

// A reform's days as Java's GregorianCalendar counts them, from
// fixtures/reforms-java.txt (fixtures/ReformsFromJava.java says how it was
// made): whole years around the reform, each month as runs of days, and
// random days of years 1 to 9999 with their month's and year's days.
struct JavaYear {
    int year;
    std::int32_t firstDay;
    std::vector<std::vector<std::pair<int, int>>> months;  // each month's runs of days, from-to
};
struct JavaDay {
    std::int32_t dayNumber;
    int year, month, day, dayOfYear, monthDays, lastDay, yearDays;
    bool leap;
};
struct JavaReform {
    int year, month, day;  // the first Gregorian day
    std::vector<JavaYear> years;
    std::vector<JavaDay> days;
};

std::vector<JavaReform> javaReforms() {
    std::istringstream table(testing::readFile(KRONVAR_CALENDAR_FIXTURES "/reforms-java.txt"));
    std::vector<JavaReform> reforms;
    for (std::string line; std::getline(table, line);) {
        std::istringstream row(line);
        std::string kind;
        row >> kind;
        if (kind == "reform") {
            JavaReform& r = reforms.emplace_back();
            row >> r.year >> r.month >> r.day;
        } else if (kind == "year") {
            JavaYear& y = reforms.back().years.emplace_back();
            row >> y.year >> y.firstDay;
            for (std::string month; row >> month;) {
                std::vector<std::pair<int, int>>& runs = y.months.emplace_back();
                std::istringstream parts(month);
                for (std::string run; std::getline(parts, run, ',');) {
                    const std::size_t dash = run.find('-');
                    runs.emplace_back(dash == std::string::npos ? 1 : std::stoi(run.substr(0, dash)),
                                      std::stoi(run.substr(dash == std::string::npos ? 0 : dash + 1)));
                }
            }
        } else if (kind == "day") {
            JavaDay& d = reforms.back().days.emplace_back();
            row >> d.dayNumber >> d.year >> d.month >> d.day >> d.dayOfYear >> d.monthDays >> d.lastDay >>
                d.yearDays >> d.leap;
        }
    }
    return reforms;
}

// Under the Pope's, Britain's, Sweden's and Russia's reforms, and three of
// one's own (1700 with its February cut short, 1923, and 300, where no day
// is dropped): every day of some 110 years around the reform, walked, and
// random days of years 1 to 9999.
TEST(Calendars, EachReformAnswersAsJavasCalendarCountsItsDays) {
    const std::vector<JavaReform> reforms = javaReforms();
    ASSERT_EQ(reforms.size(), 7u);
    Mismatches mismatches;
    long days = 0;
    for (const JavaReform& r : reforms) {
        SCOPED_TRACE(::testing::Message() << "reform at " << r.year << '-' << r.month << '-' << r.day);
        const std::optional<Reform> reform = Reform::at(r.year, r.month, r.day);
        ASSERT_TRUE(reform.has_value());
        // Each day: its fields, its place in the year and the week of its
        // month as walked, and back from its fields and its text.
        const auto expectDay = [&](const Date& date, const YearMonthDay& want, int dayOfYear, int week) {
            ++days;
            const auto where = [&] { return ::testing::Message() << "day number " << date.getDayNumber(); };
            mismatches.check(reform->fields(date) == want, where);
            mismatches.check(reform->dayOfYear(date) == dayOfYear, where);
            mismatches.check(week == 0 || reform->weekOfMonth(date) == week, where);
            mismatches.check(reform->fromFields(want.year, want.month, want.day) == date, where);
            mismatches.check(reform->fromString(reform->toString(date)) == date, where);
        };
        for (const JavaYear& y : r.years) {
            ASSERT_EQ(y.months.size(), 12u) << y.year;
            std::int32_t n = y.firstDay;
            bool leap = false;
            for (int m = 1; m <= 12; ++m) {
                const std::int32_t monthStart = n;
                bool had[32] = {};
                int week = 1, last = 0;
                for (const auto& [from, to] : y.months[static_cast<std::size_t>(m - 1)]) {
                    for (int d = from; d <= to; ++d, ++n) {
                        const Date date(n);
                        if (n > monthStart && date.dayOfWeek() == 1) ++week;
                        expectDay(date, {y.year, m, d}, n - y.firstDay + 1, week);
                        had[d] = true;
                        last = d;
                    }
                }
                leap = leap || (m == 2 && had[29]);
                const auto where = [&] { return ::testing::Message() << y.year << '-' << m; };
                mismatches.check(reform->daysInMonth(y.year, m) == n - monthStart, where);
                mismatches.check(reform->lastDayOfMonth(y.year, m) == last, where);
                // The days the month did not have, dropped or never in it.
                for (int d = 1; d <= 31; ++d) {
                    if (had[d]) continue;
                    mismatches.check(!reform->fromFields(y.year, m, d) &&
                                         !reform->fromString(YearMonthDay{y.year, m, d}.toString()),
                                     [&] { return where() << '-' << d << " is a day the month had not"; });
                }
            }
            const auto where = [&] { return ::testing::Message() << y.year; };
            mismatches.check(reform->daysInYear(y.year) == n - y.firstDay, where);
            mismatches.check(reform->isLeapYear(y.year) == leap, where);
        }
        for (const JavaDay& d : r.days) {
            expectDay(Date(d.dayNumber), {d.year, d.month, d.day}, d.dayOfYear, 0);
            const auto where = [&] { return ::testing::Message() << "random day number " << d.dayNumber; };
            mismatches.check(reform->daysInMonth(d.year, d.month) == d.monthDays, where);
            mismatches.check(reform->lastDayOfMonth(d.year, d.month) == d.lastDay, where);
            mismatches.check(reform->daysInYear(d.year) == d.yearDays, where);
            mismatches.check(reform->isLeapYear(d.year) == d.leap, where);
        }
    }
    std::cout << days << " days of seven reforms, " << mismatches.answers() << " answers against Java's\n";
}

// Under every reform the day of the year and the week of the month count
// from the day that began the year or month, also where that day has no
// 32-bit day number; the year lengths hold beyond the 32-bit day numbers
// too.
TEST(Calendars, ReformsAtTheEndsOfTheDayNumbers) {
    for (const Reform reform :
         {Reform::pope(), Reform::britain(), Reform::russia(), *Reform::at(300, 3, 1)}) {
        SCOPED_TRACE(reform.toString(reform.firstGregorianDay()));
        EXPECT_EQ(reform.dayOfYear(Date(std::numeric_limits<std::int32_t>::min())), 31 + 28 + 16)
            << "Julian 16 March -5879489";
        EXPECT_EQ(reform.dayOfYear(Date(std::numeric_limits<std::int32_t>::max())), 181 + 9)
            << "Gregorian 9 July 5879611";
        EXPECT_EQ(reform.weekOfMonth(Date(std::numeric_limits<std::int32_t>::min())), 3)
            << "Wednesday 16 March, whose 1 March, a Tuesday, has no 32-bit day number";
        for (const int y :
             {std::numeric_limits<int>::min(), -5879490, 5879611, 5879612, std::numeric_limits<int>::max()}) {
            EXPECT_EQ(reform.daysInYear(y), reform.isLeapYear(y) ? 366 : 365) << y;
            EXPECT_EQ(reform.daysInMonth(y, 12), 31) << y;
            EXPECT_EQ(reform.lastDayOfMonth(y, 2), reform.isLeapYear(y) ? 29 : 28) << y;
        }
        EXPECT_TRUE(reform.isLeapYear(std::numeric_limits<int>::min())) << "-2^31, Julian";
        EXPECT_FALSE(reform.isLeapYear(2147483500)) << "a Gregorian century";
    }
    EXPECT_EQ(Date(std::numeric_limits<std::int32_t>::min()).weekOfMonth(), 3);
}

// Easter as each reform kept it: the Julian computus while its Easter falls
// before the first Gregorian day, the Gregorian one after; and the Orthodox
// Easter, the Julian computus's day in every year. Against python3-dateutil
// (fixtures/easter-dateutil.txt), its dates turned into days by their
// Julian Day Numbers.
TEST(Calendars, EasterAsEachReformKeptItAndTheOrthodoxEasterAgainstDateutil) {
    struct Row {
        Reform reform;
        int lastJulianEaster;
    };
    // Britain's Julian Easter of 1752, Julian 29 March, came before its
    // reform in September; Russia's of 1918 (Julian 22 April) after its
    // reform in February.
    const Row rows[] = {{Reform::pope(), 1582},          {Reform::britain(), 1752},
                        {Reform::sweden(), 1752},        {Reform::russia(), 1917},
                        {*Reform::at(1700, 3, 1), 1699}, {*Reform::at(1923, 3, 1), 1922},
                        {*Reform::at(300, 3, 1), 299}};
    const std::vector<testing::DateutilEaster> table = testing::dateutilEaster();
    ASSERT_EQ(table.size(), 9999u);
    Mismatches mismatches;
    for (std::int32_t y = 1; y <= 9999; ++y) {
        const testing::DateutilEaster& e = table[static_cast<std::size_t>(y - 1)];
        const Date julian = Date::fromJulianDayNumber(testing::jdnOfMarchDay(y, e.julian, false));
        const Date western = Date::fromJulianDayNumber(testing::jdnOfMarchDay(y, e.western, true));
        const auto where = [&] { return ::testing::Message() << y; };
        for (const Row& r : rows) {
            const Date easter = r.reform.easter(y);
            mismatches.check(
                easter == (y <= r.lastJulianEaster ? julian : western) && easter.dayOfWeek() == 7,
                [&] { return where() << " under " << r.reform.toString(r.reform.firstGregorianDay()); });
        }
        const Date pope = Date::easter(y);
        mismatches.check(pope == Reform::pope().easter(y) && pope.year == y, where);
        mismatches.check(Date::orthodoxEaster(y) == julian, where);
        if (e.orthodox != 0)
            mismatches.check(Date::orthodoxEaster(y) ==
                                 Date::fromJulianDayNumber(testing::jdnOfMarchDay(y, e.orthodox, true)),
                             where);
    }
    for (std::int32_t y = -1000; y <= 0; ++y)
        mismatches.check(
            Date::orthodoxEaster(y).dayOfWeek() == 7 && Date::orthodoxEaster(y) == Date::easter(y),
            [&] { return ::testing::Message() << y; });
    EXPECT_EQ(Date::orthodoxEaster(2027).gregorian(), (YearMonthDay{2027, 5, 2}));
    // The last Julian year, that of the highest day number, still has its
    // Easter, a Sunday, in the Gregorian year 5879611.
    EXPECT_EQ(Date(std::numeric_limits<std::int32_t>::max()).julian().year, 5879490);
    EXPECT_EQ(Date::orthodoxEaster(5879490).gregorian(), (YearMonthDay{5879611, 1, 2}));
    EXPECT_EQ(Date::orthodoxEaster(5879490).dayOfWeek(), 7);
    EXPECT_EQ(Reform::britain().fields(Reform::britain().easter(1701)), (YearMonthDay{1701, 4, 20}))
        << "England's Easter 1701, Gregorian 1 May, where the Pope's was 27 March";
}

}  // namespace
}  // namespace kronvar
