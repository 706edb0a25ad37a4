// SPDX-License-Identifier: MIT
// Date under a stream of operations with arbitrary 32-bit arguments. Each
// record of the input is an operation byte and three 32-bit arguments
// (little-endian, missing bytes read as 0), applied to two dates a and b.
// Checks that the fields are the calendar date of the day number after
// every operation that goes through one, within years 1 to 9999, and that
// every construction from fields has the step-by-step model's day number;
// and under a reform of the input's choosing, that a date's fields and
// text give it back and every answer stays in its range.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <utility>

#include "calendar/step_by_step_date.h"
#include "kronvar/date.h"

namespace {

using kronvar::Date;
using kronvar::Reform;

[[noreturn]] void fail(const char* what, const Date& d) {
    std::fprintf(stderr, "invariant broken: %s: month %d day %d year %d day number %d\n", what, d.month,
                 static_cast<int>(d.day), static_cast<int>(d.year), static_cast<int>(d.dayNumber));
    std::abort();
}

constexpr std::int32_t lastDayOf9999 = 3652061;

// A named reform, or the one whose first Gregorian day is day number `n`
// (the Pope's where there is none).
Reform reformOf(std::int32_t choice, std::int32_t n) {
    switch (choice & 7) {
    case 0: return Reform::pope();
    case 1: return Reform::britain();
    case 2: return Reform::sweden();
    case 3: return Reform::russia();
    default: {
        const kronvar::YearMonthDay first = Date(n).gregorian();
        return Reform::at(first.year, first.month, first.day).value_or(Reform::pope());
    }
    }
}

// Everything a reform answers about date `d`, and about month `m` of year
// `y`, all arbitrary.
void checkUnderReform(const Reform& reform, const Date& d, std::int32_t y, std::int32_t m) {
    const kronvar::YearMonthDay f = reform.fields(d);
    if (reform.fromFields(f.year, f.month, f.day) != d) fail("a reform's fields do not give the day back", d);
    if (reform.fromString(reform.toString(d)) != d) fail("a reform's text does not give the day back", d);
    const std::int32_t dayOfYear = reform.dayOfYear(d), week = reform.weekOfMonth(d);
    if (dayOfYear < 1 || dayOfYear > reform.daysInYear(f.year)) fail("a reform's day of the year", d);
    if (week < 1 || week > 6) fail("a reform's week of the month", d);
    if (f.day > reform.lastDayOfMonth(f.year, f.month)) fail("a day past its month's last day", d);
    const std::int32_t days = reform.daysInMonth(y, m), last = reform.lastDayOfMonth(y, m);
    if (days < 0 || last < days || last > 31) fail("a reform's month length or last day", d);
    const std::int32_t yearDays = reform.daysInYear(y);
    if (yearDays < 0 || yearDays > 366 || (yearDays == 366 && !reform.isLeapYear(y)))
        fail("a reform's year length", d);
    // Beyond the years of 32-bit day numbers an Easter's day number wraps,
    // and with it the weekday. A Julian Easter reaches the last day number
    // first: its Julian year (5879490, not 5879611) ends in October, after
    // every Easter.
    static const std::int32_t lastJulianYear = Date(std::numeric_limits<std::int32_t>::max()).julian().year;
    const Date easter = reform.easter(y), orthodox = Date::orthodoxEaster(y);
    if (y > -5879489 && y <= lastJulianYear && (easter.dayOfWeek() != 7 || orthodox.dayOfWeek() != 7))
        fail("an Easter that is no Sunday", easter);
}

// After an operation that went through the day number: every day number
// is a real date, below day 1 in the proleptic Julian calendar.
void checkFromDayNumber(const Date& d) {
    if (d.dayOfWeek() < 1 || d.dayOfWeek() > 7) fail("weekday", d);
    const kronvar::stepByStep::Fields model = kronvar::stepByStep::fields(d.dayNumber);
    if (d.month != model.month || d.day != model.day || d.year != model.year)
        fail("fields of the day number", d);
    if (!Date::fromYearMonthDay(d.year, d.month, d.day)) fail("a real day does not exist", d);
    if (d.dayNumber >= 1 && d.dayNumber <= lastDayOf9999 && !d.isValid()) fail("a real day is not valid", d);
}

// After an operation that stored fields and computed the day number.
void checkFromFields(const Date& d) {
    if (d.dayNumber != kronvar::stepByStep::dayNumber(d.month, d.day, d.year))
        fail("day number of the fields", d);
    if (d.year >= 1 && d.year <= 9999) {
        const Date back(d.dayNumber);
        const bool roundTrips = back.month == d.month && back.day == d.day && back.year == d.year;
        if (d.isValid() != roundTrips) fail("isValid and the round trip disagree", d);
    }
}

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::int32_t int32() {
        std::uint32_t v = 0;
        for (int shift = 0; shift < 32; shift += 8) v |= std::uint32_t{byte()} << shift;
        return static_cast<std::int32_t>(v);
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    Date a, b;
    while (!in.done()) {
        const std::uint8_t op = in.byte();
        const std::int32_t x = in.int32(), y = in.int32(), z = in.int32();
        const auto month = static_cast<Date::Month>(x);
        switch (op % 17) {
        case 0:
            a = Date(month, y, z);
            checkFromFields(a);
            break;
        case 1:
            a = Date(x, y);
            checkFromDayNumber(a);
            break;
        case 2: {
            a = Date(x);
            checkFromDayNumber(a);
            // The bridges give back the same day, and a count of days of
            // any width wraps to the low 32 bits of count + 719165.
            const Date viaChrono(a.toSysDays()),
                viaJulianDay = Date::fromJulianDayNumber(a.julianDayNumber());
            if (viaChrono.getDayNumber() != x || viaJulianDay.getDayNumber() != x)
                fail("bridge round trip", a);
            const auto wide = static_cast<std::int64_t>((std::uint64_t{static_cast<std::uint32_t>(y)} << 32) |
                                                        static_cast<std::uint32_t>(z));
            b = Date(std::chrono::sys_days{std::chrono::days{wide}});
            if (b.getDayNumber() != static_cast<std::int32_t>(static_cast<std::uint32_t>(z) + 719165u)) {
                fail("a wide count of days", b);
            }
            break;
        }
        case 3: {
            std::tm t{};
            t.tm_mon = x;
            t.tm_mday = y;
            t.tm_year = z;
            a = Date(t);
            checkFromFields(a);
            break;
        }
        case 4:
            b = a.set(month, y, z);
            checkFromFields(a);
            break;
        case 5:
            a += x;
            checkFromDayNumber(a);
            break;
        case 6:
            a -= x;
            checkFromDayNumber(a);
            break;
        case 7:
            switch (x & 3) {
            case 0: b = a++; break;
            case 1: b = ++a; break;
            case 2: b = a--; break;
            default: b = --a; break;
            }
            checkFromDayNumber(a);
            break;
        case 8:
            b = a + x;
            checkFromDayNumber(b);
            break;
        case 9:
            b = a - x;
            checkFromDayNumber(b);
            break;
        case 10:
            b = a.addWeeks(x);
            checkFromDayNumber(b);
            break;
        case 11:
            b = a.addMonths(x);
            checkFromFields(b);
            break;
        case 12:
            b = a.addYears(x);
            checkFromDayNumber(b);
            break;
        case 13: {
            const Date easter = Date::easter(x);
            checkFromFields(easter);
            // The window's ends are built from fields and stepped by days;
            // only in the calendar's own years do both views agree.
            const Date start = Date::dstStart(y), end = Date::dstEnd(y);
            if (y >= 1 && y <= 9999) {
                checkFromDayNumber(start);
                checkFromDayNumber(end);
            }
            if (start.dayOfWeek() != 7 || end.dayOfWeek() != 7) fail("window not bounded by Sundays", start);
            (void)a.inDaylightSaving();
            break;
        }
        case 14: {
            (void)(a - b);
            (void)(a < b), (void)(a == b), (void)(a >= b);
            (void)a.wholeYearsSince(b);
            (void)a.weekOfYear();
            (void)a.weekOfMonth();
            (void)a.weeksInYear();
            (void)a.dayOfYear();
            (void)a.daysInMonth();
            (void)a.daysInYear();
            if (a.moonPhase() > 7) fail("moon phase", a);
            (void)a.component(static_cast<std::uint32_t>(x));
            const std::int32_t length = Date::daysInMonth(month, y);
            if (length < 0 || length > 31) fail("month length", a);
            (void)Date::isValid(month, y, z);
            (void)Date::isLeapYear(z);
            break;
        }
        case 16: checkUnderReform(reformOf(x, y), a, z, x); break;
        default: std::swap(a, b); break;
        }
    }
    return 0;
}
