// SPDX-License-Identifier: MIT
// Dates as text, for kronvar/date.h and kronvar/date_fmt.h: the English
// names, and which conversions a format spec may hold. Not part of the
// interface, and free to change.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kronvar::detail {

inline constexpr std::array<std::string_view, 12> monthNames{"January",   "February", "March",    "April",
                                                             "May",       "June",     "July",     "August",
                                                             "September", "October",  "November", "December"};
// By dayOfWeek() - 1.
inline constexpr std::array<std::string_view, 7> weekdayNames{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                              "Friday", "Saturday", "Sunday"};

// The conversion whose specifier follows a '%' at spec[i]: its letter, an
// E or O modifier dropped where <chrono> takes one for a date, and the
// length of the specifier; letter 0 for one not known, and at the end.
struct Conversion {
    char letter;
    std::size_t length;
};
constexpr Conversion conversionAt(std::string_view spec, std::size_t i) noexcept {
    constexpr std::string_view plain = "YCymdejFDxBbhAauwGgVUWnt%L";
    constexpr std::string_view withE = "CxyY", withO = "deumUVwWy";
    if (i >= spec.size()) return {0, 0};
    const char c = spec[i];
    if (c == 'E' || c == 'O') {
        const std::string_view takes = c == 'E' ? withE : withO;
        if (i + 1 < spec.size() && takes.find(spec[i + 1]) != std::string_view::npos) return {spec[i + 1], 2};
        return {0, 0};
    }
    return plain.find(c) != std::string_view::npos ? Conversion{c, 1} : Conversion{0, 0};
}

// Whether `spec` is one that format() writes: not empty, and every '%'
// the start of a conversion it knows.
constexpr bool isDateFormat(std::string_view spec) noexcept {
    for (std::size_t i = 0; i < spec.size(); ++i) {
        if (spec[i] != '%') continue;
        const Conversion c = conversionAt(spec, i + 1);
        if (c.letter == 0) return false;
        i += c.length;
    }
    return !spec.empty();
}

}  // namespace kronvar::detail
