// SPDX-License-Identifier: MIT
#include <cstdint>
#include <string>
#include <string_view>

#include "kronvar/date.h"

namespace kronvar {
namespace {

// Appends `value` in decimal: a '-' when it is negative, then its digits,
// with `pad` in front to make at least `width` of them.
void appendNumber(std::string& out, std::int64_t value, int width, char pad = '0') {
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char digits[20];  // 2^64 has 20
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) out += '-';
    if (length < width) out.append(static_cast<std::size_t>(width - length), pad);
    while (length > 0) out += digits[--length];
}

// The year as %Y writes it, and its century and last two digits, floored,
// as %C and %y do.
void appendYear(std::string& out, std::int64_t year) { appendNumber(out, year, 4); }
void appendCentury(std::string& out, std::int64_t year) { appendNumber(out, detail::floorDiv<100>(year), 2); }
void appendYearOfCentury(std::string& out, std::int64_t year) {
    appendNumber(out, detail::floorMod<100>(year), 2);
}

}  // namespace

std::string format(const Date& date, std::string_view spec) {
    constexpr Reform pope = Reform::pope();
    return format(date, pope, spec);
}

std::string format(const Date& date, const Reform& reform, std::string_view spec) {
    const YearMonthDay f = reform.fields(date);
    const std::int32_t dayOfYear = reform.dayOfYear(date);  // [1:366]
    const int weekday = date.dayOfWeek();                   // [1:7], Monday first
    const int fromSunday = weekday % 7;                     // [0:6], Sunday first
    const std::string_view month = detail::monthNames[static_cast<std::size_t>(f.month - 1)];
    const std::string_view dayName = detail::weekdayNames[static_cast<std::size_t>(weekday - 1)];

    std::string out;
    for (std::size_t i = 0; i < spec.size(); ++i) {
        if (spec[i] != '%') {
            out += spec[i];
            continue;
        }
        const detail::Conversion conversion = detail::conversionAt(spec, i + 1);
        i += conversion.length;
        switch (conversion.letter) {
        case 'Y': appendYear(out, f.year); break;
        case 'C': appendCentury(out, f.year); break;
        case 'y': appendYearOfCentury(out, f.year); break;
        case 'm': appendNumber(out, f.month, 2); break;
        case 'd': appendNumber(out, f.day, 2); break;
        case 'e': appendNumber(out, f.day, 2, ' '); break;
        case 'j': appendNumber(out, dayOfYear, 3); break;
        case 'L':
            if (reform.isDualDated(date)) {
                appendYear(out, std::int64_t{f.year} - 1);
                out += '/';
                appendYearOfCentury(out, f.year);
            } else {
                appendYear(out, f.year);
            }
            break;
        case 'F': {
            char text[YearMonthDay::maxTextLength];
            out.append(text, f.toChars(text, text + sizeof text));
            break;
        }
        case 'D':
        case 'x':
            appendNumber(out, f.month, 2);
            out += '/';
            appendNumber(out, f.day, 2);
            out += '/';
            appendYearOfCentury(out, f.year);
            break;
        case 'B': out += month; break;
        case 'b':
        case 'h': out += month.substr(0, 3); break;
        case 'A': out += dayName; break;
        case 'a': out += dayName.substr(0, 3); break;
        case 'u': appendNumber(out, weekday, 1); break;
        case 'w': appendNumber(out, fromSunday, 1); break;
        case 'G': appendYear(out, date.isoWeekYear()); break;
        case 'g': appendYearOfCentury(out, date.isoWeekYear()); break;
        case 'V': appendNumber(out, date.isoWeek(), 2); break;
        // The weeks that begin on the year's first Sunday or Monday.
        case 'U': appendNumber(out, (dayOfYear - 1 + 7 - fromSunday) / 7, 2); break;
        case 'W': appendNumber(out, (dayOfYear - 1 + 7 - (weekday - 1)) / 7, 2); break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '%': out += '%'; break;
        default: return {};  // a conversion not known, or a '%' at the end
        }
    }
    return out;
}

}  // namespace kronvar
