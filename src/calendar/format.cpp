// SPDX-License-Identifier: MIT
#include <cstdint>
#include <string>
#include <string_view>

#include "kronvar/date.h"

namespace kronvar {
namespace {

using detail::appendDecimal;

// The year as %Y writes it, and its century and last two digits, floored,
// as %C and %y do.
void appendYear(std::string& out, std::int64_t year) { appendDecimal(out, year, 4); }
void appendCentury(std::string& out, std::int64_t year) {
    // Flooring keeps the pair consistent below year 0: -44 gives century -1 here and 56 below, and
    // -1 * 100 + 56 is -44 again.
    appendDecimal(out, detail::floorDiv<100>(year), 2);
}
void appendYearOfCentury(std::string& out, std::int64_t year) {
    appendDecimal(out, detail::floorMod<100>(year), 2);
}

}  // namespace

std::string format(const Date& date, std::string_view spec) {
    // This reform keeps the default legal year start of 1 January, so isDualDated is false for
    // every date and %L writes one year.
    constexpr Reform pope = Reform::pope();
    return format(date, pope, spec);
}

std::string format(const Date& date, const Reform& reform, std::string_view spec) {
    // Taken from the day number, not from the date's stored month and day, so f.month is in [1:12]
    // and the name lookup below stays in bounds even for a Date built with month 0 or 13.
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
        // Moves to the conversion's last character; the loop's ++i then steps past it.
        i += conversion.length;
        switch (conversion.letter) {
        case 'Y': appendYear(out, f.year); break;
        case 'C': appendCentury(out, f.year); break;
        case 'y': appendYearOfCentury(out, f.year); break;
        case 'm': appendDecimal(out, f.month, 2); break;
        case 'd': appendDecimal(out, f.day, 2); break;
        case 'e': appendDecimal(out, f.day, 2, ' '); break;
        case 'j': appendDecimal(out, dayOfYear, 3); break;
        case 'L':
            if (reform.isDualDated(date)) {
                // f.year is the January year, the later of the two: for 1700 this writes 1699,
                // then the slash and 00.
                appendYear(out, std::int64_t{f.year} - 1);
                out += '/';
                appendYearOfCentury(out, f.year);
            } else {
                appendYear(out, f.year);
            }
            break;
        case 'F': {
            char text[YearMonthDay::maxTextLength];
            // The buffer holds the text of any 32-bit year, so toChars does not return nullptr
            // here. It writes no terminator; the returned end bounds the append.
            out.append(text, f.toChars(text, text + sizeof text));
            break;
        }
        case 'D':
        case 'x':
            appendDecimal(out, f.month, 2);
            out += '/';
            appendDecimal(out, f.day, 2);
            out += '/';
            appendYearOfCentury(out, f.year);
            break;
        case 'B': out += month; break;
        case 'b':
        case 'h': out += month.substr(0, 3); break;
        case 'A': out += dayName; break;
        case 'a': out += dayName.substr(0, 3); break;
        case 'u': appendDecimal(out, weekday, 1); break;
        case 'w': appendDecimal(out, fromSunday, 1); break;
        case 'G': appendYear(out, date.isoWeekYear()); break;
        case 'g': appendYearOfCentury(out, date.isoWeekYear()); break;
        case 'V': appendDecimal(out, date.isoWeek(), 2); break;
        // The weeks that begin on the year's first Sunday or Monday.
        case 'U': appendDecimal(out, (dayOfYear - 1 + 7 - fromSunday) / 7, 2); break;
        // weekday - 1 is the days since Monday, at most 6, so the sum stays positive. Tuesday 1
        // January 2002 gives (0 + 7 - 1) / 7 = 0, and Monday 7 January (6 + 7 - 0) / 7 = 1.
        case 'W': appendDecimal(out, (dayOfYear - 1 + 7 - (weekday - 1)) / 7, 2); break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '%': out += '%'; break;
        // Drops what was already gathered in out: "%Y-%c" gives an empty string, not the year and
        // a dash.
        default: return {};  // a conversion not known, or a '%' at the end
        }
    }
    return out;
}

}  // namespace kronvar
