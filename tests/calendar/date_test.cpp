// SPDX-License-Identifier: MIT
// Representation, day numbers and the two conversions of Date.
#include "kronvar/date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <iterator>
#include <limits>
#include <ranges>
#include <type_traits>
#include <vector>

namespace kronvar {
namespace {

// Checks how Date turns month, day and year into a running day number and back, across the change
// from the Julian to the Gregorian calendar in October 1582. Fixed tables pin single days, and a
// walk over the years 1 to 9999 shows that the numbers have no gaps. Further tests cover fields
// that name no real day, the other ways to build a Date, stepping and ranges, the checked factory
// and the extremes of a 32-bit number. The static_asserts between the tests run the same code at
// compile time, so a failure there stops the build.
struct DateRow {
    int month, day, year;
    std::int32_t dayNumber;
    // Weekdays run from 1 for Monday to 7 for Sunday. The day of the year counts only days that
    // took place, so 4 October 1582 is 277 and 15 October is 278.
    int dayOfWeek, dayOfYear;
};

TEST(Date, DayNumberWeekdayAndDayOfYearOfKnownDates) {
    // Day 1 is 1 January of year 1. The rows sit where the rules change: 29 February 1500 exists
    // under the Julian rule, 28 February 1700 is followed directly by 1 March, and 4 and 15
    // October 1582 have neighbouring numbers, 577737 and 577738.
    const DateRow rows[] = {
        {1, 1, 1, 1, 6, 1},
        {12, 31, 1, 365, 6, 365},
        {1, 1, 2, 366, 7, 1},
        {2, 29, 4, 1155, 5, 60},
        {2, 29, 1500, 547569, 6, 60},
        {10, 1, 1582, 577734, 1, 274},
        {10, 4, 1582, 577737, 4, 277},
        {10, 15, 1582, 577738, 5, 278},
        {10, 31, 1582, 577754, 7, 294},
        {11, 1, 1582, 577755, 1, 295},
        {12, 31, 1582, 577815, 5, 355},
        {1, 1, 1583, 577816, 6, 1},
        {2, 29, 1600, 584084, 2, 60},
        {1, 1, 1700, 620550, 5, 1},
        {2, 28, 1700, 620608, 7, 59},
        {3, 1, 1700, 620609, 1, 60},
        {3, 1, 1900, 693657, 4, 60},
        {10, 26, 1966, 718002, 3, 299},
        {1, 1, 1970, 719165, 4, 1},
        {1, 1, 1998, 729392, 4, 1},
        {3, 5, 1998, 729455, 4, 64},
        {12, 31, 1999, 730121, 5, 365},
        {1, 1, 2000, 730122, 6, 1},
        {2, 29, 2000, 730181, 2, 60},
        {12, 31, 2000, 730487, 7, 366},
    };
    for (const DateRow& r : rows) {
        SCOPED_TRACE(testing::Message() << r.month << '/' << r.day << '/' << r.year);
        const Date forward(static_cast<Date::Month>(r.month), r.day, r.year);
        EXPECT_EQ(forward.getDayNumber(), r.dayNumber);
        EXPECT_EQ(forward.dayOfWeek(), r.dayOfWeek);
        EXPECT_EQ(forward.dayOfYear(), r.dayOfYear);

        // The way back starts from the number alone, so an error in one conversion cannot be
        // hidden by a matching error in the other.
        const Date backward(r.dayNumber);
        EXPECT_EQ(backward.month, r.month);
        EXPECT_EQ(backward.day, r.day);
        EXPECT_EQ(backward.year, r.year);
    }
}

TEST(Date, EveryDayOfYearsOneTo9999RoundTripsAndFollowsTheDayBefore) {
    const auto started = std::chrono::steady_clock::now();
    // Counted up by hand, one for each real day, and never taken from Date, so it is an
    // independent measure of the day number.
    std::int32_t expected = 1;
    int failures = 0;
    for (std::int32_t y = 1; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            // For October 1582 daysInMonth gives 21, the count of days and not the last date.
            // Using it as the bound would end the month at the 21st and leave the counter ten
            // behind from 1 November on.
            const int last = m == 10 && y == 1582 ? 31 : Date::daysInMonth(static_cast<Date::Month>(m), y);
            for (int d = 1; d <= last; ++d) {
                if (y == 1582 && m == 10 && d >= 5 && d <= 14) continue;  // dropped by the reform
                const Date date(static_cast<Date::Month>(m), d, y);
                const Date back(date.getDayNumber());
                // The failure counter sits after the &&, so it moves only on a mismatch, and no
                // more than ten are reported even if every later day is off.
                if ((date.getDayNumber() != expected || back.month != m || back.day != d || back.year != y) &&
                    ++failures <= 10) {
                    ADD_FAILURE() << m << '/' << d << '/' << y << " -> " << date.getDayNumber()
                                  << " (expected " << expected << ") -> " << int{back.month} << '/'
                                  << back.day << '/' << back.year;
                }
                ++expected;
            }
        }
    }
    // The month lengths in the loop come from Date itself, so a wrong length could shift both
    // sides alike; this fixed total guards against that. It is 9999 * 365 = 3649635, plus 2436
    // leap days, less the 10 dropped days. The counter stands one past the last day, hence the -
    // 1.
    EXPECT_EQ(expected - 1, 3652061) << "day number of 31 December 9999";
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started);
    // The time is only recorded and printed; no limit is set on it.
    RecordProperty("seconds", std::to_string(took.count()));
    std::cout << "every day of years 1 to 9999 in " << took.count() << " s\n";
}

TEST(Date, CalendarRules) {
    // 100 and 1500 are leap years because up to the reform every fourth year is one. The Gregorian
    // exception for centuries applies only afterwards, which is why 1700 and 1900 fail below while
    // 1600 and 2000 pass.
    for (const int y : {4, 100, 1500, 1600, 2000}) EXPECT_TRUE(Date::isLeapYear(y)) << y;
    for (const int y : {1582, 1700, 1900, 1999}) EXPECT_FALSE(Date::isLeapYear(y)) << y;
    EXPECT_EQ(Date::daysInMonth(10, 1582), 21);
    EXPECT_EQ(Date::daysInMonth(2, 1500), 29);
    EXPECT_EQ(Date::daysInMonth(2, 1700), 28);
    // A month outside 1 to 12 has no days, and asking is allowed.
    EXPECT_EQ(Date::daysInMonth(0, 2000), 0);
    EXPECT_EQ(Date::daysInYear(1582), 355);
    EXPECT_EQ(Date::daysInYear(1600), 366);
    EXPECT_EQ(Date::daysInYear(1999), 365);

    const Date leapDay(2, 29, 2000);
    EXPECT_TRUE(leapDay.isLeapYear());
    EXPECT_EQ(leapDay.daysInMonth(), 29);
    EXPECT_EQ(leapDay.daysInYear(), 366);
}

// The constructor stores the fields as given, and the day number counts on from them. 31 February
// 2001 is 1 February, number 730519, plus 30 days, which makes 730549.
TEST(Date, ImpossibleFieldsAreKeptAndCountOnIntoRealDays) {
    struct Row {
        int month, day, year;
        std::int32_t dayNumber;
    };
    const Row rows[] = {
        {2, 31, 2001, 730549},   // 3 March 2001
        {10, 10, 1582, 577733},  // a dropped day: ten days earlier, 30 September 1582
        {13, 1, 1999, 730122},   // 1 January 2000
        {0, 5, 1999, 729761},    // 5 January 1999
        {1, 0, 2000, 730121},    // 31 December 1999
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.month << '/' << r.day << '/' << r.year);
        Date d(static_cast<Date::Month>(r.month), r.day, r.year);
        EXPECT_EQ(d.month, r.month);
        EXPECT_EQ(d.day, r.day);
        EXPECT_EQ(d.year, r.year);
        EXPECT_EQ(d.getDayNumber(), r.dayNumber);
        // Setting the same fields on a Date that began as a real day must give the same number as
        // constructing from them, so set and the constructor have to follow one rule.
        EXPECT_EQ(Date(r.dayNumber).set(d.month, d.day, d.year).getDayNumber(), r.dayNumber) << "set";
    }
}

TEST(Date, DayOfYearConstructionRollsIntoNeighbouringYears) {
    struct Row {
        int dayOfYear, year, month, day, resultYear;
    };
    const Row rows[] = {
        {1, 1, 1, 1, 1},           {60, 2000, 2, 29, 2000},   {60, 1999, 3, 1, 1999},
        {366, 1999, 1, 1, 2000},   {0, 2000, 12, 31, 1999},   {-1, 2000, 12, 30, 1999},
        {355, 1582, 12, 31, 1582}, {278, 1582, 10, 15, 1582},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "day " << r.dayOfYear << " of " << r.year);
        // Two integers mean day of the year, then year. Day 60 is 29 February in 2000 but 1 March
        // in 1999, and day 0 is the last day of the year before.
        const Date d(r.dayOfYear, r.year);
        EXPECT_EQ(d.month, r.month);
        EXPECT_EQ(d.day, r.day);
        EXPECT_EQ(d.year, r.resultYear);
    }
}

TEST(Date, OtherConstructions) {
    const Date first;
    EXPECT_EQ(first.month, 1);
    EXPECT_EQ(first.day, 1);
    EXPECT_EQ(first.year, 1);
    EXPECT_EQ(first.getDayNumber(), 1);

    std::tm t{};
    t.tm_mon = 0;
    t.tm_mday = 1;
    // std::tm counts years from 1900 and months from 0, so 100 and 0 mean January 2000.
    t.tm_year = 100;
    t.tm_wday = 3;  // wrong on purpose: only month, day and year are read
    const Date fromRecord(t);
    EXPECT_EQ(fromRecord.month, 1);
    EXPECT_EQ(fromRecord.year, 2000);
    EXPECT_EQ(fromRecord.getDayNumber(), 730122);

    Date copy = fromRecord;
    copy += 1;
    EXPECT_EQ(fromRecord.getDayNumber(), 730122) << "a copy shares nothing";

    const Date today = Date::today();
    EXPECT_TRUE(today.isValid());
    // Reads the system clock, so this fails on a machine whose clock is set before 2024.
    EXPECT_GE(today.year, 2024);
}

// Every operation with every kind of extreme argument must stay defined (the
// sanitizer build turns any overflow or stray index into a failure), finish,
// and keep its documented result range.
// A regular value to iterate over: prefix steps return the date itself,
// and no pair of numbers becomes a Date unasked.
static_assert(std::weakly_incrementable<Date>);
static_assert(!std::is_convertible_v<std::pair<int, int>, Date>);
static_assert(!std::is_constructible_v<Date, std::initializer_list<int>>);
static_assert(Date::fromYearMonthDay(1966, 10, 26)->getDayNumber() == 718002);
// The factory takes year, month, day, while the constructor takes month, day, year. 265 equals 9
// modulo 256, so a month cut to eight bits before the check would pass as September; the range has
// to be tested on the full value.
static_assert(!Date::fromYearMonthDay(26, 10, 1966).has_value() && !Date::fromYearMonthDay(2000, 265, 1));
static_assert(Date::lastDayOfMonth(10, 1582) == 31 && Date::daysInMonth(10, 1582) == 21);

// What std::ranges asks of a random-access iota_view's value, on every
// compiler: the steps of n days either way, either side of the +, and the
// difference, std::int32_t, as Date's difference type.
static_assert(requires(Date i, const Date j, const std::int32_t n) {
    { i += n } -> std::same_as<Date&>;
    { i -= n } -> std::same_as<Date&>;
    { j + n } -> std::same_as<Date>;
    { n + j } -> std::same_as<Date>;
    { j - n } -> std::same_as<Date>;
    { j - j } -> std::same_as<std::int32_t>;
});
static_assert(std::is_same_v<std::iter_difference_t<Date>, std::int32_t>);
static_assert(3 + Date(12, 30, 1999) == Date(1, 2, 2000));

// clang 14 cannot compile std::views::iota with libstdc++ 12, though it
// reports __cpp_lib_ranges.
#if defined(__cpp_lib_ranges) && !(defined(__clang__) && __clang_major__ < 15 && defined(__GLIBCXX__))
#define KRONVAR_TEST_RANGES 1
static_assert(std::ranges::random_access_range<std::ranges::iota_view<Date, Date>>);
static_assert(std::ranges::sized_range<std::ranges::iota_view<Date, Date>>);
static_assert(std::ranges::iota_view(Date(1, 1, 2001), Date(1, 1, 2101)).size() == 36524,
              "a century of 24 leap years, 2100 not among them");
// Indexing steps over real days: positions 0 to 3 are 1 to 4 October, and position 4 is the 15th.
static_assert(std::ranges::iota_view(Date(10, 1, 1582), Date(11, 1, 1582))[4] == Date(10, 15, 1582));
#endif

TEST(Date, StepsAndRangesWalkDays) {
    Date d(12, 31, 1999);
    ++ ++d;  // two steps: the prefix step returns the date itself
    EXPECT_EQ(d, Date(1, 2, 2000));
    // Comparing addresses shows that the steps return the object itself and not an equal copy.
    EXPECT_EQ(&++d, &d);
    EXPECT_EQ(&--d, &d);
#ifdef KRONVAR_TEST_RANGES
    int days = 0;
    // The end of the range is excluded, so this covers October alone. isValid on each day shows
    // that stepping never lands on the 5th to the 14th.
    for (const Date day : std::views::iota(Date(10, 1, 1582), Date(11, 1, 1582))) {
        EXPECT_TRUE(day.isValid()) << day;
        ++days;
    }
    EXPECT_EQ(days, 21) << "October 1582 had 21 days";
#endif
}

TEST(Date, TheCheckedFactoryTakesYearMonthDayAndOnlyDaysThatExisted) {
    struct Row {
        int y, m, d;
        bool exists;
    };
    const Row rows[] = {{1966, 10, 26, true},
                        {1966, 26, 10, false},
                        {2000, 265, 1, false},
                        {2000, 9, 1, true},
                        {1700, 2, 29, false},
                        {1500, 2, 29, true},
                        {1582, 10, 10, false},
                        {1582, 10, 15, true},
                        {5879611, 7, 9, true},
                        {5879611, 7, 10, false},
                        // Below year 1 the proleptic Julian calendar: year 0 (1 BC) is a leap year.
                        {0, 1, 1, true},
                        {0, 2, 29, true},
                        {-1, 2, 29, false},
                        {-4712, 1, 1, true},
                        {-5879489, 3, 16, true},
                        {-5879489, 3, 15, false}};
    for (const Row& r : rows) {
        const std::optional<Date> made = Date::fromYearMonthDay(r.y, r.m, r.d);
        EXPECT_EQ(made.has_value(), r.exists) << r.y << '-' << r.m << '-' << r.d;
        if (made) {
            // A date that is made must carry exactly the fields asked for, not those of a day it
            // was rolled over to.
            EXPECT_TRUE(made->year == r.y && made->month == r.m && made->day == r.d);
        }
    }
    EXPECT_EQ(Date::fromYearMonthDay(5879611, 7, 9)->getDayNumber(),
              std::numeric_limits<std::int32_t>::max());
    // The last day of every month of 1582 and of a leap and a common year is a day that exists.
    for (const int y : {1582, 1700, 2000, 2001}) {
        for (Date::Month m = 1; m <= 12; ++m) {
            // The day after the last one must be a 1st. With daysInMonth instead, October 1582
            // would give the 21st, which is a real day but is followed by the 22nd.
            const Date last(m, Date::lastDayOfMonth(m, y), y);
            EXPECT_TRUE(last.isValid() && (last + 1).day == 1) << y << '-' << int{m};
        }
    }
}

TEST(Date, ExtremeArgumentsAreDefinedAndBounded) {
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    const std::vector<std::int32_t> values{
        lo,      lo + 1,  lo / 2,  -5883517, -1000000, -366,    -365,    -1,     0,      1,
        2,       12,      13,      14,       28,       31,      32,      59,     60,     365,
        366,     367,     1581,    1582,     1583,     1584,    1700,    9999,   577737, 577738,
        3652059, 5879610, 5879611, hi / 7,   hi / 2,   hi - 11, hi - 10, hi - 1, hi};
    // The two ends are the limits of a signed 8-bit value; the rest lie in and just around 1 to
    // 12.
    const std::vector<int> months{-128, -1, 0, 1, 2, 10, 12, 13, 14, 127};

    for (const std::int32_t n : values) {
        SCOPED_TRACE(n);
        const Date byNumber(n);
        // Every 32-bit number stands for a day, so the conversion has to hold at both limits
        // without clamping.
        EXPECT_EQ(byNumber.getDayNumber(), n);
        // In C++ the remainder of a negative number is not positive. (n + 4) % 7 + 1 fits the
        // table of known dates, yet for n = -5 it gives 0, outside the range.
        EXPECT_GE(byNumber.dayOfWeek(), 1);
        EXPECT_LE(byNumber.dayOfWeek(), 7);
        for (const std::int32_t k : values) {
            const Date byDayOfYear(n, k);
            // Sums may pass either 32-bit limit. The results are not compared with anything, so
            // this asks only that the steps are defined, not which day they end on.
            Date sum = byNumber + k;
            sum -= k;
            sum += k;
            (void)(byNumber - k);
            (void)(byNumber - byDayOfYear);
            (void)byDayOfYear.dayOfYear();
        }
        for (const int m : months) {
            for (const std::int32_t y : values) {
                const auto month = static_cast<Date::Month>(m);
                const Date d(month, n, y);
                EXPECT_GE(Date::daysInMonth(month, y), 0);
                EXPECT_LE(Date::daysInMonth(month, y), 31);
                (void)Date::daysInYear(y);
                (void)Date::isLeapYear(y);
                (void)d.dayOfYear();
                EXPECT_GE(d.dayOfWeek(), 1);
                EXPECT_LE(d.dayOfWeek(), 7);
                const Date back(d.getDayNumber());
                // However odd the fields of d are, a Date built from its number has a real month
                // again.
                EXPECT_GE(back.month, 1);
                EXPECT_LE(back.month, 12);
            }
        }
    }

    std::tm t{};
    for (const std::int32_t v : values) {
        // At the upper limit, adding 1900 to tm_year or 1 to tm_mon no longer fits in an int, so
        // the conversion must cope with that.
        t.tm_mon = t.tm_mday = t.tm_year = v;
        (void)Date(t).getDayNumber();
    }
}

}  // namespace
}  // namespace kronvar
