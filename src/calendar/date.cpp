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

Date Date::addMonths(std::int32_t n) const noexcept {
    // The target month as a count of months from January of `year`, split
    // into whole years and a month [1:12] without stepping a year at a time.
    const std::int64_t fromJanuary = std::int64_t{month} - 1 + n;
    const std::int64_t years = fromJanuary >= 0 ? fromJanuary / 12 : (fromJanuary - 11) / 12;
    std::int32_t m = static_cast<std::int32_t>(fromJanuary - years * 12) + 1;  // [1:12]
    std::int32_t y = detail::narrow(year + years);
    std::int32_t d = day;

    // October 1582 ends on the 31st like any October, though it had 21 days.
    const std::int32_t len = lastDayOfMonth(static_cast<Month>(m), y);
    if (d > len) {
        if (n < 0) {
            d = len - (d - len);
        } else {
            d -= len;
            if (++m == 13) {
                m = 1;
                y = detail::narrow(std::int64_t{y} + 1);
            }
        }
    }
    // A day the reform dropped is read as the Julian calendar would read it:
    // 10 October 1582 is the day the Gregorian calendar calls 20 October.
    if (detail::isDroppedDay(m, d, y)) d += droppedDays;
    return Date(static_cast<Month>(m), d, y);
}

Date Date::addYears(std::int32_t n) const noexcept {
    // The sum of the lengths of the years moved into is the distance between
    // the 1 January that begins the first of them and the one after the last.
    const std::int64_t y = year;
    std::int64_t days = 0;
    if (n > 0) days = detail::firstOfYear(y + n + 1) - detail::firstOfYear(y + 1);
    if (n < 0) days = detail::firstOfYear(y + n) - detail::firstOfYear(y);
    return Date(detail::narrow(dayNumber + days));
}

std::int32_t Date::weekOfMonth() const noexcept {
    constexpr Reform pope = Reform::pope();
    return Reform::weekOfMonth(*this, pope.firstOfMonth(year, month));
}

std::int32_t Reform::weekOfMonth(const Date& date) const noexcept {
    const YearMonthDay f = fields(date);
    return weekOfMonth(date, firstOfMonth(f.year, f.month));
}

std::int32_t Reform::weekOfMonth(const Date& date, std::int64_t monthStart) noexcept {
    // The days since the month's first day as they passed: in October 1582
    // the ten the reform dropped are not among them; elsewhere this is
    // day - 1. Wrapped as the day numbers are, so that fields beyond them
    // count on as their day numbers do.
    const std::int64_t since = detail::narrow(std::int64_t{date.getDayNumber()} - monthStart);
    const std::int64_t firstWeekday = detail::floorMod<7>(date.dayOfWeek() - 1 - since) + 1;  // [1:7]
    return detail::narrow((firstWeekday + since - date.dayOfWeek()) / 7 + 1);
}

namespace {

struct MonthDay {
    Date::Month month;  // [3:4]
    std::int32_t day;
};

// The Julian computus (Meeus): the paschal full moon d days after 21 March,
// and the Sunday after it. Floored, so defined for every year.
MonthDay julianComputus(std::int64_t y) noexcept {
    const std::int64_t d = detail::floorMod<30>(19 * detail::floorMod<19>(y) + 15);  // [0:29]
    const std::int64_t e =
        detail::floorMod<7>(2 * detail::floorMod<4>(y) + 4 * detail::floorMod<7>(y) - d + 34);  // [0:6]
    const std::int64_t f = d + e + 114;                                                         // [114:149]
    return {static_cast<Date::Month>(f / 31), static_cast<std::int32_t>(f % 31 + 1)};
}

// The Gregorian computus, floored, so that the century's correction k is
// right before 1700 too (from the year 300 on, under a reform of one's own).
MonthDay gregorianComputus(std::int64_t y) noexcept {
    const std::int64_t s = detail::floorDiv<100>(y);  // century
    const std::int64_t g = detail::floorMod<19>(y);   // golden number - 1
    const std::int64_t k = detail::floorDiv<25>(s - 17);
    std::int64_t i = detail::floorMod<30>(s - detail::floorDiv<4>(s) - detail::floorDiv<3>(s - k) + 19 * g +
                                          15);  // [0:29]
    // i / 28 is nonzero only for i of 28 or 29, where i + 1 is not zero.
    const std::int64_t h = i / 28;
    i -= h * (1 - h * (29 / (i + 1)) * ((21 - g) / 11));  // [0:28]
    const std::int64_t j =
        detail::floorMod<7>(y + detail::floorDiv<4>(y) + i + 2 - s + detail::floorDiv<4>(s));  // [0:6]
    const std::int64_t l = i - j;                                                              // [-6:28]
    const std::int64_t m = 3 + (l + 40) / 44;                                                  // [3:4]
    return {static_cast<Date::Month>(m), static_cast<std::int32_t>(l + 28 - 31 * (m / 4))};
}

}  // namespace

Reform::Feast Reform::easterOf(int y) const noexcept {
    const MonthDay julian = julianComputus(y);
    if (const std::int64_t n = detail::julianDay(y, julian.month, julian.day); n < firstDay())
        return {n, julian.month, julian.day};
    const MonthDay gregorian = gregorianComputus(y);  // y from 300 on
    return {detail::gregorianDay(y, gregorian.month, gregorian.day), gregorian.month, gregorian.day};
}

Date Reform::easter(int y) const noexcept { return Date(detail::narrow(easterOf(y).dayNumber)); }

Date Date::easter(std::int32_t y) noexcept {
    constexpr Reform pope = Reform::pope();
    const Reform::Feast feast = pope.easterOf(y);
    return Date(feast.month, feast.day, y);
}

Date Date::orthodoxEaster(std::int32_t y) noexcept {
    const MonthDay julian = julianComputus(y);
    return Date(detail::narrow(detail::julianDay(y, julian.month, julian.day)));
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
