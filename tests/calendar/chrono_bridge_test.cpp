// SPDX-License-Identifier: MIT
// Date beside std::chrono and the Julian Day Number: the same day on the
// time line, whatever the calendar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

#include "kronvar/date.h"

namespace kronvar {
namespace {

using namespace std::chrono;

// The anchors, at compile time too.
static_assert(Date(sys_days{}).getDayNumber() == 719165);
static_assert(Date(10, 15, 1582).toSysDays() == sys_days{1582y / October / 15});
static_assert(Date(10, 4, 1582).toSysDays() == sys_days{1582y / October / 15} - days{1});
static_assert(Date(1, 1, 1).julianDayNumber() == 1721424);
static_assert(Date(10, 15, 1582).julianDayNumber() == 2299161);
static_assert(Date(1, 1, 1970).julianDayNumber() == 2440588);
static_assert(Date::fromJulianDayNumber(2299161).day == 15);

// The Julian Day Number of a Julian calendar date by the calendar's own
// rule, counted from 1 March of year -4800 (written independently of
// Date's conversions).
std::int64_t julianCalendarDayNumber(std::int64_t year, std::int64_t month, std::int64_t day) {
    const std::int64_t a = (14 - month) / 12;  // 1 for January and February
    const std::int64_t y = year + 4800 - a, m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - 32083;
}

TEST(ChronoBridge, EveryDayOfYearsOneTo9999IsTheSameDayOnBothSides) {
    const std::int32_t last = Date(12, 31, 9999).getDayNumber();
    long mismatches = 0;
    for (std::int32_t n = 1; n <= last; ++n) {
        const Date date(n);
        const sys_days day = date.toSysDays();
        bool same = Date(day) == date && Date(day).day == date.day && Date(day).month == date.month;
        if (n > Date::lastJulianDay) {  // Gregorian: <chrono>'s own calendar
            const year_month_day civil{day};
            same = same && civil == year_month_day{year{date.year}, month{static_cast<unsigned>(date.month)},
                                                   std::chrono::day{static_cast<unsigned>(date.day)}};
        } else {  // Julian: the calendar's own rule, and sys_days through the JDN of 1 January 1970
            const std::int64_t jdn = julianCalendarDayNumber(date.year, date.month, date.day);
            same = same && jdn == date.julianDayNumber() && day.time_since_epoch().count() == jdn - 2440588;
        }
        same = same && Date::fromJulianDayNumber(date.julianDayNumber()).getDayNumber() == n;
        if (!same && ++mismatches <= 5) {
            ADD_FAILURE() << "day number " << n << ": " << int{date.month} << '/' << date.day << '/'
                          << date.year;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(ChronoBridge, ExtremesAreDefinedAndWrapAt32Bits) {
    constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min(),
                           hi = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(Date(hi).toSysDays().time_since_epoch().count(), std::int64_t{hi} - 719165);
    EXPECT_EQ(Date(lo).toSysDays().time_since_epoch().count(), std::int64_t{lo} - 719165);
    // A count beyond 32-bit day numbers wraps, like the day arithmetic.
    EXPECT_EQ(Date(sys_days{days{std::int64_t{hi} - 719165 + 1}}).getDayNumber(), lo);
    EXPECT_EQ(Date(sys_days{days{std::numeric_limits<days::rep>::max()}}).getDayNumber(),
              static_cast<std::int32_t>(static_cast<std::uint32_t>(std::numeric_limits<days::rep>::max()) +
                                        719165u));
    EXPECT_EQ(Date(sys_days{days{std::numeric_limits<days::rep>::min()}}).getDayNumber(), 719165);
    EXPECT_EQ(Date(hi - 1721423).julianDayNumber(), hi);
    EXPECT_EQ(Date(hi - 1721423 + 1).julianDayNumber(), lo) << "the Julian Day Number wraps past 2^31 - 1";
    EXPECT_EQ(Date(hi).julianDayNumber64(), std::int64_t{hi} + 1721423) << "and its 64-bit form does not";
    EXPECT_EQ(Date(lo).julianDayNumber64(), std::int64_t{lo} + 1721423);
    EXPECT_EQ(Date::fromJulianDayNumber(lo).getDayNumber(),
              static_cast<std::int32_t>(static_cast<std::uint32_t>(lo) - 1721423u));
    EXPECT_EQ(Date(hi - 1721423).year, 5874898);
}

}  // namespace
}  // namespace kronvar
