// SPDX-License-Identifier: MIT
// The two computus of Easter, for kronvar/date.h: not part of the
// interface, and free to change. Both are floored, so defined for every
// year, and constexpr, so that Easter is a constant where its year is.
#pragma once

#include <cstdint>

#include "kronvar/detail/calendar.h"

namespace kronvar::detail {

// Easter Sunday as a month and day of the calendar whose rule gave it.
struct EasterDay {
    Month month;       // [3:4]
    std::int32_t day;  // [1:31]
};

// The Julian computus (Meeus): the paschal full moon d days after 21 March,
// and the Sunday after it.
constexpr EasterDay julianComputus(std::int64_t y) noexcept {
    const std::int64_t d = floorMod<30>(19 * floorMod<19>(y) + 15);                        // [0:29]
    const std::int64_t e = floorMod<7>(2 * floorMod<4>(y) + 4 * floorMod<7>(y) - d + 34);  // [0:6]
    const std::int64_t f = d + e + 114;                                                    // [114:149]
    return {static_cast<Month>(f / 31), static_cast<std::int32_t>(f % 31 + 1)};
}

// The Gregorian computus, floored, so that the century's correction k is
// right before 1700 too (from the year 300 on, under a reform of one's own).
constexpr EasterDay gregorianComputus(std::int64_t y) noexcept {
    const std::int64_t s = floorDiv<100>(y);  // century
    const std::int64_t g = floorMod<19>(y);   // golden number - 1
    const std::int64_t k = floorDiv<25>(s - 17);
    std::int64_t i = floorMod<30>(s - floorDiv<4>(s) - floorDiv<3>(s - k) + 19 * g + 15);  // [0:29]
    // i / 28 is nonzero only for i of 28 or 29, where i + 1 is not zero.
    const std::int64_t h = i / 28;
    i -= h * (1 - h * (29 / (i + 1)) * ((21 - g) / 11));                                  // [0:28]
    const std::int64_t j = floorMod<7>(y + floorDiv<4>(y) + i + 2 - s + floorDiv<4>(s));  // [0:6]
    const std::int64_t l = i - j;                                                         // [-6:28]
    const std::int64_t m = 3 + (l + 40) / 44;                                             // [3:4]
    return {static_cast<Month>(m), static_cast<std::int32_t>(l + 28 - 31 * (m / 4))};
}

}  // namespace kronvar::detail
