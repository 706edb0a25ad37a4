// SPDX-License-Identifier: MIT
// The fast conversions of Date against the step-by-step model, over every
// day of years 1 to 9999 and far beyond.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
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
}

TEST(DateModel, DayNumbersBelowOneGiveTheModelsFields) {
    Mismatches mismatches;
    constexpr std::int32_t bottom = std::numeric_limits<std::int32_t>::min();
    for (std::int32_t n = 0; n > -3000; --n) expectSameFields(mismatches, n);
    for (std::int64_t n = bottom; n < 0; n += 1000003)
        expectSameFields(mismatches, static_cast<std::int32_t>(n));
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
