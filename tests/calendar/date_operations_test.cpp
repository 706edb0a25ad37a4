// SPDX-License-Identifier: MIT
// Comparisons, arithmetic, week numbers, Easter, daylight saving, moon phase.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "calendar/easter_table.h"
#include "kronvar/date.h"
#include "support/test_support.h"

namespace kronvar {
namespace {

// Month, day, year, in the order of Date's constructor, so that a row of a table reads like the
// date it builds. The fields are plain ints and need not name a real day: the week tests put 0 and
// negative days here.
struct Ymd {
    int month, day, year;
};

// Keeps the fields as given. Date(2, 31, 2001) still holds month 2 and day 31, though its day
// number is that of 3 March, so a test can start from an impossible date as well as a real one.
Date make(Ymd d) { return Date(static_cast<Date::Month>(d.month), d.day, d.year); }

::testing::AssertionResult isDate(const Date& actual, Ymd expected) {
    // Fields and day number are both compared because operator== looks at the day number alone: 31
    // February 2001 equals 3 March 2001 there. A step that moved the count but left stale fields
    // behind would pass EXPECT_EQ and fail here.
    if (actual.month == expected.month && actual.day == expected.day && actual.year == expected.year &&
        actual.getDayNumber() == make(expected).getDayNumber()) {
        return ::testing::AssertionSuccess();
    }
    // int{} widens the month, so that the stream writes it as a number even where Date::Month is a
    // character-sized type.
    return ::testing::AssertionFailure() << int{actual.month} << '/' << actual.day << '/' << actual.year
                                         << " (day " << actual.getDayNumber() << "), expected "
                                         << expected.month << '/' << expected.day << '/' << expected.year;
}

TEST(DateOperations, ComparisonsUseTheDayNumberAlone) {
    const Date lastJulian(10, 4, 1582), firstGregorian(10, 15, 1582);
    EXPECT_LT(lastJulian, firstGregorian);
    EXPECT_LE(lastJulian, firstGregorian);
    EXPECT_GT(firstGregorian, lastJulian);
    EXPECT_GE(firstGregorian, firstGregorian);
    EXPECT_NE(lastJulian, firstGregorian);
    // 4 and 15 October 1582 are neighbours, day numbers 577737 and 577738, so the difference is 1
    // and not the 11 that the day fields suggest.
    EXPECT_EQ(firstGregorian - lastJulian, 1);
    // 1582 had 365 - 10 = 355 days.
    EXPECT_EQ(Date(1, 1, 1583) - Date(1, 1, 1582), 355);

    // February 2001 has 28 days, so day 31 runs three days on, to 3 March.
    Date impossible(2, 31, 2001);
    EXPECT_EQ(impossible, Date(3, 3, 2001)) << "equal although the fields differ";
    // Adding even 0 days sets the fields again from the day number, which turns the stored 2/31
    // into 3/3.
    impossible += 0;
    EXPECT_TRUE(isDate(impossible, {3, 3, 2001})) << "+= 0 settles the fields";
}

TEST(DateOperations, DayStepsAndTheirReturnValues) {
    Date d(12, 31, 1999);
    EXPECT_TRUE(isDate(d++, {12, 31, 1999})) << "postfix returns the old date";
    EXPECT_TRUE(isDate(d, {1, 1, 2000}));
    EXPECT_TRUE(isDate(--d, {12, 31, 1999})) << "prefix returns the new date";
    EXPECT_TRUE(isDate(d, {12, 31, 1999}));

    Date reform(10, 4, 1582);
    EXPECT_TRUE(isDate(++reform, {10, 15, 1582}));
    Date march(3, 1, 2000);
    EXPECT_TRUE(isDate(march--, {3, 1, 2000}));
    EXPECT_TRUE(isDate(march, {2, 29, 2000}));

    const Date base(1, 1, 2000);
    // 2000 is a leap year, so 366 days lead exactly to the next 1 January.
    EXPECT_TRUE(isDate(base + 366, {1, 1, 2001}));
    EXPECT_TRUE(isDate(base - 1, {12, 31, 1999}));
    EXPECT_TRUE(isDate(base, {1, 1, 2000})) << "+ and - leave the operand";
    Date moved = base;
    EXPECT_EQ(&(moved += 31), &moved) << "+= returns the object itself";
    // The step before left moved at 1 February 2000. Taking 62 days away goes back 31 to 1 January
    // and 31 more to 1 December 1999.
    EXPECT_TRUE(isDate(moved -= 62, {12, 1, 1999}));
    EXPECT_TRUE(isDate(Date(1, 6, 2000).addWeeks(-1), {12, 30, 1999}));
}

TEST(DateOperations, SteppingDayByDayCrossesEveryYearWithoutAGap) {
    Date d(1, 1, 1);
    // n and d advance together, so after the last pass d stands one day past 31 December 9999. The
    // check below the loop relies on that.
    for (std::int32_t n = 1; n <= 3652061; ++n, ++d) {
        ASSERT_EQ(d.getDayNumber(), n);
        // isValid() reads the stored fields, so this shows that ++ left a real date behind as well
        // as the right count.
        ASSERT_TRUE(d.isValid()) << int{d.month} << '/' << d.day << '/' << d.year;
    }
    EXPECT_TRUE(isDate(d, {1, 1, 10000}));
}

TEST(DateOperations, AddingAndTakingAwayDaysGivesTheDateBack) {
    // The starts include both sides of the reform (577737 and 577738), 1 January 2000 (730122) and
    // the last day of 9999, from which the sums run past year 9999.
    for (const std::int32_t start : {1, 577700, 577737, 577738, 730122, 3652061}) {
        // 10 and 11 are the lengths around the ten dropped dates. 1461 and 146097 are the days of
        // four Julian years and of 400 Gregorian ones, where a leap rule off by a day would show.
        for (const std::int32_t n : {1, 7, 10, 11, 365, 366, 1461, 146097, 1000000}) {
            const Date d(start);
            EXPECT_EQ((d + n) - n, d) << start << " + " << n;
            EXPECT_EQ((d + n) - d, n);
            Date inPlace = d;
            inPlace += n;
            inPlace -= n;
            // The comparison above sees the day number alone. This one also requires that += and
            // -= brought the fields back.
            EXPECT_TRUE(isDate(inPlace, {d.month, d.day, d.year}));
        }
    }
}

// The calendar's arithmetic and Easter are constants where their
// arguments are.
static_assert(Date(1, 31, 2001).addMonths(1) == Date(3, 3, 2001));
// The move is by the 365 days of 1583, the year entered. From 1 January 1582, 355 of them reach 1
// January 1583 and the other 10 lead on to the 11th.
static_assert(Date(1, 1, 1582).addYears(1) == Date(1, 11, 1583));
static_assert(Date(10, 18, 1582).weekOfMonth() == 2);
static_assert(Date::easter(2025) == Date(4, 20, 2025) && Date::orthodoxEaster(2027) == Date(5, 2, 2027));
static_assert(Reform::britain().easter(1701) == *Reform::britain().fromFields(1701, 4, 20));
// In Britain 14 September 1752, a Thursday, followed Wednesday the 2nd, so it is still in week 1.
// Counting from the day field 14 alone would give week 3.
static_assert(Reform::britain().weekOfMonth(*Reform::britain().fromFields(1752, 9, 14)) == 1);

TEST(DateOperations, AddMonths) {
    struct Row {
        Ymd from;
        int n;
        Ymd to;
    };
    // A day the target month lacks is carried in the direction of the move. Forward, the excess
    // runs into the next month: 31 January 2001 + 1 is 31 February, three days over, hence 3
    // March. Backward, it is taken off the end of the target month: 31 March 2001 - 1 is also
    // three over, and 28 - 3 gives 25 February.
    const Row rows[] = {
        {{1, 31, 2001}, 1, {3, 3, 2001}},
        {{1, 31, 2000}, 1, {3, 2, 2000}},
        {{1, 30, 2001}, 1, {3, 2, 2001}},
        {{5, 31, 2001}, 1, {7, 1, 2001}},
        {{12, 31, 2000}, 2, {3, 3, 2001}},
        {{12, 15, 2001}, 13, {1, 15, 2003}},
        {{1, 15, 2001}, -1, {12, 15, 2000}},
        {{3, 31, 2001}, -1, {2, 25, 2001}},
        {{10, 31, 2001}, -1, {9, 29, 2001}},
        {{3, 31, 2001}, -13, {2, 27, 2000}},
        {{1, 31, 2001}, 0, {1, 31, 2001}},
        {{6, 15, 2001}, -24 * 1000, {6, 15, 1}},
        // October 1582 keeps the days it has and reads a dropped one the Julian way.
        {{9, 25, 1582}, 1, {10, 25, 1582}},
        {{8, 31, 1582}, 2, {10, 31, 1582}},
        {{9, 10, 1582}, 1, {10, 20, 1582}},
        {{11, 4, 1582}, -1, {10, 4, 1582}},
        {{11, 14, 1582}, -1, {10, 24, 1582}},
        {{11, 15, 1582}, -1, {10, 15, 1582}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << r.from.month << '/' << r.from.day << '/' << r.from.year << " + " << r.n << " months");
        const Date from = make(r.from);
        EXPECT_TRUE(isDate(from.addMonths(r.n), r.to));
        EXPECT_TRUE(isDate(from, r.from)) << "the operand is unchanged";
    }
}

// Regression guard: a floored split of a negative month count that is off
// by one (- 12 for - 11) gave month 13 for 15 January 2001 - 12 months.
TEST(DateOperations, AddMonthsFromEveryMonthStaysInTheCalendar) {
    // Year 2 lets the backward moves pass below year 1: January of year 2 less 30 months is July
    // of year -1. 1582 takes the moves through the reform.
    for (const int year : {2, 1582, 2001}) {
        for (int month = 1; month <= 12; ++month) {
            // Day 15 exists in every month, October 1582 included, where it is the first Gregorian
            // day. No excess is ever carried, so the expected day is plainly 15.
            const Date from(static_cast<Date::Month>(month), 15, year);
            for (int n = -30; n <= 30; ++n) {
                const int fromJanuary = month - 1 + n;
                // C++ division truncates toward zero, so the negative side needs its own floored
                // form. For January less 12 months fromJanuary is -12, and -((11 + 12) / 12) is
                // -1, which makes the month -12 + 12 + 1 = 1.
                const int years = fromJanuary >= 0 ? fromJanuary / 12 : -((11 - fromJanuary) / 12);
                const Date to = from.addMonths(n);
                EXPECT_TRUE(isDate(to, {fromJanuary - 12 * years + 1, 15, year + years}))
                    << month << "/15/" << year << " + " << n << " months";
            }
        }
    }
}

TEST(DateOperations, AddYears) {
    struct Row {
        Ymd from;
        int n;
        Ymd to;
    };
    // The shift is a number of days, the lengths of the years moved into, and not a change of the
    // year field. 1 January 2003 + 1 adds the 366 days of 2004 and ends on 2 January. 1 January
    // 2004 + 1 adds the 365 of 2005 and ends on 31 December 2004. 1 March 1581 + 1 adds the 355 of
    // 1582 and falls ten days short, on 19 February.
    const Row rows[] = {
        {{1, 1, 2003}, 1, {1, 2, 2004}},    {{3, 1, 2003}, 1, {3, 1, 2004}},
        {{1, 1, 2004}, 1, {12, 31, 2004}},  {{2, 29, 2000}, 1, {2, 28, 2001}},
        {{2, 29, 2000}, 4, {2, 29, 2004}},  {{3, 1, 2004}, -1, {3, 2, 2003}},
        {{3, 1, 2005}, -1, {2, 29, 2004}},  {{1, 1, 2004}, -1, {1, 1, 2003}},
        {{6, 15, 1999}, 10, {6, 15, 2009}}, {{6, 15, 1999}, -10, {6, 15, 1989}},
        {{1, 1, 1582}, 1, {1, 11, 1583}},   {{3, 1, 1581}, 1, {2, 19, 1582}},
        {{1, 1, 1583}, -1, {1, 1, 1582}},   {{11, 1, 1583}, -1, {11, 11, 1582}},
        {{6, 15, 1999}, 0, {6, 15, 1999}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << r.from.month << '/' << r.from.day << '/' << r.from.year << " + " << r.n << " years");
        const Date from = make(r.from);
        EXPECT_TRUE(isDate(from.addYears(r.n), r.to));
        EXPECT_TRUE(isDate(from, r.from));
    }
}

TEST(DateOperations, AddYearsMovesByTheSumOfTheYearsMovedInto) {
    // A step of 3 still meets every remainder modulo 4, so leap years and the years around them
    // all serve as starting points.
    for (std::int32_t y = 1; y <= 2500; y += 3) {
        const Date from(7, 1, y);
        std::int32_t forward = 0, back = 0;
        for (std::int32_t n = 1; n <= 60; ++n) {
            // A running sum that starts with the year after y. The year of departure is not
            // counted, in either direction.
            forward += Date::daysInYear(y + n);
            ASSERT_EQ(from.addYears(n) - from, forward) << y << " + " << n;
            // Moves back stop at year 1, while the forward check goes on to 60 years.
            if (y - n < 1) continue;
            back += Date::daysInYear(y - n);
            ASSERT_EQ(from - from.addYears(-n), back) << y << " - " << n;
        }
    }
}

TEST(DateOperations, WholeYearsSince) {
    const Date birthday(10, 26, 1966);
    EXPECT_EQ(Date(10, 26, 2000).wholeYearsSince(birthday), 34);
    EXPECT_EQ(Date(10, 25, 2000).wholeYearsSince(birthday), 33);
    // The month decides before the day: 1 November has a smaller day than 26 October, yet the
    // birthday has passed. 15 March below is the opposite case.
    EXPECT_EQ(Date(11, 1, 2000).wholeYearsSince(birthday), 34);
    EXPECT_EQ(Date(3, 15, 2000).wholeYearsSince(birthday), 33);
    EXPECT_EQ(birthday.wholeYearsSince(Date(10, 26, 2000)), -34);
    // An incomplete year is rounded down, not toward zero: the year fields differ by -34, and 25
    // October comes before the 26th, so the result is -35. The exact anniversary above stays at
    // -34.
    EXPECT_EQ(Date(10, 25, 1966).wholeYearsSince(Date(10, 26, 2000)), -35);
}

TEST(DateOperations, WeekNumbers) {
    struct Row {
        Ymd date;
        int ofYear;
    };
    // These rows fit day of the year / 7 + 1, whatever the weekday: 6 January gives 1, 7 January
    // gives 2, and 7 October 2001, day 280, gives 41.
    const Row ofYear[] = {{{1, 1, 2000}, 1},   {{1, 6, 2000}, 1},    {{1, 7, 2000}, 2},
                          {{10, 7, 2001}, 41}, {{12, 30, 1999}, 53}, {{12, 31, 1999}, 53},
                          {{12, 31, 2000}, 53}};
    for (const Row& r : ofYear)
        EXPECT_EQ(make(r.date).weekOfYear(), r.ofYear) << r.date.month << '/' << r.date.day;

    // January 2000 begins on a Saturday, October 2001 on a Monday.
    // Day fields of 0 and below count back from the 1st: 31 December 2000
    // is a Sunday, in the week before the one of Monday 1 January 2001.
    const Row ofMonth[] = {{{1, 1, 2000}, 1},
                           {{1, 2, 2000}, 1},
                           {{1, 3, 2000}, 2},
                           {{1, 9, 2000}, 2},
                           {{1, 10, 2000}, 3},
                           {{1, 31, 2000}, 6},
                           {{10, 7, 2001}, 1},
                           {{10, 8, 2001}, 2},
                           {{1, 0, 2001}, 0},
                           {{1, -7, 2001}, -1},
                           {{1, -6, 2001}, 0},
                           // October 1582 counts the days it had: Monday 1 to Sunday 17 is week 1.
                           {{10, 4, 1582}, 1},
                           {{10, 15, 1582}, 1},
                           {{10, 17, 1582}, 1},
                           {{10, 18, 1582}, 2},
                           {{10, 31, 1582}, 3}};
    // The expected week of the month stands in the field ofYear, as both tables share Row. Weeks
    // here begin on Monday and the count is floored below the 1st: day -6 of January 2001 is
    // Monday 25 December, week 0, and day -7, the Sunday before, is week -1.
    for (const Row& r : ofMonth)
        EXPECT_EQ(make(r.date).weekOfMonth(), r.ofYear) << r.date.month << '/' << r.date.day;

    // The number of the last day's week: 365 / 7 + 1 and 366 / 7 + 1 are both 53. The 355 days of
    // 1582 give 50 + 1 = 51 in the check after it.
    for (const int y : {1999, 2000, 2001}) EXPECT_EQ(Date(1, 1, y).weeksInYear(), 53) << y;
    EXPECT_EQ(Date(6, 1, 1582).weeksInYear(), 51);
}

TEST(DateOperations, IsValid) {
    EXPECT_TRUE(Date::isValid(2, 29, 2000));
    // 1500 is a leap year by the Julian rule, which still held then. 1900 falls under the
    // Gregorian century rule and is not.
    EXPECT_TRUE(Date::isValid(2, 29, 1500));
    EXPECT_FALSE(Date::isValid(2, 29, 1900));
    EXPECT_FALSE(Date::isValid(0, 1, 2000));
    EXPECT_FALSE(Date::isValid(13, 1, 2000));
    EXPECT_FALSE(Date::isValid(1, 0, 2000));
    // Year 0 is refused here although Date gives its days numbers: a valid date starts at year 1.
    EXPECT_FALSE(Date::isValid(1, 1, 0));
    EXPECT_TRUE(Date::isValid(10, 4, 1582));
    EXPECT_FALSE(Date::isValid(10, 5, 1582));
    EXPECT_FALSE(Date::isValid(10, 14, 1582));
    EXPECT_TRUE(Date::isValid(10, 31, 1582));
    // The member judges the fields as stored, which stay 2/31 until some arithmetic settles them.
    EXPECT_FALSE(Date(2, 31, 2001).isValid());
    // The highest day number is the last valid day, as for fromYearMonthDay.
    EXPECT_TRUE(Date::isValid(7, 9, 5879611));
    EXPECT_FALSE(Date::isValid(7, 10, 5879611));
    EXPECT_FALSE(Date::isValid(1, 1, 5879612));
}

TEST(DateOperations, IsValidAgreesWithARoundTripForEveryTriple) {
    long disagreements = 0;
    for (std::int32_t y = 1; y <= 9999; ++y) {
        for (int m = 0; m <= 13; ++m) {
            for (std::int32_t d = 0; d <= 32; ++d) {
                const Date date(static_cast<Date::Month>(m), d, y);
                // Going through the day number yields the real day an impossible triple stands
                // for, so the fields come back unchanged exactly when the triple was a date. 31
                // February 2001 returns as 3/3, and isValid must then say no.
                const Date back(date.getDayNumber());
                const bool roundTrips = back.month == m && back.day == d && back.year == y;
                // && counts a triple when the two answers differ and at no other time, and the
                // limit of 5 keeps a broad failure from flooding the output.
                if (Date::isValid(static_cast<Date::Month>(m), d, y) != roundTrips && ++disagreements <= 5) {
                    ADD_FAILURE() << m << '/' << d << '/' << y;
                }
            }
        }
    }
    EXPECT_EQ(disagreements, 0);
}

TEST(DateOperations, Easter) {
    struct Row {
        // Year first here, unlike Ymd, so the loop puts the fields in order before it compares.
        int year, month, day;
    };
    // Up to 1582 by the Julian computus, as the church then reckoned: 1582
    // is 15 April, not the Gregorian rule's 18 April read as a Julian date
    // (a Wednesday), and 1500 is 19 April, not 1 April.
    const Row rows[] = {{1583, 4, 10}, {1818, 3, 22}, {1943, 4, 25}, {1966, 4, 10},
                        {2000, 4, 23}, {2011, 4, 24}, {2024, 3, 31}, {2025, 4, 20},
                        {2038, 4, 25}, {2285, 3, 22}, {1582, 4, 15}, {1500, 4, 19}};
    // The rows hold both ends of the Gregorian range: 22 March in 1818 and 2285, 25 April in 1943
    // and 2038.
    for (const Row& r : rows) EXPECT_TRUE(isDate(Date::easter(r.year), {r.month, r.day, r.year})) << r.year;
    // The member takes the year from the date and nothing else, so a day in July gives the Easter
    // already past.
    EXPECT_TRUE(isDate(Date(7, 1, 2025).easter(), {4, 20, 2025}));
    // Below year 1 too, where the computus is carried back: a remainder of
    // a negative year that is not floored made -1's Easter a Saturday.
    for (int y = -1000; y <= 9999; ++y)
        ASSERT_EQ(Date::easter(y).dayOfWeek(), 7) << "Easter " << y << " is no Sunday";
}

// Against python3-dateutil's tables, kept as a fixture: its Julian computus
// up to 1582 (the month and day of a Julian date, as the fields are then)
// and its Western one from 1583.
TEST(DateOperations, EasterAgreesWithDateutil) {
    const std::vector<testing::DateutilEaster> table = testing::dateutilEaster();
    // Must stop the test on failure: the loop indexes up to 9998, and a shorter table would be
    // read past its end.
    ASSERT_EQ(table.size(), 9999u);
    for (int y = 1; y <= 9999; ++y) {
        const testing::DateutilEaster& e = table[static_cast<std::size_t>(y - 1)];
        // The table gives Easter as a day counted on from March, so 32 is 1 April. For 1943 it
        // must hold 56, and 56 - 31 is 25 April.
        const int fromMarch = y <= 1582 ? e.julian : e.western;
        const Ymd want = fromMarch <= 31 ? Ymd{3, fromMarch, y} : Ymd{4, fromMarch - 31, y};
        ASSERT_TRUE(isDate(Date::easter(y), want)) << y;
    }
}

// The Julian years dateutil leaves out, 1 to 325, against Gauss's form of
// the Julian computus, written apart from the type's (Meeus's) form.
TEST(DateOperations, EasterAgreesWithGaussInTheEarlyJulianYears) {
    for (int y = 1; y <= 1582; ++y) {
        const int a = y % 19, b = y % 4, c = y % 7;
        // For 1500: a = 18, b = 0 and c = 2, so d = 357 % 30 = 27 and e = 176 % 7 = 1. Easter is
        // 28 days after 22 March, on 19 April.
        const int d = (19 * a + 15) % 30, e = (2 * b + 4 * c + 6 * d + 6) % 7;
        const int fromMarch22 = d + e;  // Easter is March 22 + d + e
        // 22 + 9 is 31, so an offset of up to 9 stays in March and a larger one counts from April.
        const Ymd want = fromMarch22 <= 9 ? Ymd{3, 22 + fromMarch22, y} : Ymd{4, fromMarch22 - 9, y};
        ASSERT_TRUE(isDate(Date::easter(y), want)) << y;
    }
}

// Every Gregorian Easter against the anonymous computus of 1876 (Meeus,
// Astronomical Algorithms, ch. 8), written apart from the type's own: the
// years where the type's rule needs its exceptions (1954, 1981, 2049, 2076)
// are among them.
TEST(DateOperations, EasterAgreesWithAnotherComputusInEveryGregorianYear) {
    for (int y = 1583; y <= 9999; ++y) {
        // For 2000: a = 5, b = 20, c = 0, d = 5, e = 0 and f = 1. Then g = 6, h = 119 % 30 = 29, l
        // = 3 and m = 0, and 29 + 3 + 114 = 146 gives month 4 and day 22 + 1 = 23.
        const int a = y % 19, b = y / 100, c = y % 100, d = b / 4, e = b % 4, f = (b + 8) / 25;
        const int g = (b - f + 1) / 3, h = (19 * a + b - d - g + 15) % 30, i = c / 4, k = c % 4;
        // The 32 keeps the dividend from going negative: h is at most 29 and k at most 3, so the
        // remainder needs no flooring.
        const int l = (32 + 2 * e + 2 * i - h - k) % 7, m = (a + 11 * h + 22 * l) / 451;
        const int month = (h + l - 7 * m + 114) / 31, day = (h + l - 7 * m + 114) % 31 + 1;
        ASSERT_TRUE(isDate(Date::easter(y), {month, day, y})) << y;
    }
    // The loop has covered these four years already. Here they are checked against written dates,
    // which do not depend on the formula above.
    EXPECT_TRUE(isDate(Date::easter(1954), {4, 18, 1954}));
    EXPECT_TRUE(isDate(Date::easter(2049), {4, 18, 2049}));
    EXPECT_TRUE(isDate(Date::easter(1981), {4, 19, 1981}));
    EXPECT_TRUE(isDate(Date::easter(2076), {4, 19, 2076}));
}

TEST(DateOperations, DaylightSavingWindow) {
    struct Row {
        int year;
        Ymd start, end;
    };
    // The window runs from the first Sunday of April to the last Sunday of October. The rows reach
    // the earliest possible start, 1 April 2007, and the latest possible end, 31 October 1999.
    const Row rows[] = {{1966, {4, 3, 1966}, {10, 30, 1966}},
                        {1999, {4, 4, 1999}, {10, 31, 1999}},
                        {2000, {4, 2, 2000}, {10, 29, 2000}},
                        {2007, {4, 1, 2007}, {10, 28, 2007}}};
    for (const Row& r : rows) {
        EXPECT_TRUE(isDate(Date::dstStart(r.year), r.start)) << r.year;
        EXPECT_TRUE(isDate(Date::dstEnd(r.year), r.end)) << r.year;
        // The member forms use the year of the date alone: 1 January lies outside the window and
        // still gets that year's bounds.
        EXPECT_TRUE(isDate(Date(1, 1, r.year).dstStart(), r.start)) << r.year;
        EXPECT_TRUE(isDate(Date(1, 1, r.year).dstEnd(), r.end)) << r.year;
    }
    struct Inside {
        Ymd date;
        bool inside;
    };
    // Both bounds belong to the window: 31 October 1999 is inside and 1 November is not. The same
    // 1 April to 4 April stretch falls differently in 1999 and 2000, so fixed dates could not
    // pass.
    const Inside days[] = {{{4, 3, 1999}, false},  {{4, 4, 1999}, true},   {{10, 31, 1999}, true},
                           {{11, 1, 1999}, false}, {{4, 1, 2000}, false},  {{4, 2, 2000}, true},
                           {{10, 29, 2000}, true}, {{10, 30, 2000}, false}};
    for (const Inside& d : days)
        EXPECT_EQ(make(d.date).inDaylightSaving(), d.inside) << d.date.month << '/' << d.date.day;
}

TEST(DateOperations, MoonPhaseIncludingTheWrapsOfTheProduct) {
    struct Row {
        Ymd date;
        int phase;
    };
    // 20 and 21 February 1214, and 29 and 30 April 2427, are neighbouring days on which the phase
    // jumps from 1 to 4. They pin the wraps, so arithmetic in a wider type would change these
    // results.
    const Row rows[] = {{{1, 1, 1}, 4},      {{1, 1, 1000}, 5}, {{2, 20, 1214}, 1}, {{2, 21, 1214}, 4},
                        {{10, 26, 1966}, 4}, {{1, 1, 2000}, 7}, {{1, 6, 2000}, 1},  {{1, 21, 2000}, 5},
                        {{4, 29, 2427}, 1},  {{4, 30, 2427}, 4}};
    for (const Row& r : rows)
        EXPECT_EQ(make(r.date).moonPhase(), r.phase)
            << r.date.month << '/' << r.date.day << '/' << r.date.year;
}

TEST(DateOperations, Component) {
    const Date d(10, 26, 1966);
    EXPECT_EQ(d.component(0), 26);
    EXPECT_EQ(d.component(1), 10);
    // The year counts from 1900: 1966 - 1900 = 66.
    EXPECT_EQ(d.component(2), 66);
    EXPECT_EQ(d.component(3), 0xFF);
    EXPECT_EQ(d.component(std::numeric_limits<std::uint32_t>::max()), 0xFF);
    // 1899 - 1900 is -1, which becomes 255 in a byte, so the result cannot be told from that of an
    // unknown index.
    EXPECT_EQ(Date(1, 1, 1899).component(2), 0xFF);
    // An offset and not the last two digits of the year: 2000 gives 100. It fills one byte, so
    // 2156, at 256, comes round to 0 in the next check.
    EXPECT_EQ(Date(1, 1, 2000).component(2), 100);
    EXPECT_EQ(Date(1, 1, 2156).component(2), 0);
    static_assert(Date::dstRule.startWeekday == 7 && Date::dstRule.startMonth == 4);
    static_assert(Date::dstRule.endWeekday == 7 && Date::dstRule.endMonth == 10);
}

// As for the conversions: no overflow, no stray index and no long loop for
// any argument; the sanitizer build makes every such fault a failure.
TEST(DateOperations, ExtremeArgumentsAreDefinedAndBounded) {
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
    // Both ends of the type, the months' and days' own limits, both sides of the reform as years
    // and as day numbers, and the years around the last one that 32-bit day numbers reach. Each
    // value serves in turn as day, year, offset and day number.
    const std::vector<std::int32_t> values{lo,   lo + 1, -5879611, -1000,   -1,      0,      1,
                                           2,    12,     13,       28,      31,      1582,   1583,
                                           2000, 577737, 577738,   5879610, 5879611, hi - 1, hi};
    const std::vector<int> months{-128, -1, 0, 1, 2, 10, 12, 13, 127};
    for (const int m : months) {
        for (const std::int32_t day : values) {
            for (const std::int32_t year : values) {
                const Date d(static_cast<Date::Month>(m), day, year);
                for (const std::int32_t n : values) {
                    (void)d.addMonths(n);
                    (void)d.addYears(n);
                    (void)d.addWeeks(n);
                    (void)(d + n);
                    (void)(d - n);
                }
                // The year's value is used again, now as a day number, to give the differences a
                // far-off second operand.
                const Date other(year);
                (void)(d - other);
                (void)d.wholeYearsSince(other);
                (void)d.weekOfYear();
                (void)d.weekOfMonth();
                (void)d.weeksInYear();
                (void)d.isValid();
                (void)d.easter();
                (void)d.inDaylightSaving();
                // A phase lies between 0 and 7 for any day. Most results around it are discarded,
                // as those calls are there to be executed, not to be compared.
                EXPECT_LE(d.moonPhase(), 7);
                (void)d.component(static_cast<std::uint32_t>(day));
                // From the highest day number ++ passes over the wrap to the lowest and -- comes
                // back, and the prefix forms then do the same. The copy leaves d as it was.
                Date stepped = d;
                stepped++;
                stepped--;
                ++stepped;
                --stepped;
            }
        }
    }
}

}  // namespace
}  // namespace kronvar
