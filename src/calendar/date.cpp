// SPDX-License-Identifier: MIT
#include "kronvar/date.h"

#include <istream>
#include <ostream>
#include <string>

#include "clock/local_clock.h"

namespace kronvar {

std::string YearMonthDay::toString() const {
    char text[maxTextLength];
    return {text, toChars(text, text + maxTextLength)};
}

std::string Date::toString() const {
    char text[maxTextLength];
    return {text, toChars(text, text + maxTextLength)};
}

std::ostream& operator<<(std::ostream& out, const Date& date) {
    char text[Date::maxTextLength];
    return out << std::string_view(
               text, static_cast<std::size_t>(date.toChars(text, text + Date::maxTextLength) - text));
}

std::istream& operator>>(std::istream& in, Date& date) {
    std::string word;
    if (!(in >> word)) return in;
    if (const std::optional<Date> read = Date::fromString(word)) {
        date = *read;
    } else {
        in.setstate(std::ios::failbit);
    }
    return in;
}

Date Date::today() noexcept {
    // The program's own reading of the clock, so that both give one day.
    const std::optional<ClockReading> now = readLocalClock();
    return now ? Date(now->local) : Date();
}

// Each search starts at most six days from a match; where the day number
// wraps at 2^31 the weekday jumps once, so either loop runs at most 13 times.
Date Date::dstStart(std::int32_t y) noexcept {
    Date d(dstRule.startMonth, 1, y);
    while (d.dayOfWeek() != dstRule.startWeekday) d++;
    return d;
}

Date Date::dstEnd(std::int32_t y) noexcept {
    Date d(dstRule.endMonth, 31, y);
    while (d.dayOfWeek() != dstRule.endWeekday) d--;
    return d;
}

}  // namespace kronvar
