// SPDX-License-Identifier: MIT
#include "script/date_format.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <string_view>

namespace kronvar {
namespace {

// Turns a Date into text in two stages that share no state. A layout number and a separator first
// become a format string with strftime-style conversions, and that string is then expanded against
// the date in one pass from left to right. Names come from the fixed English tables below, so the
// process locale plays no part.
constexpr std::array<std::string_view, 12> months{"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> weekdays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                   "Friday", "Saturday", "Sunday"};  // dayOfWeek 1 to 7

// `value` [0:2^31] in at least `width` digits, zeros in front.
void appendDigits(std::string& out, std::int64_t value, std::size_t width) {
    // Twenty characters hold any 64-bit value, sign included, so to_chars cannot run out of room.
    std::array<char, 20> digits{};
    const std::size_t length = static_cast<std::size_t>(
        std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr - digits.data());
    // The width is a minimum and nothing is cut: 7 in width 2 gives "07", 10000 in width 4 stays
    // "10000".
    if (length < width) out.append(width - length, '0');
    out.append(digits.data(), length);
}

}  // namespace

std::string_view monthName(const Date& date, bool full) {
    // Must come before the table lookup; a month outside 1 to 12 gives an empty name, so %b and %B
    // then add nothing.
    if (date.month < 1 || date.month > 12) return {};
    const std::string_view name = months[static_cast<std::size_t>(date.month - 1)];
    return full ? name : name.substr(0, 3);
}

std::string_view weekdayName(const Date& date, bool full) {
    // There is no range check here: the index relies on dayOfWeek() staying within 1 (Monday) to 7
    // (Sunday).
    const std::string_view name = weekdays[static_cast<std::size_t>(date.dayOfWeek() - 1)];
    return full ? name : name.substr(0, 3);
}

std::string formatDate(std::string_view format, const Date& date) {
    std::string out;
    // Held in 64 bits so that llabs can also negate the lowest 32-bit year.
    const std::int64_t year = date.year;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' that ends the format is copied as it is, which also keeps the ++i below inside the
        // string.
        if (format[i] != '%' || i + 1 == format.size()) {
            out += format[i];
            continue;
        }
        switch (format[++i]) {
        case 'd': appendDigits(out, std::llabs(date.day), 2); break;
        case 'm': appendDigits(out, std::llabs(date.month), 2); break;
        case 'y': appendDigits(out, std::llabs(year) % 100, 2); break;
        case 'Y':
            // The sign goes out ahead of the padding, so year -5 gives "-0005".
            if (year < 0) out += '-';
            appendDigits(out, std::llabs(year), 4);
            break;
        case 'b': out += monthName(date, false); break;
        case 'B': out += monthName(date, true); break;
        case 'a': out += weekdayName(date, false); break;
        case 'A': out += weekdayName(date, true); break;
        default: out += format[i]; break;  // "%%"
        }
    }
    return out;
}

std::string buildDateFormat(std::int32_t dateFormat, char separator) {
    // In these templates "%%" stands for the '%' of a conversion and "%c"
    // for the separator. Layouts 7 to 9 take no separator.
    static constexpr std::array<std::string_view, 10> templates{
        "%%m%c%%d%c%%y",      // 10/26/66
        "%%m%c%%d%c%%Y",      // 10/26/1966
        "%%d%c%%b%c%%Y",      // 26/Oct/1966
        "%%d%c%%B%c%%Y",      // 26/October/1966
        "%%a %%d%c%%b%c%%Y",  // Wed 26/Oct/1966
        "%%a %%d%c%%B%c%%Y",  // Wed 26/October/1966
        "%%A %%d%c%%B%c%%Y",  // Wednesday 26/October/1966
        "%%b %%d, %%Y",       // Oct 26, 1966
        "%%B %%d, %%Y",       // October 26, 1966
        "%%A %%B %%d, %%Y",   // Wednesday October 26, 1966
    };
    const std::string_view layout =
        templates[dateFormat >= 0 && dateFormat <= 9 ? static_cast<std::size_t>(dateFormat) : 0];

    // The separator is text, never a conversion: a '%' goes in as "%%".
    std::string format;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] == '%' && i + 1 < layout.size()) {
            ++i;
            // For "%%d" this pass adds one '%' and the next copies the 'd', leaving "%d" for
            // formatDate.
            if (layout[i] != 'c') {
                format += layout[i];
            } else {
                if (separator == '%') format += '%';
                format += separator;
            }
        } else {
            format += layout[i];
        }
    }
    return format;
}

}  // namespace kronvar
