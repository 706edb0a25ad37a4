// SPDX-License-Identifier: MIT
// The fast conversions of Date against the step-by-step model, over every
// day of years 1 to 9999 and far beyond.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "calendar/step_by_step_date.h"
#include "kronvar/date.h"

namespace kronvar {
namespace {

// Counts mismatches and reports the first few, so one fault does not bury
// the output under millions of lines.
class Mismatches {
public:
    ~Mismatches() { EXPECT_EQ(count_, 0) << "mismatches in all"; }
    template <typename Describe>
    void check(bool same, Describe describe) {
        if (!same && ++count_ <= 5) ADD_FAILURE() << describe();
    }

private:
    long count_ = 0;
};

void expectSameFields(Mismatches& mismatches, std::int32_t n) {
    const Date fast(n);
    const stepByStep::Fields model = stepByStep::fields(n);
    mismatches.check(fast.month == model.month && fast.day == model.day && fast.year == model.year, [&] {
        return testing::Message() << "day number " << n << ": " << int{fast.month} << '/' << fast.day << '/'
                                  << fast.year << ", model " << model.month << '/' << model.day << '/'
                                  << model.year;
    });
}

TEST(DateModel, EveryDayNumberOfYearsOneTo9999GivesTheModelsFields) {
    Mismatches mismatches;
    for (std::int32_t n = 1; n <= 3652061; ++n) expectSameFields(mismatches, n);
}

TEST(DateModel, SampledDayNumbersToTheTopOf32BitsGiveTheModelsFields) {
    Mismatches mismatches;
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    for (std::int64_t n = 3652062; n <= top; n += 104729)
        expectSameFields(mismatches, static_cast<std::int32_t>(n));
    // Where the conversion runs out of 32-bit quarter days, a few thousand
    // days below 2^30, and goes on in 64 bits.
    for (std::int32_t n = (1 << 30) - 25000; n < (1 << 30) + 1000; ++n) expectSameFields(mismatches, n);
    for (std::int32_t n = top; n > top - 2000; --n) expectSameFields(mismatches, n);
    // Both ends of the 32-bit way, where the exact one takes over.
    const std::int64_t lowest = -std::int64_t{detail::shortDayLift};
    for (const std::int64_t end : {lowest, lowest + detail::shortDayBound})
        for (std::int64_t n = end - 3; n <= end + 3; ++n)
            expectSameFields(mismatches, static_cast<std::int32_t>(n));
}

TEST(DateModel, DayNumbersBelowOneGiveTheModelsFields) {
    Mismatches mismatches;
    constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t n = 0; n > -3000; --n) expectSameFields(mismatches, n);
    for (std::int64_t n = bottom; n < 0; n += 1000003)
        expectSameFields(mismatches, static_cast<std::int32_t>(n));
}

// Every day from 1 January -10000 to 31 December 10000, walked a day at a
// time by the month lengths (the proleptic Julian calendar below year 1, and
// October 1582 without its ten days): its day number gives its fields, its
// fields give its day number, and its text reads back as the same day.
TEST(DateModel, EveryDayFromTheYearMinus10000To10000IsARealDate) {
    Mismatches mismatches;
    stepByStep::Fields walked{1, 1, -10000};
    const std::int32_t first = stepByStep::dayNumber(1, 1, -10000);
    const std::int32_t last = stepByStep::dayNumber(12, 31, 10000);
    for (std::int32_t n = first; n <= last; ++n) {
        const Date fast(n);
        const std::optional<Date> read = Date::fromString(fast.toString());
        mismatches.check(
            fast.month == walked.month && fast.day == walked.day && fast.year == walked.year &&
                Date(static_cast<Date::Month>(walked.month), walked.day, walked.year).getDayNumber() == n &&
                read && read->getDayNumber() == n,
            [&] {
                return ::testing::Message() << "day number " << n << ": " << fast.toString() << ", walked "
                                            << walked.year << '-' << walked.month << '-' << walked.day;
            });
        // The next day.
        const bool reform = walked.year == 1582 && walked.month == 10 && walked.day == 4;
        if (reform) {
            walked.day = 15;
        } else if (++walked.day > stepByStep::walkedMonthLength(walked.month, walked.year)) {
            walked.day = 1;
            if (++walked.month > 12) {
                walked.month = 1;
                ++walked.year;
            }
        }
    }
    // The astronomers' count: Julian Day 0 is 1 January 4713 BC, year -4712.
    static_assert(Date::fromJulianDayNumber(0).year == -4712 && Date::fromJulianDayNumber(0).month == 1 &&
                  Date::fromJulianDayNumber(0).day == 1);
    static_assert(Date(1, 1, 1).julianDayNumber() == 1721424 && Date(12, 31, 0).getDayNumber() == 0);
    static_assert(Date(1, 1, 0).getDayNumber() == -365 && Date(12, 31, 0).dayOfYear() == 366);
    EXPECT_EQ(Date::fromJulianDayNumber(0).toString(), "-04712-01-01");
    EXPECT_EQ(Date(std::numeric_limits<std::int32_t>::min()).toString(), "-5879489-03-16");
}

TEST(DateModel, EveryMonthDayYearTripleGivesTheModelsDayNumber) {
    // Months 0 to 13 and days 0 to 40: impossible dates and the days dropped
    // in October 1582 have defined day numbers too.
    Mismatches mismatches;
    for (std::int32_t y = 1; y <= 9999; ++y) {
        for (int m = 0; m <= 13; ++m) {
            for (std::int32_t d = 0; d <= 40; ++d) {
                const std::int32_t fast = Date(static_cast<Date::Month>(m), d, y).getDayNumber();
                const std::int32_t model = stepByStep::dayNumber(m, d, y);
                mismatches.check(fast == model, [&] {
                    return testing::Message()
                           << m << '/' << d << '/' << y << ": " << fast << ", model " << model;
                });
            }
        }
    }
}

// Both sides of every bound in the conversions: the year from which the
// Gregorian rule counts, the reform's shift, and years and days at the
// powers of two where narrower arithmetic would first fail.
TEST(DateModel, BothSidesOfEveryBoundGiveTheModelsResults) {
    Mismatches mismatches;
    std::vector<std::int32_t> years{1, 2, 1499, 1500, 1582, 1583, 1584, 1600, 1699, 1700, 1701};
    std::vector<std::int32_t> days{-1000000, -366, -89, -88, -87, -1, 0, 1, 28, 29, 31, 32, 400, 1000000};
    for (const int power : {14, 15, 20, 21, 22, 23, 24, 30}) {
        for (std::int32_t delta = -2; delta <= 2; ++delta) {
            years.push_back((1 << power) + delta);
            days.push_back((1 << power) + delta);
        }
    }
    for (const std::int32_t y : years) {
        for (int m = 0; m <= 13; ++m) {
            for (const std::int32_t d : days) {
                const std::int32_t fast = Date(static_cast<Date::Month>(m), d, y).getDayNumber();
                const std::int32_t model = stepByStep::dayNumber(m, d, y);
                mismatches.check(fast == model, [&] {
                    return testing::Message()
                           << m << '/' << d << '/' << y << ": " << fast << ", model " << model;
                });
                expectSameFields(mismatches, model);
            }
        }
    }
    // Found by the fuzzer in an earlier form of the conversions, with faults
    // no sweep saw: a year bound raised too far, and the reform's shift
    // taken one day late.
    EXPECT_EQ(Date(3, 1, 3000000).getDayNumber(), 1095727197);
    EXPECT_EQ(Date(1, -88, 1583).getDayNumber(), 577737);
}

TEST(DateModel, ExtremeTriplesGiveTheModelsDayNumber) {
    Mismatches mismatches;
    const std::vector<std::int32_t> values{
        std::numeric_limits<std::int32_t>::min(), -5879611, -1, 0, 1, 5879610, 5879611,
        std::numeric_limits<std::int32_t>::max()};
    for (int m = -128; m <= 127; ++m) {
        for (const std::int32_t d : values) {
            for (const std::int32_t y : values) {
                const std::int32_t fast = Date(static_cast<Date::Month>(m), d, y).getDayNumber();
                const std::int32_t model = stepByStep::dayNumber(m, d, y);
                mismatches.check(fast == model, [&] {
                    return testing::Message()
                           << m << '/' << d << '/' << y << ": " << fast << ", model " << model;
                });
            }
        }
    }
}

}  // namespace
}  // namespace kronvar
