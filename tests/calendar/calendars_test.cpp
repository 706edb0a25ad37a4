// SPDX-License-Identifier: MIT
// The proleptic Julian and Gregorian views of a Date, and reforms of one's
// own: against <chrono> (Gregorian), against the Julian Day formula of the
// Explanatory Supplement (Julian), and against the dates of history.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>

#include "kronvar/date.h"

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
    struct Row {
        Reform reform;
        YearMonthDay lastJulian, firstGregorian;
        int year, days;
    };
    const Row rows[] = {
        {Reform::pope(), {1582, 10, 4}, {1582, 10, 15}, 1582, 355},
        {Reform::britain(), {1752, 9, 2}, {1752, 9, 14}, 1752, 355},
        {Reform::sweden(), {1753, 2, 17}, {1753, 3, 1}, 1753, 354},
        {Reform::russia(), {1918, 1, 31}, {1918, 2, 14}, 1918, 352},
        // A reform that drops 1 January: Julian 31 December 1699, then
        // Gregorian 11 January 1700.
        {*Reform::at(1700, 1, 11), {1699, 12, 31}, {1700, 1, 11}, 1700, 355},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.year);
        const Date first = r.reform.firstGregorianDay();
        EXPECT_EQ(r.reform.fields(first), r.firstGregorian);
        EXPECT_EQ(r.reform.fields(first - 1), r.lastJulian) << "the day before is the last Julian one";
        EXPECT_EQ(r.reform.fromFields(r.lastJulian.year, r.lastJulian.month, r.lastJulian.day), first - 1);
        // The days in between never were.
        for (int d = r.lastJulian.day + 1;
             r.lastJulian.month == r.firstGregorian.month && d < r.firstGregorian.day; ++d)
            EXPECT_FALSE(r.reform.fromFields(r.lastJulian.year, r.lastJulian.month, d).has_value()) << d;
        EXPECT_EQ(r.reform.daysInYear(r.year), r.days);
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
    // Before 1 March 300 the Gregorian calendar is not ahead: no such reform.
    EXPECT_FALSE(Reform::at(300, 2, 28).has_value());
    EXPECT_TRUE(Reform::at(300, 3, 1).has_value());
    EXPECT_FALSE(Reform::at(1752, 9, 31).has_value());
}

}  // namespace
}  // namespace kronvar
