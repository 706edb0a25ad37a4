// SPDX-License-Identifier: MIT
// The calendar conversions written out step by step, the slow way: the model
// that the fast conversions of Date must match result for result.
#pragma once

#include <cstdint>

namespace kronvar::stepByStep {

struct Fields {
    int month;
    std::int32_t day;
    std::int32_t year;
};

inline bool isLeapYear(std::int64_t y) { return y % 4 == 0 && (y < 1582 || y % 100 != 0 || y % 400 == 0); }

// Month lengths as the conversions walk them: October 1582 with all 31
// days, and 0 for month numbers without a month.
inline std::int64_t walkedMonthLength(std::int64_t m, std::int64_t y) {
    constexpr int lengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 0 || m > 12) return 0;
    return lengths[m] + (m == 2 && isLeapYear(y) ? 1 : 0);
}

// Division rounded down, as the calendar counts years before year 1.
inline std::int64_t floorDiv(std::int64_t a, std::int64_t d) { return a / d - (a % d < 0 ? 1 : 0); }

inline std::int32_t dayNumber(int month, std::int32_t day, std::int32_t year) {
    const std::int64_t a = std::int64_t{year} - 1;
    std::int64_t count = 365 * a + floorDiv(a, 4);
    if (a > 1582) count = count - a / 100 + a / 400 + 12;
    for (int i = 1; i < month; ++i) count += walkedMonthLength(i, year);
    count += day;
    if (count > 577737) count -= 10;
    return static_cast<std::int32_t>(count);
}

// Slow for large day numbers: the year estimate is corrected one year at a
// time, about once per 1,500 years. Below day number 1, the proleptic Julian
// calendar: its four-year blocks of 1461 days repeat, so the day is taken up
// into years 1 to 4 by whole blocks, read there, and its year taken back
// down by as many times four.
inline Fields fields(std::int32_t n) {
    if (n < 1) {
        const std::int64_t blocks = floorDiv(std::int64_t{n} - 1, 1461);  // [-1470049:-1]
        Fields f = fields(static_cast<std::int32_t>(n - 1461 * blocks));  // [1:1461]
        f.year = static_cast<std::int32_t>(f.year + 4 * blocks);
        return f;
    }
    const std::int64_t b = n > 577737 ? std::int64_t{n} + 10 : n;
    std::int64_t y = b / 365;
    std::int64_t r = b % 365;
    if (y >= 1700) {
        r = r - y / 4 + y / 100 - y / 400 - 12;
    } else {
        r = r - y / 4;
    }
    while (r <= 0) {
        r += 365 + (isLeapYear(y) ? 1 : 0);
        --y;
    }
    const std::int64_t year = y + 1;
    int month = 1;
    while (month < 12 && r > walkedMonthLength(month, year)) {
        r -= walkedMonthLength(month, year);
        ++month;
    }
    return {month, static_cast<std::int32_t>(r), static_cast<std::int32_t>(year)};
}

}  // namespace kronvar::stepByStep
