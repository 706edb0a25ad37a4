// SPDX-License-Identifier: MIT
// ISO 8601 week dates against <chrono>, which is proleptic Gregorian, as
// ISO 8601 is, for every day of years 1 to 9999.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include "kronvar/date.h"

namespace kronvar {
namespace {

using namespace std::chrono;

struct IsoWeek {
    std::int32_t year, week;
    bool operator==(const IsoWeek&) const = default;
};

// From <chrono>: the ISO week-year is the Gregorian year of the Thursday of
// the day's Monday-to-Sunday week, and the week counts from its 1 January.
IsoWeek isoWeekFromChrono(sys_days day) {
    const sys_days thursday = day - days{weekday{day}.iso_encoding() - 1} + days{3};
    const year y = year_month_day{thursday}.year();
    return {static_cast<int>(y),
            static_cast<std::int32_t>((thursday - sys_days{y / January / 1}).count() / 7 + 1)};
}

TEST(IsoWeek, EveryDayOfYearsOneTo9999AgreesWithChrono) {
    int mismatches = 0;
    for (Date d(1, 1, 1); d.year <= 9999; ++d) {
        const IsoWeek expected = isoWeekFromChrono(d.toSysDays());
        const IsoWeek actual{d.isoWeekYear(), d.isoWeek()};
        if (actual != expected && ++mismatches <= 5) {
            ADD_FAILURE() << d.month << '/' << d.day << '/' << d.year << ": " << actual.year << "-W"
                          << actual.week << ", <chrono> " << expected.year << "-W" << expected.week;
        }
    }
    EXPECT_EQ(mismatches, 0);
    for (std::int32_t y = 1; y <= 9999; ++y) {
        // The last week of a year is the one that holds its 28 December.
        ASSERT_EQ(Date::isoWeeksInYear(y), isoWeekFromChrono(sys_days{year{y} / December / 28}).week) << y;
    }
}

TEST(IsoWeek, HandCheckedDates) {
    struct Row {
        Date date;
        IsoWeek expected;
    };
    const Row rows[] =
        {
            {Date(1, 1, 2021), {2020, 53}},   {Date(12, 29, 2025), {2026, 1}},
            {Date(12, 31, 2026), {2026, 53}}, {Date(1, 1, 1583), {1582, 52}},
            {Date(12, 25, 1581), {1582, 1}},  // Julian: Gregorian 4 January 1582
            {Date(10, 4, 1582), {1582, 41}},  {Date(10, 15, 1582), {1582, 41}},  // the reform's two sides
            {Date(10, 26, 1966), {1966, 43}},
        };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.date.toString());
        EXPECT_EQ((IsoWeek{r.date.isoWeekYear(), r.date.isoWeek()}), r.expected);
    }
    EXPECT_EQ(Date(1, 1, 2021).weekOfYear(), 1) << "weekOfYear keeps its own rule";
    EXPECT_EQ(Date::isoWeeksInYear(2020), 53);
    EXPECT_EQ(Date::isoWeeksInYear(2021), 52);
    EXPECT_EQ(Date::isoWeeksInYear(2026), 53);
    EXPECT_EQ(Date::isoWeeksInYear(1582), 52);
    // The extremes of the year's 32 bits, where a year not widened would
    // overflow (the sanitizers would stop there). 400 years repeat the
    // Gregorian weeks, 2147483647 is 2147483247 + 400 and -2147483648 is
    // -2147483248 - 400.
    EXPECT_EQ(Date::isoWeeksInYear(2147483647), Date::isoWeeksInYear(2147483247));
    EXPECT_EQ(Date::isoWeeksInYear(-2147483647 - 1), Date::isoWeeksInYear(-2147483248));
    for (const std::int32_t y : {2147483647, -2147483647 - 1}) {
        EXPECT_GE(Date::isoWeeksInYear(y), 52);
        EXPECT_LE(Date::isoWeeksInYear(y), 53);
    }
}

TEST(IsoWeek, ExtremesAreDefinedAndBounded) {
    for (const std::int32_t n :
         {std::numeric_limits<std::int32_t>::min(), -1, 0, 1, std::numeric_limits<std::int32_t>::max()}) {
        SCOPED_TRACE(n);
        const Date d(n);
        EXPECT_GE(d.isoWeek(), 1);
        EXPECT_LE(d.isoWeek(), Date::isoWeeksInYear(d.isoWeekYear()));
    }
    for (const std::int32_t y :
         {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()}) {
        const std::int32_t weeks = Date::isoWeeksInYear(y);
        EXPECT_TRUE(weeks == 52 || weeks == 53) << y;
    }
}

}  // namespace
}  // namespace kronvar
