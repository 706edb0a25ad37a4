// SPDX-License-Identifier: MIT
// The steps of Date's conversions, for kronvar/date.h: not part of the
// interface, and free to change.
//
// Every conversion goes through one count: the days from 1 March of year 0
// by the Julian rule (365 days a year, a leap day every fourth year), the
// Julian count. Years start on 1 March, so that the leap day ends the year,
// and months run from March (3) to February (14), as in Neri and Schneider,
// "Euclidean affine functions and their application to calendar
// algorithms" (2022). A Julian date's day number is its count less the
// count of day number 0, 31 December of year 0; a proleptic Gregorian
// date's is its count less the century leap days the Gregorian rule leaves
// out, less 303, since that calendar's 1 January of year 1 is day number 3.
// Date's own calendar takes the Julian day up to the reform's last Julian
// day and the Gregorian one after it, choosing between them by a select,
// never a branch: which calendar a date is in is a choice no branch
// predictor learns.
//
// From the fields, one way in 64 bits, exact for every value. To the
// fields, one way in 32 bits, which every year from -1470000 to 1469700
// takes as it is and every other first moves by whole 400-year cycles.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kronvar::detail {

using Month = std::int8_t;    // [1:12]; 0 and 13 tolerated by the conversions
using Weekday = std::int8_t;  // [1:7]: 1 Monday to 7 Sunday

// The year, month and day of a calendar.
struct Fields {
    std::int32_t year;
    std::int32_t month;  // [1:12]
    std::int32_t day;    // [1:31]
};

inline constexpr std::int32_t julianCountOfDayZero = 305;     // 31 December of year 0
inline constexpr std::int32_t gregorianCountOfDayZero = 303;  // Gregorian 29 December of year 0
inline constexpr std::int32_t daysInFourYears = 4 * 365 + 1;
inline constexpr std::int32_t daysInFourCenturies = 400 * 365 + 100 - 4 + 1;

// Days of each month of a common year, by month number; entry 0 is 0.
inline constexpr std::array<std::int32_t, 13> monthLengthTable{0,  31, 28, 31, 30, 31, 30,
                                                               31, 31, 30, 31, 30, 31};

// The leap rules: every fourth year, and in the Gregorian rule not the
// centuries but every fourth (1600 and 2000 are, 1900 is not).
constexpr bool isLeapYear(std::int64_t y, bool gregorianRule) noexcept {
    return (y % 4 == 0) & (!gregorianRule | (y % 100 != 0) | (y % 400 == 0));
}
// The days of month `m` [1:12] of a year that is or is not a leap year.
constexpr std::int32_t monthLength(std::int32_t m, bool leap) noexcept {
    return monthLengthTable[static_cast<std::size_t>(m)] + (m == 2 && leap ? 1 : 0);
}

// Wraps a wide intermediate into 32 bits (modulo 2^32, as C++20 defines).
constexpr std::int32_t narrow(std::int64_t v) noexcept { return static_cast<std::int32_t>(v); }
constexpr bool fitsDayNumber(std::int64_t n) noexcept {
    return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
}

// The floored quotient and remainder of `a` by a positive constant, for
// |a| < 2^42: a power of two is an arithmetic shift; any other divisor one
// unsigned division by a constant of `a` moved up by a multiple of it.
template <std::int64_t divisor>
constexpr std::int64_t floorDiv(std::int64_t a) noexcept {
    static_assert(divisor > 0);
    if constexpr ((divisor & (divisor - 1)) == 0) {
        return a >> std::countr_zero(static_cast<std::uint64_t>(divisor));  // floors, as C++20 defines
    } else {
        constexpr std::int64_t lift = (std::int64_t{1} << 42) / divisor + 1;  // lift * divisor > 2^42
        return static_cast<std::int64_t>(static_cast<std::uint64_t>(a + lift * divisor) /
                                         static_cast<std::uint64_t>(divisor)) -
               lift;
    }
}
template <std::int64_t divisor>
constexpr std::int64_t floorMod(std::int64_t a) noexcept {  // [0, divisor)
    return a - divisor * floorDiv<divisor>(a);
}

// `a` if `condition`, else `b`, without a branch: the condition is one no
// branch predictor learns.
template <typename T>
constexpr T select(bool condition, T a, T b) noexcept {
#ifdef __has_builtin
#if __has_builtin(__builtin_unpredictable)
    if (!std::is_constant_evaluated()) return __builtin_unpredictable(condition) ? a : b;
#endif
#endif
    return static_cast<T>(b + (a - b) * static_cast<T>(condition));
}

// Months. The days from 1 March to the 1st of month M [3:14] of the year
// from 1 March: months of 30.6 days, five (March to July, August to
// December) in 153 days.
template <typename U>
constexpr U daysBeforeMonth(U M) noexcept {  // [0:337]
    return (979 * M - 2919) / 32;
}
// The month M [3:14] of day `r` [0:365] of the year from 1 March, and the
// day of that month less one [0:30]: (2141 r + 197913) / 2^16 is
// (5 r + 461) / 153, and its remainder, divided by 2141, the day.
template <typename U>
constexpr U monthOfDay(U r) noexcept {
    return (2141 * r + 197913) >> 16;
}
template <typename U>
constexpr U daysIntoMonth(U r) noexcept {
    return ((2141 * r + 197913) & 0xFFFF) / 2141;
}
static_assert(
    [] {
        for (std::uint32_t M = 3; M <= 14; ++M)
            if (daysBeforeMonth(M) != (153 * (M - 3) + 2) / 5) return false;
        for (std::uint32_t r = 0; r <= 365; ++r) {
            const std::uint32_t M = monthOfDay(r);
            if (M != (5 * r + 461) / 153 || daysIntoMonth(r) != r - daysBeforeMonth(M)) return false;
        }
        return true;
    }(),
    "the month and day of each day of a year from 1 March");

// The lift: whole 400-year cycles added to a year or a day count, so that
// every division is an unsigned one by a constant. `yearLift` years are
// `julianLift` days by the Julian rule and `gregorianLift` by the
// Gregorian one.
inline constexpr std::int64_t liftCycles = std::int64_t{1} << 22;
inline constexpr std::int64_t yearLift = 400 * liftCycles;  // [2^30:2^31)
inline constexpr std::int64_t julianLift = 100 * daysInFourYears * liftCycles;
inline constexpr std::int64_t gregorianLift = daysInFourCenturies * liftCycles;
// No year beyond +-2^23 has a 32-bit day number in any calendar here: 2^23
// years are more than 3 * 10^9 days.
inline constexpr std::int64_t yearBound = std::int64_t{1} << 23;

// From the fields. The Julian count of 1 March of year `Y` [-2^32:2^32]:
// an arithmetic shift floors. |result| < 2^41.
constexpr std::int64_t julianYearDays(std::int64_t Y) noexcept { return daysInFourYears * Y >> 2; }
// The leap days the Gregorian rule leaves out of the Julian count up to
// 1 March of year `Y` [0:2^32): one a century, but every fourth. Y / 100
// and Y / 400 come from one product: 2^37 / 100 rounded up exceeds it by
// 28 / 100, which times Y < 2^32 adds less than 1/100 to Y / 100 and so
// never reaches the next whole number.
inline constexpr std::uint64_t centuryReciprocal = (std::uint64_t{1} << 37) / 100 + 1;
constexpr std::int64_t leftOutLeapDays(std::uint32_t Y) noexcept {
    const std::uint64_t scaled = Y * centuryReciprocal;                 // Y / 100 * 2^37
    return static_cast<std::int64_t>((scaled >> 37) - (scaled >> 39));  // centuries less every fourth
}
// Where each value of the month field starts, read as 0 to 255 (so -1 is
// 255; below 1 is January, above 13 the January after): daysBeforeMonth of
// its month, and whether it lies in the year from 1 March before (January
// and February do).
struct MonthStart {
    std::uint16_t days;   // [0:337]
    std::uint16_t early;  // [0:1]
};
inline constexpr std::array<MonthStart, 256> monthStarts = [] {
    std::array<MonthStart, 256> starts{};
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::int32_t m = std::clamp<std::int32_t>(static_cast<Month>(i), 1, 13);
        const std::uint32_t early = m <= 2;
        starts[i] = {static_cast<std::uint16_t>(daysBeforeMonth(static_cast<std::uint32_t>(m) + 12 * early)),
                     static_cast<std::uint16_t>(early)};
    }
    return starts;
}();
// The Julian count of year `y`, month `m` (as monthStarts reads it) and
// day `d`, for |y| <= 2^32 and any 32-bit d: that of 1 March of its year
// from 1 March, and the days from there.
struct MarchCount {
    std::int64_t years;      // |years| < 2^42
    std::int64_t days;       // [-2^31 - 1:2^31 + 336]
    std::int64_t marchYear;  // y or y - 1
    constexpr std::int64_t count() const noexcept { return years + days; }
};
constexpr MarchCount marchCount(std::int64_t y, Month m, std::int64_t d) noexcept {
    const MonthStart& start = monthStarts[static_cast<std::uint8_t>(m)];
    const std::int64_t Y = y - start.early;
    return {julianYearDays(Y), start.days + d - 1, Y};
}
// The day number of a count read in the proleptic Julian or, for march
// years [0:2^32), the proleptic Gregorian calendar.
constexpr std::int64_t julianDayOfCount(const MarchCount& c) noexcept {
    return c.count() - julianCountOfDayZero;
}
constexpr std::int64_t gregorianDayOfCount(const MarchCount& c) noexcept {
    return c.count() - leftOutLeapDays(static_cast<std::uint32_t>(c.marchYear)) - gregorianCountOfDayZero;
}
// Day number of month `m` [1:12], day `d` of year `y`, |y| < yearBound, in
// the proleptic Julian or Gregorian calendar: for the Gregorian one the
// year lifted into the span its count takes, which lifts the day by
// gregorianLift.
constexpr std::int64_t julianDay(std::int64_t y, Month m, std::int64_t d) noexcept {
    return julianDayOfCount(marchCount(y, m, d));
}
constexpr std::int64_t gregorianDay(std::int64_t y, Month m, std::int64_t d) noexcept {
    return gregorianDayOfCount(marchCount(y + yearLift, m, d)) - gregorianLift;
}

// To the fields. The leap days left out of the whole centuries of a
// Gregorian count `g` (from Gregorian 1 March of year 0), [0:2^30) in 32
// bits, [0:2^42] in 64: centuries of 36524 days but the first of every
// four, of 36525. Put back, they make `g` the Julian count of the same
// fields; a count lifted by gregorianLift comes out lifted by julianLift.
template <typename U>
constexpr U leftOutCenturyDays(U g) noexcept {
    const U centuries = (4 * g + 3) / daysInFourCenturies;  // < 2^30
    return centuries - (centuries >> 2);
}
constexpr std::uint64_t julianCountOfGregorianCount(std::uint64_t g) noexcept {
    return g + leftOutCenturyDays(g);
}
// The year, month and day of a Julian count lifted by `lift` years (and by
// lift / 4 * daysInFourYears days): [0:2^30) in 32 bits, [0:2^42] in 64.
template <typename U>
constexpr Fields fieldsOfLiftedCount(U count, U lift) noexcept {
    const U marchYear = (4 * count + 3) / U{daysInFourYears};  // < 2^31
    const U r = count - daysInFourYears * marchYear / 4;       // [0:365] from its 1 March
    const U M = monthOfDay(r);                                 // [3:14]
    const U early = (M + 3) >> 4;                              // 1 for January and February
    return {static_cast<std::int32_t>(static_cast<std::uint32_t>(marchYear + early - lift)),
            static_cast<std::int32_t>(M - 12 * early), static_cast<std::int32_t>(daysIntoMonth(r) + 1)};
}
// The lifted Julian count of day number `n` [-2^32:2^32] in the proleptic
// Julian calendar, and the proleptic fields of day number `n`, also of the
// days just beyond 32 bits that an ISO week's Thursday may be.
constexpr std::uint64_t julianLiftedCount(std::int64_t n) noexcept {
    return static_cast<std::uint64_t>(n + julianCountOfDayZero + julianLift);
}
constexpr Fields julianFields(std::int64_t n) noexcept {
    return fieldsOfLiftedCount(julianLiftedCount(n), std::uint64_t{yearLift});
}
constexpr Fields gregorianFields(std::int64_t n) noexcept {
    return fieldsOfLiftedCount(
        julianCountOfGregorianCount(static_cast<std::uint64_t>(n + gregorianCountOfDayZero + gregorianLift)),
        std::uint64_t{yearLift});
}

// The Pope's reform: Gregorian 15 October 1582 is the first Gregorian day,
// the day after Julian 4 October. Every fact of October 1582 follows.
inline constexpr Fields popeFirstGregorianDay{1582, 10, 15};
inline constexpr std::int32_t reformYear = popeFirstGregorianDay.year;
inline constexpr Month reformMonth = static_cast<Month>(popeFirstGregorianDay.month);
inline constexpr std::int32_t lastJulianDay = narrow(  // 4 October 1582
    gregorianDay(popeFirstGregorianDay.year, reformMonth, popeFirstGregorianDay.day) - 1);
inline constexpr std::int32_t droppedDays = narrow(  // 5 to 14 October 1582
    julianDay(popeFirstGregorianDay.year, reformMonth, popeFirstGregorianDay.day) - lastJulianDay - 1);
inline constexpr std::int32_t firstDroppedDay = julianFields(lastJulianDay).day + 1;  // 5
static_assert(lastJulianDay == 577737 && droppedDays == 10 && firstDroppedDay == 5);
constexpr bool isReformMonth(std::int32_t m, std::int32_t y) noexcept {
    return m == reformMonth && y == reformYear;
}
constexpr bool isDroppedDay(std::int32_t m, std::int32_t d, std::int32_t y) noexcept {
    return isReformMonth(m, y) && d >= firstDroppedDay && d < firstDroppedDay + droppedDays;
}

// ISO weeks, through the proleptic Gregorian calendar. The Thursday of the
// Monday-to-Sunday week of day number n.
constexpr std::int64_t thursdayOfWeek(std::int64_t n) noexcept {
    return n - floorMod<7>(n + 4) + 3;  // n + 4 is 0 mod 7 on a Monday
}
// The Monday that begins ISO week-year `y`, |y| < yearBound: that of the
// week of 4 January.
constexpr std::int64_t isoYearStart(std::int64_t y) noexcept {
    return thursdayOfWeek(gregorianDay(y, 1, 4)) - 3;
}

// Date's own calendar, from the fields: the day number of any fields, in
// 64 bits and not wrapped, for years [-2^32:2^32]: the years before `y` as
// the rule of their time counts them, the months before `m`, and `d`, then
// the reform's ten days out of every count past its last Julian day. So
// Date(1, 1000000, 1000) is day 1364874, a Julian count with the ten days
// taken out, and months of years up to 1582 count Julian leap days. A
// count's Gregorian day number with the ten dropped days still in lies
// `level` above its Julian one, less the left-out leap days; these are 12
// from 1500 to 1599, where the two agree. So a year before the reform's is
// read as the reform's year, and its count is the Julian one, without a
// choice between the calendars.
inline constexpr std::int64_t level = julianCountOfDayZero - gregorianCountOfDayZero + droppedDays;  // 12
static_assert(leftOutLeapDays(reformYear) == level);
// The left-out leap days of march year `Y` [-2^32:2^32], each year before
// the reform's read as the reform's, without a branch: where a choice can
// be marked unpredictable, the choice of the count, else the larger year.
constexpr std::int64_t leftOutSinceReform(std::int64_t Y) noexcept {
#ifdef __has_builtin
#if __has_builtin(__builtin_unpredictable)
    if (!std::is_constant_evaluated())
        return select(Y > reformYear, leftOutLeapDays(static_cast<std::uint32_t>(Y)), level);
#endif
#endif
    return leftOutLeapDays(static_cast<std::uint32_t>(std::max<std::int64_t>(Y, reformYear)));
}
constexpr std::int64_t dayCount(Month m, std::int64_t d, std::int64_t y) noexcept {
    const MarchCount c = marchCount(y, m, d);
    const std::int64_t leftOut = leftOutSinceReform(c.marchYear);
    const std::int64_t count = c.years + (c.days - julianCountOfDayZero + level) - leftOut;
    return count - droppedDays * std::int64_t{count > lastJulianDay};
}
// Day number of 1 January of `y` [-2^32:2^32], unwrapped.
constexpr std::int64_t firstOfYear(std::int64_t y) noexcept { return dayCount(1, 1, y); }

// Date's own calendar, to the fields, in 32 bits: past the reform the
// Gregorian count of `n` with its centuries' left-out leap days put back,
// and up to it the Julian count, chosen by a select; both lifted by
// shortDayLiftCycles 400-year cycles, so that day numbers [-536906778:
// 536802278) have counts whose quarter days fit 32 bits. Every other day
// number is first moved into that span by whole 400-year cycles, in which
// each calendar repeats: those above it are Gregorian days, those below it
// Julian ones, and one or two moves of farMoveCycles cycles take each in.
inline constexpr std::uint32_t shortDayLiftCycles = 3675;
inline constexpr std::uint32_t shortDayLift =
    gregorianCountOfDayZero + daysInFourCenturies * shortDayLiftCycles;  // of the Gregorian count
inline constexpr std::uint32_t shortDayBound = (1u << 30) - (1u << 15);  // of the lifted Gregorian count
static_assert(shortDayBound - 1 + leftOutCenturyDays(shortDayBound - 1) < (1u << 30),
              "the quarter days of the highest lifted count fit 32 bits");
inline constexpr std::uint32_t farMoveCycles = shortDayBound / (daysInFourCenturies + 3);  // 7349
inline constexpr std::int64_t farMoveDown = std::int64_t{daysInFourCenturies} * farMoveCycles;
inline constexpr std::int64_t farMoveUp = std::int64_t{100} * daysInFourYears * farMoveCycles;
static_assert(farMoveUp < shortDayBound &&
                  std::int64_t{std::numeric_limits<std::int32_t>::max()} + shortDayLift - 2 * farMoveDown <
                      shortDayBound &&
                  std::int64_t{std::numeric_limits<std::int32_t>::min()} + shortDayLift + 2 * farMoveUp >= 0,
              "one move lands inside the span or stays beyond it, and a second lands every day number");
constexpr Fields fieldsOfDayNumber(std::int32_t n) noexcept {
    // The lifted Gregorian count, and the years its fields are lifted by.
    std::uint32_t gregorian = static_cast<std::uint32_t>(n) + shortDayLift;  // [0:shortDayBound) once moved
    std::uint32_t lift = 400 * shortDayLiftCycles;
    if (gregorian >= shortDayBound) [[unlikely]] {
        // Down from above the span, up from below it, and the lift by 400
        // years a cycle the other way; a second time if still beyond.
        const std::uint32_t below = 0u - std::uint32_t{n < 0};  // all bits below the span, none above
        const std::uint32_t days = (below & static_cast<std::uint32_t>(farMoveUp + farMoveDown)) -
                                   static_cast<std::uint32_t>(farMoveDown);
        const std::uint32_t years = (below & (800 * farMoveCycles)) - 400 * farMoveCycles;
        gregorian += days;
        lift += years;
        const std::uint32_t beyond = 0u - std::uint32_t{gregorian >= shortDayBound};
        gregorian += beyond & days;
        lift += beyond & years;
    }
    const std::uint32_t julianShift = julianCountOfDayZero - gregorianCountOfDayZero + 3 * shortDayLiftCycles;
    const std::uint32_t count =
        gregorian + select(n > lastJulianDay, leftOutCenturyDays(gregorian), julianShift);
    return fieldsOfLiftedCount(count, lift);
}

}  // namespace kronvar::detail
