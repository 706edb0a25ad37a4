// SPDX-License-Identifier: MIT
// Numbers as the script writes them: the one way of padding with zeros.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kronvar {

// Appends `value` in decimal: a '-' when it is negative, then its digits,
// with zeros in front to make at least `width` of them. (5, 1) gives "5",
// (5, 3) "005", (-5, 4) "-0005", (10000, 4) "10000".
inline void appendDecimal(std::string& out, std::int64_t value, std::size_t width = 1) {
    const std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::array<char, 20> digits{};  // 2^64 has 20
    const auto length = static_cast<std::size_t>(
        std::to_chars(digits.data(), digits.data() + digits.size(), magnitude).ptr - digits.data());
    if (value < 0) out += '-';
    if (length < width) out.append(width - length, '0');
    out.append(digits.data(), length);
}

// The same as a string of its own.
inline std::string decimal(std::int64_t value, std::size_t width = 1) {
    std::string text;
    appendDecimal(text, value, width);
    return text;
}

}  // namespace kronvar
