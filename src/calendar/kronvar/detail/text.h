// SPDX-License-Identifier: MIT
// Dates as text, for kronvar/date.h and kronvar/date_fmt.h: the English
// names, and which conversions a format spec may hold. Not part of the
// interface, and free to change.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kronvar::detail {

inline constexpr std::array<std::string_view, 12> monthNames{"January",   "February", "March",    "April",
                                                             "May",       "June",     "July",     "August",
                                                             "September", "October",  "November", "December"};
// By dayOfWeek() - 1.
inline constexpr std::array<std::string_view, 7> weekdayNames{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                              "Friday", "Saturday", "Sunday"};

// Appends `value` in decimal: a '-' when it is negative, then its digits,
// with `pad` in front to make at least `width` of them. (5, 1) gives "5",
// (5, 3) "005", (-5, 4) "-0005", (10000, 4) "10000", (5, 2, ' ') " 5".
inline void appendDecimal(std::string& out, std::int64_t value, std::size_t width = 1, char pad = '0') {
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::array<char, 20> digits{};  // 2^64 has 20
    const auto length = static_cast<std::size_t>(
        std::to_chars(digits.data(), digits.data() + digits.size(), magnitude).ptr - digits.data());
    if (value < 0) out += '-';
    if (length < width) out.append(width - length, pad);
    out.append(digits.data(), length);
}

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
