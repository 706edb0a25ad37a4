// SPDX-License-Identifier: MIT
// Numbers as the script writes them: the one way of padding with zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kronvar/detail/text.h"

namespace kronvar {

// Appends `value` in decimal: a '-' when it is negative, then its digits,
// with zeros in front to make at least `width` of them; the calendar's own
// writer of numbers, which its formats use too.
inline void appendDecimal(std::string& out, std::int64_t value, std::size_t width = 1) {
    detail::appendDecimal(out, value, width);
}

// The same as a string of its own.
inline std::string decimal(std::int64_t value, std::size_t width = 1) {
    std::string text;
    appendDecimal(text, value, width);
    return text;
}

}  // namespace kronvar
