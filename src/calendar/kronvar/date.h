// SPDX-License-Identifier: MIT
// A calendar date counted in days from 1 January of year 1.
//
// The calendar is the Julian one up to Thursday 4 October 1582 and the
// Gregorian one from the next day, Friday 15 October 1582; the ten days in
// between do not exist. Both rules are applied without end in their own
// direction, so 29 February 1500 exists and 29 February 1700 does not, and
// before year 1 the years count as astronomers count them: year 0 is 1 BC,
// a leap year, and day number 0 is its 31 December.
//
//   Date d(10, 26, 1966);          // 26 October 1966: month, day, year
//   d.getDayNumber();              // 718002
//   d.dayOfWeek();                 // 3 (Wednesday; 1 is Monday, 7 Sunday)
//   d.dayOfYear();                 // 299
//   std::cout << +d.month << ' ' << +d.dayOfWeek();  // "10 3"
//   Date(577737) + 1;              // 15 October 1582: the day after 4 October
//   Date(2, 31, 2001);             // keeps month 2, day 31; its day number is
//                                  // that of 3 March 2001
//   Date::isValid(2, 31, 2001);    // false
//   Date::fromYearMonthDay(2001, 2, 31);   // std::nullopt: the checked way, year first
//
// `month`, dayOfWeek(), moonPhase() and component() are 8-bit, which a
// stream prints as a character: the unary + prints the number. The
// constructor, set, isValid, daysInMonth and lastDayOfMonth take month, day
// and year, in that order, as the type always has; everything else that
// takes a date's parts (fromYearMonthDay, fromJulian, fromGregorian and
// Reform's members) takes year, month and day, as ISO 8601 writes them, as
// plain ints. No overload can tell the two orders apart, so
// Date(1752, 9, 14) compiles, as month 1752 taken in 8 bits (-40), day 9
// of the year 14: fromYearMonthDay is the checked way.
//
//   Date::lastDayOfMonth(10, 1582);        // 31, though October 1582 had 21 days
//   Date::easter(1500);                    // 19 April 1500, a Sunday: the Julian computus
//   Date::orthodoxEaster(2027);            // 2 May 2027: the Julian computus's Easter
//   Date::fromJulianDayNumber(0);          // 1 January -4712 (4713 BC), "-04712-01-01"
//   Date(1, 1, 0).getDayNumber();          // -365
//
// The same day on std::chrono's time line, and as the astronomers' Julian Day
// Number (the day that begins at noon of the date):
//
//   using namespace std::chrono;
//   Date(10, 26, 1966).toSysDays();               // sys_days{days{-1163}}
//   Date(sys_days{});                             // 1 January 1970, day number 719165
//   year_month_day{Date(10, 4, 1582).toSysDays()} // 1582y/October/14: Julian 4 October
//                                                 // is Gregorian 14 October
//   weekday{Date(10, 15, 1582).toSysDays()}       // Friday
//   Date(1, 1, 2000).julianDayNumber();           // 2451545
//   Date::fromJulianDayNumber(2299161);           // 15 October 1582
//
// The proleptic calendars, and reforms of one's own (see Reform below):
//
//   Date(10, 15, 1582).julian();                   // {1582, 10, 5}
//   Date::fromGregorian(1700, 2, 29);              // std::nullopt; fromJulian has it
//   Reform::britain().fromFields(1616, 4, 23)->gregorian();  // {1616, 5, 3}
//
// ISO 8601 weeks and text, and a hash for unordered containers:
//
//   Date(1, 1, 2021).isoWeekYear();    // 2020: 1 January 2021 is in 2020-W53
//   Date(1, 1, 2021).isoWeek();        // 53 (weekOfYear() counts its own way: 1)
//   Date::isoWeeksInYear(2026);        // 53
//   Date(2, 31, 2001).toString();      // "2001-03-03": the day it stands for
//   Date::fromString("1582-10-15");    // 15 October 1582, day number 577738
//   Date::fromString("1582-10-10");    // std::nullopt: a day the reform dropped
//   std::unordered_set<Date> seen;     // hashed by day number, as == compares
//
// A Date holds the date twice, as month/day/year and as `dayNumber`. Every
// operation that goes through a day number leaves the fields equal to the
// calendar date of that number. Construction from month, day and year stores
// the fields as given, without checking them; `isValid` is the check.
//
// Supported range: every 32-bit day number is a real date, from 16 March
// -5879489 to 9 July 5879611, and every such date's fields give it back;
// months 0 to 13 are read as conversions have always read them. isValid
// keeps to years from 1; fromYearMonthDay and fromString take every year.
// Every operation is defined and bounded for every value of its
// arguments; for fields of no date the results are deterministic but carry
// no calendar meaning. No operation allocates, throws or reports an error, but
// for those that work with std::string and streams: toString() and format()
// may allocate, and the stream operators may, and throw where the caller has
// turned on the stream's exceptions.
#pragma once

#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "kronvar/date.h needs C++20 or later"
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "kronvar/detail/calendar.h"
#include "kronvar/detail/easter.h"
#include "kronvar/detail/text.h"

namespace kronvar {

// A year, month and day of a named calendar: the proleptic Julian or
// Gregorian view of a Date, or a reform of one's own. 32 bits for the year,
// where std::chrono::year_month_day stops at 32767.
struct YearMonthDay {
    std::int32_t year;
    std::int32_t month;  // [1:12]
    std::int32_t day;    // [1:31]

    friend constexpr bool operator==(const YearMonthDay&, const YearMonthDay&) = default;

    // "YYYY-MM-DD" for years 1 to 9999, a sign and at least five digits for
    // others ("+00000-12-31", "-04712-01-01", "+10000-01-01"). Writes at
    // most 14 characters for the fields of a Date in any calendar here, and
    // `maxTextLength` for any year; no terminator. Returns the end; nullptr
    // when [first, last) is too short, and then nothing is written.
    static constexpr std::size_t maxTextLength = 17;  // "-2147483648-01-01"
    constexpr char* toChars(char* first, char* last) const noexcept {
        const bool expanded = year < 1 || year > 9999;
        std::uint32_t y = year < 0 ? 0u - static_cast<std::uint32_t>(year) : static_cast<std::uint32_t>(year);
        int digits = expanded ? 5 : 4;
        for (std::uint32_t rest = y / 100000; rest != 0; rest /= 10) ++digits;
        const std::ptrdiff_t length = (expanded ? 1 : 0) + digits + 6;
        if (last - first < length) return nullptr;
        char* out = first;
        if (expanded) *out++ = year < 0 ? '-' : '+';
        for (int i = digits - 1; i >= 0; --i, y /= 10) out[i] = static_cast<char>('0' + y % 10);
        out += digits;
        const auto twoDigits = [&out](std::int32_t v) {
            *out++ = '-';
            *out++ = static_cast<char>('0' + v / 10 % 10);
            *out++ = static_cast<char>('0' + v % 10);
        };
        twoDigits(month);
        twoDigits(day);
        return out;
    }
    std::string toString() const;
};

class Date {
public:
    using Month = detail::Month;      // [1:12]; 0 and 13 tolerated by the conversions
    using Weekday = detail::Weekday;  // [1:7]: 1 Monday to 7 Sunday

    struct DstRule {
        Weekday startWeekday;  // first day of the window: this weekday ...
        Month startMonth;      // ... searched forward from the 1st of this month
        Weekday endWeekday;    // last day of the window: this weekday ...
        Month endMonth;        // ... searched backward from the 31st of this month
    };

    // The reform, as Reform::pope() has it: Julian 4 October 1582, then
    // Gregorian 15 October 1582.
    static constexpr std::int32_t reformYear = detail::reformYear;
    static constexpr std::int32_t lastJulianDay = detail::lastJulianDay;  // 577737, 4 October 1582
    static constexpr std::int32_t droppedDays = detail::droppedDays;      // 10: 5 to 14 October 1582
    // Days of each month of a common year, by month number; entry 0 is 0.
    static constexpr const std::array<std::int32_t, 13>& monthLengthTable = detail::monthLengthTable;
    // Weekday numbers by ((dayNumber mod 7) + 5) mod 7.
    static constexpr std::array<Weekday, 7> weekdayTable{7, 1, 2, 3, 4, 5, 6};
    // The daylight-saving window: first Sunday of April to last Sunday of October.
    static constexpr DstRule dstRule{7, 4, 7, 10};

    // The fields, readable by everyone. Writing them directly bypasses the
    // invariant; `set` and the arithmetic keep it.
    Month month;
    std::int32_t day;
    std::int32_t year;
    std::int32_t dayNumber;

    // 1 January of year 1, day number 1.
    constexpr Date() noexcept { set(1, 1, 1); }
    // Stores month, day and year as given (31 February 2001 stays so);
    // `dayNumber` is the day they run on to (3 March 2001). A day of 5 to
    // 14 October 1582, which the reform dropped, is taken ten days back:
    // Date(10, 5, 1582) has the day number of 25 September 1582, and
    // Date(10, 14, 1582) that of 4 October. `isValid` says whether the
    // date exists.
    constexpr Date(Month m, std::int32_t d, std::int32_t y) noexcept { set(m, d, y); }
    // The day `dayOfYear - 1` days after 1 January of `y`, unchecked:
    // (0, 2000) is 31 December 1999 and (366, 1999) is 1 January 2000.
    // Explicit, so that no pair of numbers becomes a Date unasked.
    constexpr explicit Date(std::int32_t dayOfYear, std::int32_t y) noexcept {
        setFromDayNumber(detail::narrow(detail::firstOfYear(y) + dayOfYear - 1));
    }
    // The calendar date of day number `n`.
    constexpr explicit Date(std::int32_t n) noexcept { setFromDayNumber(n); }
    // The date of a broken-down time record; only tm_mon, tm_mday and tm_year
    // are read, and nothing is checked.
    constexpr explicit Date(const std::tm& t) noexcept
        : Date(static_cast<Month>(std::int64_t{t.tm_mon} + 1), t.tm_mday,
               detail::narrow(std::int64_t{t.tm_year} + 1900)) {}

    // Today's local date, from one reading of the system clock: in the zone
    // TZ names on POSIX systems (clock_gettime, then localtime_r); on
    // Windows in the system's own time zone, as the taskbar shows it,
    // whatever a TZ variable says (the C runtime's localtime would follow
    // one). 1 January of year 1 when the clock cannot be read.
    static Date today() noexcept;

    static constexpr std::int32_t unixEpochDayNumber = 719165;  // 1 January 1970, sys_days{}
    static constexpr std::int32_t julianDayOffset = 1721423;    // Julian Day Number of day number 0

    // The date of a day on std::chrono's time line: sys_days{} is 1 January
    // 1970 and sys_days{1582y/October/15} is 15 October 1582. A count of days
    // beyond the 32-bit day numbers wraps modulo 2^32, as the day
    // arithmetic does.
    constexpr explicit Date(std::chrono::sys_days d) noexcept
        : Date(static_cast<std::int32_t>(static_cast<std::uint32_t>(d.time_since_epoch().count()) +
                                         static_cast<std::uint32_t>(unixEpochDayNumber))) {}
    // The same day on std::chrono's time line, exact for every day number,
    // and through it year_month_day (proleptic Gregorian), weekday and the
    // time points and zones of <chrono>.
    constexpr std::chrono::sys_days toSysDays() const noexcept {
        return std::chrono::sys_days{std::chrono::days{
            static_cast<std::chrono::days::rep>(std::int64_t{dayNumber} - unixEpochDayNumber)}};
    }
    // The date of Julian Day Number `jdn`: 1721424 is 1 January of year 1,
    // 2299161 is 15 October 1582. Wraps modulo 2^32 below -2^31 + 1721423.
    static constexpr Date fromJulianDayNumber(std::int32_t jdn) noexcept {
        return Date(detail::narrow(std::int64_t{jdn} - julianDayOffset));
    }
    // The Julian Day Number: dayNumber + 1721423, so 2440588 for 1 January
    // 1970. julianDayNumber() wraps modulo 2^32 above day number
    // 2^31 - 1 - 1721423 (in the year 5874898); julianDayNumber64() is
    // exact for every day number.
    constexpr std::int32_t julianDayNumber() const noexcept { return detail::narrow(julianDayNumber64()); }
    constexpr std::int64_t julianDayNumber64() const noexcept {
        return std::int64_t{dayNumber} + julianDayOffset;
    }

    // Stores the fields as given, recomputes `dayNumber`, and returns the new value.
    constexpr Date set(Month m, std::int32_t d, std::int32_t y) noexcept {
        month = m;
        day = d;
        year = y;
        dayNumber = computeDayNumber();
        return *this;
    }

    constexpr std::int32_t getDayNumber() const noexcept { return dayNumber; }

    // 1 Monday ... 7 Sunday. Day number 1 is a Saturday.
    constexpr Weekday dayOfWeek() const noexcept {
        // Floored remainder: the week keeps its rhythm below day number 1.
        const std::int32_t k = ((dayNumber % 7) + 7 + 5) % 7;  // [0:6]
        return weekdayTable[static_cast<std::size_t>(k)];
    }

    // The calendar's answers below (day of the year, month and year
    // lengths, leap years, the week of the month, Easter, text) are those of
    // Reform::pope(), which has them for any reform of one's own; the members
    // of a date read its own fields.

    // 1 for 1 January of the year field; 355 for 31 December 1582.
    constexpr std::int32_t dayOfYear() const noexcept;

    // Length of month `m` of year `y`: 21 for October 1582, 0 for months
    // outside 1 to 12.
    static constexpr std::int32_t daysInMonth(Month m, std::int32_t y) noexcept;
    constexpr std::int32_t daysInMonth() const noexcept { return daysInMonth(month, year); }

    // The last day of month `m` of year `y`: 31 for October 1582, whose 21
    // days end on the 31st; otherwise daysInMonth. 0 for months outside 1
    // to 12. Date(m, lastDayOfMonth(m, y), y) is always the month's last day.
    static constexpr std::int32_t lastDayOfMonth(Month m, std::int32_t y) noexcept;
    constexpr std::int32_t lastDayOfMonth() const noexcept { return lastDayOfMonth(month, year); }

    // The date of year `y`, month `m` and day `d`, in that order and as
    // plain ints, checked: empty unless the day exists in the calendar of
    // its year (no 29 February 1700, no 10 October 1582; years 0 and below
    // in the proleptic Julian calendar) and has a 32-bit day number, from
    // 16 March -5879489 to 9 July 5879611. Unlike the unchecked constructor,
    // an int month of 265 is refused, not taken modulo 256; unlike isValid,
    // which keeps to years from 1, year 0 and below are taken.
    static constexpr std::optional<Date> fromYearMonthDay(int y, int m, int d) noexcept;

    // The same day in the proleptic Julian calendar (every fourth year a leap
    // year, back to the first day number) and in the proleptic Gregorian one
    // (as std::chrono counts, but with 32-bit years): 15 October 1582 is
    // Julian 5 October 1582; 4 October 1582 is Gregorian 14 October.
    constexpr YearMonthDay julian() const noexcept { return view(detail::julianFields(dayNumber)); }
    constexpr YearMonthDay gregorian() const noexcept { return view(detail::gregorianFields(dayNumber)); }
    // The date of a year, month and day of the proleptic Julian or Gregorian
    // calendar; empty for a day that calendar does not have (Julian
    // 29 February 1700 exists, Gregorian does not) or beyond the 32-bit day
    // numbers.
    static constexpr std::optional<Date> fromJulian(int y, int m, int d) noexcept {
        return fromProleptic(y, m, d, false);
    }
    static constexpr std::optional<Date> fromGregorian(int y, int m, int d) noexcept {
        return fromProleptic(y, m, d, true);
    }

    // 365 or 366; 355 for 1582.
    static constexpr std::int32_t daysInYear(std::int32_t y) noexcept;
    constexpr std::int32_t daysInYear() const noexcept { return daysInYear(year); }

    // Every fourth year before 1582 (100 and 1500 included); from 1582 on also
    // not the centuries, except every fourth (1600 and 2000 are, 1900 is not).
    static constexpr bool isLeapYear(std::int32_t y) noexcept;
    constexpr bool isLeapYear() const noexcept { return isLeapYear(year); }

    // Comparisons look at the day number alone: 31 February 2001 == 3 March 2001.
    friend constexpr bool operator==(const Date& a, const Date& b) noexcept {
        return a.dayNumber == b.dayNumber;
    }
    friend constexpr std::strong_ordering operator<=>(const Date& a, const Date& b) noexcept {
        return a.dayNumber <=> b.dayNumber;
    }

    // Day arithmetic; a day number that leaves 32 bits wraps around.
    friend constexpr Date operator+(const Date& d, std::int32_t n) noexcept {
        return Date(detail::narrow(std::int64_t{d.dayNumber} + n));
    }
    friend constexpr Date operator+(std::int32_t n, const Date& d) noexcept { return d + n; }
    friend constexpr Date operator-(const Date& d, std::int32_t n) noexcept {
        return Date(detail::narrow(std::int64_t{d.dayNumber} - n));
    }
    // Days from `b` to `a`, wrapped to 32 bits.
    friend constexpr std::int32_t operator-(const Date& a, const Date& b) noexcept {
        return detail::narrow(std::int64_t{a.dayNumber} - b.dayNumber);
    }
    constexpr Date& operator+=(std::int32_t n) noexcept {
        setFromDayNumber(detail::narrow(std::int64_t{dayNumber} + n));
        return *this;
    }
    constexpr Date& operator-=(std::int32_t n) noexcept {
        setFromDayNumber(detail::narrow(std::int64_t{dayNumber} - n));
        return *this;
    }
    // Prefix steps return the date itself, moved; postfix steps a copy of
    // the old value. With these and the arithmetic above, whose difference
    // type is std::int32_t, std::views::iota(first, last) walks days as a
    // sized, random-access range: iota(Date(1, 1, 2001), Date(1, 1, 2101))
    // has size() 36524.
    constexpr Date& operator++() noexcept { return *this += 1; }
    constexpr Date& operator--() noexcept { return *this -= 1; }
    constexpr Date operator++(int) noexcept {
        const Date old = *this;
        *this += 1;
        return old;
    }
    constexpr Date operator--(int) noexcept {
        const Date old = *this;
        *this -= 1;
        return old;
    }

    // 7·n days later.
    constexpr Date addWeeks(std::int32_t n) const noexcept {
        return Date(detail::narrow(std::int64_t{dayNumber} + std::int64_t{7} * n));
    }
    // n months later by the fields: a day past the end of the target month
    // runs on into the next month for n >= 0 (31 January 2001 + 1 is
    // 3 March 2001) and is counted back from the end for n < 0
    // (31 March 2001 - 1 is 25 February 2001).
    constexpr Date addMonths(std::int32_t n) const noexcept;
    // n years later by the lengths of the years moved into, so a date before
    // March moving forward lands a day off across a leap year
    // (1 January 2004 + 1 is 31 December 2004), and 1582 counts 355 days.
    constexpr Date addYears(std::int32_t n) const noexcept;

    // Whole years from `other` to this date, by an age rule on the fields:
    // the full year counts on the anniversary.
    constexpr std::int32_t wholeYearsSince(const Date& other) const noexcept {
        const bool beforeAnniversary = month < other.month || (month == other.month && day < other.day);
        return detail::narrow(std::int64_t{year} - other.year - (beforeAnniversary ? 1 : 0));
    }
    // dayOfYear() / 7 + 1: days 1 to 6 are week 1, not tied to weekdays.
    constexpr std::int32_t weekOfYear() const noexcept { return dayOfYear() / 7 + 1; }
    // Weeks run Monday to Sunday; week 1 holds the 1st. Real days are
    // counted, so in October 1582 Monday 1 to Sunday 17 October is week 1.
    constexpr std::int32_t weekOfMonth() const noexcept;
    // weekOfYear() of 31 December: 53, and 51 in 1582.
    std::int32_t weeksInYear() const noexcept { return Date(12, 31, year).weekOfYear(); }

    // The ISO 8601 week date, weeks from Monday, week 1 the one that holds
    // the year's first Thursday. ISO 8601 counts in the Gregorian calendar,
    // so before the reform these are the week of the same day in the
    // proleptic Gregorian calendar, as std::chrono gives it: Julian
    // 25 December 1581 is Gregorian 4 January 1582, in 1582-W01. Unlike
    // weekOfYear(), the week may belong to the year before or after.
    constexpr std::int32_t isoWeek() const noexcept {  // [1:53]
        const std::int64_t thursday = detail::thursdayOfWeek(dayNumber);
        const std::int32_t y = detail::gregorianFields(thursday).year;
        return static_cast<std::int32_t>((thursday - detail::gregorianDay(y, 1, 1)) / 7 + 1);
    }
    constexpr std::int32_t isoWeekYear() const noexcept {
        return detail::gregorianFields(detail::thursdayOfWeek(dayNumber)).year;
    }
    // 52 or 53: the weeks of ISO week-year `y`. They repeat every 400
    // years (146097 days are 20871 weeks), so any year is read as one of
    // 0 to 399.
    static constexpr std::int32_t isoWeeksInYear(std::int32_t y) noexcept {
        const std::int64_t inCycle = detail::floorMod<400>(y);
        return static_cast<std::int32_t>((detail::isoYearStart(inCycle + 1) - detail::isoYearStart(inCycle)) /
                                         7);
    }

    // Text, YYYY-MM-DD, of the day the date stands for, in its own calendar:
    // ISO 8601's form, and its value from 15 October 1582 on. Before that
    // it is the Julian date, like the fields; toSysDays() gives the
    // proleptic Gregorian day for ISO 8601 interchange of older dates.
    // Years 1 to 9999 have four digits; others a sign and at least five, as
    // ISO 8601's expanded form: "+10000-01-01". Writes at most
    // `maxTextLength` characters, no terminator, and returns the end; nullptr
    // when [first, last) is too short, and then nothing is written.
    static constexpr std::size_t maxTextLength = 14;  // "-5879489-03-16", the lowest day number
    constexpr char* toChars(char* first, char* last) const noexcept;
    std::string toString() const;
    // The date of exactly the text toChars() writes, and nothing else:
    // "YYYY-MM-DD" for years 1 to 9999; for every other year a sign and at
    // least five digits, no more ("+00000-12-31" for year 0, "-04712-01-01",
    // "+10000-01-01"), from "-5879489-03-16" to "+5879611-07-09", the
    // lowest and highest 32-bit day numbers. The day must exist in the
    // calendar of its year (not 1582-10-05 to 1582-10-14; 1500-02-29 is
    // Julian, and exists). Unlike isValid, year 0 and below are read: text
    // round-trips for every day number. No blank before or after, no
    // "+2001-01-01", no "2001-1-1". What format()'s %F writes is this text,
    // and is read too.
    // Also the day, the English month and the year, "26 October 1966", as
    // Reform::fromString reads them; never a year written twice
    // ("12 February 1715/16"), as Date's years all begin on 1 January.
    static constexpr std::optional<Date> fromString(std::string_view text) noexcept;

    // Whether month/day/year names a day that exists: year 1 or later, in
    // October 1582 only the days 1 to 4 and 15 to 31, and no later than
    // 9 July 5879611, the highest day number. fromYearMonthDay takes the
    // same days and those below year 1 too.
    static constexpr bool isValid(Month m, std::int32_t d, std::int32_t y) noexcept {
        return y >= 1 && fromYearMonthDay(y, m, d).has_value();
    }
    constexpr bool isValid() const noexcept { return isValid(month, day, year); }

    // Easter Sunday: by the Julian computus up to 1582 (the church's rule
    // then; a date of the Julian calendar, as the fields are), by the
    // Gregorian one from 1583. 19 April 1500, 10 April 1583, 20 April 2025.
    // Below year 1 the Julian computus carried back, still a Sunday. The
    // fields are month, day and `y`, as the rule gives them, for every `y`.
    static constexpr Date easter(std::int32_t y) noexcept;
    constexpr Date easter() const noexcept { return easter(year); }
    // Easter Sunday by the Julian computus, as the Orthodox churches keep it:
    // the Julian date its rule gives, as the day it is, so a Gregorian date
    // from 1583 on (2 May 2027; 20 April 2025, when the two agree). The
    // computus is history from 326 on, the years after the council of
    // Nicaea; before that, and below year 1, it is the rule carried back.
    // For a year beyond the 32-bit day numbers the day number wraps.
    static constexpr Date orthodoxEaster(std::int32_t y) noexcept {
        const detail::EasterDay julian = detail::julianComputus(y);
        return Date(detail::narrow(detail::julianDay(y, julian.month, julian.day)));
    }

    // First and last day of the daylight-saving window, both inside it.
    static Date dstStart(std::int32_t y) noexcept;
    static Date dstEnd(std::int32_t y) noexcept;
    Date dstStart() const noexcept { return dstStart(year); }
    Date dstEnd() const noexcept { return dstEnd(year); }
    bool inDaylightSaving() const noexcept { return dstStart() <= *this && *this <= dstEnd(); }

    // 0 to 7, eight steps per mean lunar month of 29.53 days. The product
    // below wraps at 2^32 on purpose (after 20 February 1214 and after
    // 29 April 2427), and the sequence jumps there.
    constexpr std::uint8_t moonPhase() const noexcept {
        const std::uint32_t p = static_cast<std::uint32_t>(dayNumber) * 9693u;  // mod 2^32
        const std::uint32_t q = p / 35780u;                                     // 9693/35780 ~ 8/29.5306
        return static_cast<std::uint8_t>((q - 4u) & 7u);
    }

    // 0: day, 1: month, 2: year - 1900, each in its lowest 8 bits; else 0xFF.
    constexpr std::uint8_t component(std::uint32_t selector) const noexcept {
        switch (selector) {
        case 0: return static_cast<std::uint8_t>(day);
        case 1: return static_cast<std::uint8_t>(month);
        case 2: return static_cast<std::uint8_t>(std::int64_t{year} - 1900);
        default: return 0xFF;
        }
    }

private:
    static constexpr YearMonthDay view(const detail::Fields& f) noexcept { return {f.year, f.month, f.day}; }
    constexpr std::int32_t computeDayNumber() const noexcept {
        return detail::narrow(detail::dayCount(month, day, year));
    }
    // Stores `n` and derives the fields from it.
    constexpr void setFromDayNumber(std::int32_t n) noexcept {
        dayNumber = n;
        const detail::Fields f = detail::fieldsOfDayNumber(n);
        year = f.year;
        month = static_cast<Month>(f.month);
        day = f.day;
    }

    // The date of Julian or Gregorian fields, checked.
    static constexpr std::optional<Date> fromProleptic(int y, int m, int d, bool gregorian) noexcept {
        if (m < 1 || m > 12 || d < 1 || y <= -detail::yearBound || y >= detail::yearBound)
            return std::nullopt;
        if (d > detail::monthLength(m, detail::isLeapYear(y, gregorian))) return std::nullopt;
        const Month month = static_cast<Month>(m);
        const std::int64_t n = gregorian ? detail::gregorianDay(y, month, d) : detail::julianDay(y, month, d);
        if (!detail::fitsDayNumber(n)) return std::nullopt;
        return Date(detail::narrow(n));
    }
};

// A calendar reform of one's own: the Julian calendar up to the day before
// the first Gregorian day, the Gregorian one from it, as each country
// changed. Date's own calendar is Reform::pope(): Thursday 4 October 1582,
// then Friday 15 October 1582.
//
//   const Reform britain = Reform::britain();      // 2 September 1752, then 14 September
//   britain.fromFields(1616, 4, 23)->gregorian();   // {1616, 5, 3}: Shakespeare died on
//                                                   // Gregorian 3 May 1616
//   britain.fromFields(1700, 2, 29).has_value();    // true: a Julian leap day there
//   britain.toString(Date::fromGregorian(1752, 9, 14).value() - 1);  // "1752-09-02"
//   britain.daysInMonth(1752, 9);                   // 19: the 1st and 2nd, then 14 to 30
//   britain.lastDayOfMonth(1752, 9);                // 30
//   britain.dayOfYear(*britain.fromString("1752-09-14"));  // 247
//   britain.fields(britain.easter(1701));           // {1701, 4, 20}: Julian, Gregorian 1 May
//
// Every answer counts the days the calendar had: a month is the days that
// carry its name, and a year those from its first day to the next year's.
// Years count from 1 January, as historians give them. A reform also
// carries the start of the legal year, which only %L of format() and
// fromString read: England's legal year began on 25 March up to the legal
// year 1750, so 12 February of the January year 1716 was written
// "12 February 1715/16", and Reform::britain() writes and reads it so.
//
//   format(*britain.fromFields(1716, 2, 12), britain, "%e %B %L");  // "12 February 1715/16"
//   britain.fromString("12 February 1715/16");  // January year 1716: fields {1716, 2, 12}
//   britain.fromString("12 February 1716");     // std::nullopt: then written 1715/16
//   Reform::at(1582, 10, 15)->withYearStart(3, 1, 1796);  // a legal year from 1 March
//
// Sweden's own path (no leap day in 1700, a 30 February
// in 1712, back to the Julian calendar, and the change of 1753) is not
// modelled: Reform::sweden() is the change of 1753 alone.
class Reform {
public:
    // The reform whose first Gregorian day is Gregorian `y`-`m`-`d`; empty
    // for a day that does not exist, or one before 1 March 300, before which
    // the Gregorian calendar is not ahead of the Julian one and no day would
    // be dropped.
    static constexpr std::optional<Reform> at(int y, int m, int d) noexcept {
        const std::optional<Date> first = Date::fromGregorian(y, m, d);
        if (!first || *first < *Date::fromGregorian(300, 3, 1)) return std::nullopt;
        return Reform(*first);
    }
    static constexpr Reform pope() noexcept {  // after 4 October 1582
        return *at(detail::popeFirstGregorianDay.year, detail::popeFirstGregorianDay.month,
                   detail::popeFirstGregorianDay.day);
    }
    // After 2 September 1752; the legal year from 25 March up to the
    // legal year 1750, which ran to 24 March 1751.
    static constexpr Reform britain() noexcept { return *at(1752, 9, 14)->withYearStart(3, 25, 1750); }
    static constexpr Reform sweden() noexcept { return *at(1753, 3, 1); }   // after 17 February 1753
    static constexpr Reform russia() noexcept { return *at(1918, 2, 14); }  // after 31 January 1918

    constexpr Date firstGregorianDay() const noexcept { return first_; }

    // The same calendar with a legal year that began on `month`/`day` up
    // to and including the legal year `lastLegalYear`, each legal year
    // named after the January year it began in; from the January year
    // lastLegalYear + 1 on, 1 January. So the days from 1 January to the
    // day before the start, in the January years up to lastLegalYear + 1,
    // belong to the legal year before, and are dual-dated (%L, fromString).
    // Empty unless month/day is a day of every year (1 to 12, and up to the
    // month's length in a common year: no 29 February). A start on
    // 1 January dates no day twice whatever lastLegalYear says, and is kept
    // as at() gives it, with lastLegalYear() the lowest int, so that
    // reforms equal in their days and their years compare equal.
    constexpr std::optional<Reform> withYearStart(int month, int day, int lastLegalYear) const noexcept {
        if (month < 1 || month > 12 || day < 1 || day > detail::monthLength(month, false))
            return std::nullopt;
        Reform r(first_);
        if (month != 1 || day != 1) {
            r.startMonth_ = month;
            r.startDay_ = day;
            r.lastLegalYear_ = lastLegalYear;
        }
        return r;
    }
    // The legal year's start and the last legal year counted from it: 3,
    // 25 and 1750 for britain(); 1, 1 and the lowest int for the others.
    constexpr int yearStartMonth() const noexcept { return startMonth_; }
    constexpr int yearStartDay() const noexcept { return startDay_; }
    constexpr int lastLegalYear() const noexcept { return lastLegalYear_; }
    // Whether the date lies in a legal year other than its January year,
    // and is written with both: British 24 March 1751 is, 25 March 1751
    // and 1 January 1752 are not.
    constexpr bool isDualDated(const Date& date) const noexcept {
        const YearMonthDay f = fields(date);
        return std::int64_t{f.year} <= std::int64_t{lastLegalYear_} + 1 &&
               (f.month < startMonth_ || (f.month == startMonth_ && f.day < startDay_));
    }

    // The year, month and day of `date` in this calendar.
    constexpr YearMonthDay fields(const Date& date) const noexcept {
        return date < first_ ? date.julian() : date.gregorian();
    }
    // The date of a year, month and day of this calendar; empty for a day it
    // does not have (one the reform dropped, a Gregorian 29 February 1700
    // before a reform after it) or beyond the 32-bit day numbers.
    constexpr std::optional<Date> fromFields(int y, int m, int d) const noexcept {
        const std::optional<std::int64_t> n = dayNumberOf(y, m, d);
        if (!n || !detail::fitsDayNumber(*n)) return std::nullopt;
        return Date(detail::narrow(*n));
    }

    // 1 for the first day of the date's year: 247 for British 14 September
    // 1752, 355 for 31 December that year.
    constexpr std::int32_t dayOfYear(const Date& date) const noexcept {
        return detail::narrow(date.getDayNumber() - firstOfMonth(fields(date).year, 1) + 1);
    }
    // The days month `m` of year `y` had: 19 in Britain's September 1752; 0
    // for months outside 1 to 12, and for a month wholly inside the gap of a
    // reform so late that the calendars are years apart.
    constexpr std::int32_t daysInMonth(int y, int m) const noexcept {
        if (m < 1 || m > 12) return 0;
        return detail::narrow(firstOfMonth(y, m + 1) - firstOfMonth(y, m));
    }
    // The number of the month's last day: 30 in Britain's September 1752,
    // 17 in Sweden's February 1753, 31 in the Pope's October 1582 of 21
    // days; 0 where daysInMonth is 0.
    constexpr std::int32_t lastDayOfMonth(int y, int m) const noexcept {
        if (daysInMonth(y, m) == 0) return 0;
        const std::int64_t last = firstOfMonth(y, m + 1) - 1;
        const auto month = static_cast<detail::Month>(m);
        const std::int64_t first =
            last < firstDay() ? detail::julianDay(y, month, 1) : detail::gregorianDay(y, month, 1);
        return detail::narrow(last - first + 1);
    }
    // Whether February has a 29th day in this calendar: Britain's 1700 has,
    // that of a reform on 1 March 1700 has not (its February ended on Julian
    // 18 February).
    constexpr bool isLeapYear(int y) const noexcept { return lastDayOfMonth(y, 2) == 29; }
    // The days of year `y` in this calendar: 355 in Britain's 1752.
    constexpr std::int32_t daysInYear(int y) const noexcept {
        return detail::narrow(firstOfMonth(y, 13) - firstOfMonth(y, 1));
    }
    // The week of the date's month, weeks running Monday to Sunday, week 1
    // holding the month's first day; counted over the days the month had,
    // as Date::weekOfMonth counts October 1582's: British Thursday
    // 14 September 1752 is in week 1, with Tuesday 1 September.
    constexpr std::int32_t weekOfMonth(const Date& date) const noexcept {
        const YearMonthDay f = fields(date);
        return weekOfMonth(date, firstOfMonth(f.year, f.month));
    }

    // Easter Sunday of year `y`: by the Julian computus while its Easter
    // falls before the first Gregorian day, else by the Gregorian one. So
    // the Pope's calendar and Britain's kept it: Britain's Julian Easter of
    // 1752 (Julian 29 March) came before the reform, and its Gregorian one
    // began with 1753. Where the church kept the Julian computus after the
    // civil reform (Russia, Greece), its Easter is Date::orthodoxEaster.
    // For a year beyond the 32-bit day numbers the day number wraps.
    constexpr Date easter(int y) const noexcept { return Date(detail::narrow(easterOf(y).dayNumber)); }

    // The date's text in this calendar, in the form of Date::toChars.
    constexpr char* toChars(const Date& date, char* first, char* last) const noexcept {
        return fields(date).toChars(first, last);
    }
    std::string toString(const Date& date) const { return fields(date).toString(); }
    // The date of a text in one of two forms, of a day this calendar has,
    // and nothing else (no blanks before or after, one blank between words):
    // - exactly what toChars(), toString() and format()'s %F write, in the
    //   form Date::fromString reads: "1752-09-02" and "1752-09-14" under
    //   britain(), not "1752-09-05"; "+10000-01-01", "-00043-03-15";
    // - the day (one or two digits: "1" or "01"), the month's English name
    //   and the year as format()'s %L writes it: "12 February 1715/16",
    //   "25 March 1751", "14 September 1752". A day the legal year dates
    //   twice is read only in the dual form, its second year the last two
    //   digits of the year after the first ("1699/00"); any other day only
    //   with one year. So under britain() "12 February 1716" and
    //   "12 February 1715/17" are refused, and so is "12 April 1715/16".
    constexpr std::optional<Date> fromString(std::string_view text) const noexcept {
        if (text.find(' ') != std::string_view::npos) return fromWords(text);
        const bool expanded = !text.empty() && (text[0] == '+' || text[0] == '-');
        const std::size_t sign = expanded ? 1 : 0;
        const std::size_t digits = text.size() < 6 + sign ? 0 : text.size() - 6 - sign;  // of the year
        if (expanded ? digits < 5 || digits > 7 : digits != 4) return std::nullopt;
        const std::size_t dash = sign + digits;
        if (text[dash] != '-' || text[dash + 3] != '-') return std::nullopt;
        const auto number = [text](std::size_t from, std::size_t to, std::int32_t& value) {
            value = 0;
            for (std::size_t i = from; i < to; ++i) {
                if (text[i] < '0' || text[i] > '9') return false;
                value = value * 10 + (text[i] - '0');  // at most 9999999
            }
            return true;
        };
        std::int32_t y = 0, m = 0, d = 0;
        if (!number(sign, dash, y) || !number(dash + 1, dash + 3, m) || !number(dash + 4, dash + 6, d))
            return std::nullopt;
        if (!expanded && y == 0) return std::nullopt;  // year 0 is "+00000"
        if (expanded) {
            // One canonical form a day: no more digits than five or the year's
            // own, no sign on a year of four digits, no -00000.
            if (digits > 5 && text[1] == '0') return std::nullopt;
            if (text[0] == '-' ? y == 0 : y >= 1 && y <= 9999) return std::nullopt;
            if (text[0] == '-') y = -y;
        }
        return fromFields(y, m, d);
    }

    friend constexpr bool operator==(const Reform&, const Reform&) = default;

private:
    friend class Date;
    constexpr explicit Reform(Date first) noexcept : first_(first) {}
    // fromString's second form: "12 February 1715/16", "25 March 1751".
    constexpr std::optional<Date> fromWords(std::string_view text) const noexcept {
        std::size_t i = 0;
        // The digits from i on, at most `most` of them, as a number;
        // `count` of them, 0 when there are none or more than `most`.
        const auto number = [text, &i](std::size_t most, std::size_t& count) {
            std::int64_t value = 0;
            count = 0;
            for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++count) {
                if (count == most) {
                    count = 0;
                    return value;
                }
                value = value * 10 + (text[i] - '0');
            }
            return value;
        };
        const auto blank = [text, &i] { return i < text.size() && text[i++] == ' '; };
        std::size_t count = 0;
        const std::int64_t d = number(2, count);
        if (count == 0 || !blank()) return std::nullopt;
        const std::size_t nameEnd = text.find(' ', i);
        if (nameEnd == std::string_view::npos) return std::nullopt;
        const auto name =
            std::find(detail::monthNames.begin(), detail::monthNames.end(), text.substr(i, nameEnd - i));
        if (name == detail::monthNames.end()) return std::nullopt;
        const auto m = static_cast<int>(name - detail::monthNames.begin()) + 1;
        i = nameEnd + 1;
        // The year as %Y writes it: at least four digits, no zero before a
        // fifth, '-' below 0; no more than nine.
        const bool negative = i < text.size() && text[i] == '-';
        if (negative) ++i;
        const std::size_t yearStart = i;
        std::int64_t y = number(9, count);
        if (count < 4 || (count > 4 && text[yearStart] == '0') || (negative && y == 0)) return std::nullopt;
        if (negative) y = -y;
        const bool dual = i < text.size() && text[i] == '/';
        if (dual) {
            ++i;
            const std::int64_t last = number(2, count);
            if (count != 2 || detail::floorMod<100>(++y) != last) return std::nullopt;
        }
        if (i != text.size()) return std::nullopt;
        const std::optional<Date> date = fromFields(static_cast<int>(y), m, static_cast<int>(d));
        if (!date || isDualDated(*date) != dual) return std::nullopt;
        return date;
    }
    constexpr std::int64_t firstDay() const noexcept { return first_.getDayNumber(); }
    // The day number, not wrapped, that begins month `m` of year `y` here,
    // for every 32-bit year and `m` as the conversions read it (13 is the
    // January after, below 1 January): its Julian 1st while that is before
    // the reform, else its Gregorian 1st once that is from the reform on,
    // else (a 1st the reform dropped, or a month inside a long gap) the
    // reform's first day.
    constexpr std::int64_t firstOfMonth(std::int64_t y, int m) const noexcept {
        const auto month = static_cast<detail::Month>(m);
        if (const std::int64_t julian = detail::julianDay(y, month, 1); julian < firstDay()) return julian;
        // Only for years from 300 on, where the Gregorian day is exact.
        return std::max(detail::gregorianDay(y, month, 1), firstDay());
    }
    // The day number, not wrapped, of a day this calendar has, for every
    // 32-bit year; empty for any other fields.
    constexpr std::optional<std::int64_t> dayNumberOf(int y, int m, int d) const noexcept {
        if (d < 1 || d > lastDayOfMonth(y, m)) return std::nullopt;
        const auto month = static_cast<detail::Month>(m);
        if (const std::int64_t julian = detail::julianDay(y, month, d); julian < firstDay()) return julian;
        if (const std::int64_t gregorian = detail::gregorianDay(y, month, d); gregorian >= firstDay())
            return gregorian;
        return std::nullopt;  // a day the reform dropped
    }
    // The week of the month of `date`, whose month began on day number
    // `monthStart`, not wrapped.
    static constexpr std::int32_t weekOfMonth(const Date& date, std::int64_t monthStart) noexcept {
        // The days since the month's first day as they passed: in October
        // 1582 the ten the reform dropped are not among them; elsewhere this
        // is day - 1. Wrapped as the day numbers are, so that fields beyond
        // them count on as their day numbers do.
        const std::int64_t since = detail::narrow(std::int64_t{date.getDayNumber()} - monthStart);
        const std::int64_t firstWeekday = detail::floorMod<7>(date.dayOfWeek() - 1 - since) + 1;  // [1:7]
        return detail::narrow((firstWeekday + since - date.dayOfWeek()) / 7 + 1);
    }
    // Easter Sunday of year `y` here: its day number, not wrapped, and its
    // month and day in this calendar.
    struct Feast {
        std::int64_t dayNumber;
        detail::Month month;
        std::int32_t day;
    };
    constexpr Feast easterOf(int y) const noexcept {
        const detail::EasterDay julian = detail::julianComputus(y);
        if (const std::int64_t n = detail::julianDay(y, julian.month, julian.day); n < firstDay())
            return {n, julian.month, julian.day};
        const detail::EasterDay gregorian = detail::gregorianComputus(y);  // y from 300 on
        return {detail::gregorianDay(y, gregorian.month, gregorian.day), gregorian.month, gregorian.day};
    }

    Date first_;
    int startMonth_ = 1;
    int startDay_ = 1;
    int lastLegalYear_ = std::numeric_limits<int>::min();
};

// Date's own answers, as the Pope's reform gives them; constexpr here so
// that each is computed from the reform's first day as a constant.
constexpr std::int32_t Date::dayOfYear() const noexcept {
    constexpr Reform pope = Reform::pope();
    return detail::narrow(dayNumber - pope.firstOfMonth(year, 1) + 1);
}
constexpr std::int32_t Date::daysInMonth(Month m, std::int32_t y) noexcept {
    constexpr Reform pope = Reform::pope();
    return pope.daysInMonth(y, m);
}
constexpr std::int32_t Date::lastDayOfMonth(Month m, std::int32_t y) noexcept {
    constexpr Reform pope = Reform::pope();
    return pope.lastDayOfMonth(y, m);
}
constexpr std::int32_t Date::daysInYear(std::int32_t y) noexcept {
    constexpr Reform pope = Reform::pope();
    return pope.daysInYear(y);
}
constexpr bool Date::isLeapYear(std::int32_t y) noexcept {
    constexpr Reform pope = Reform::pope();
    return pope.isLeapYear(y);
}
constexpr std::optional<Date> Date::fromYearMonthDay(int y, int m, int d) noexcept {
    constexpr Reform pope = Reform::pope();
    return pope.fromFields(y, m, d);
}
constexpr std::int32_t Date::weekOfMonth() const noexcept {
    constexpr Reform pope = Reform::pope();
    return Reform::weekOfMonth(*this, pope.firstOfMonth(year, month));
}
constexpr Date Date::easter(std::int32_t y) noexcept {
    constexpr Reform pope = Reform::pope();
    const Reform::Feast feast = pope.easterOf(y);
    return Date(feast.month, feast.day, y);
}

constexpr Date Date::addMonths(std::int32_t n) const noexcept {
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

constexpr Date Date::addYears(std::int32_t n) const noexcept {
    // The sum of the lengths of the years moved into is the distance between
    // the 1 January that begins the first of them and the one after the last.
    const std::int64_t y = year;
    std::int64_t days = 0;
    if (n > 0) days = detail::firstOfYear(y + n + 1) - detail::firstOfYear(y + 1);
    if (n < 0) days = detail::firstOfYear(y + n) - detail::firstOfYear(y);
    return Date(detail::narrow(dayNumber + days));
}
constexpr char* Date::toChars(char* first, char* last) const noexcept {
    constexpr Reform pope = Reform::pope();
    return pope.toChars(*this, first, last);  // 31 February 2001 reads 2001-03-03
}
constexpr std::optional<Date> Date::fromString(std::string_view text) noexcept {
    constexpr Reform pope = Reform::pope();
    return pope.fromString(text);
}

// The text of `date` by `spec`, as std::chrono writes a date in the C
// locale, without <format>: the characters of `spec` as they stand but for
// each conversion, a '%' and a letter, which writes
//
//   %Y  the year, at least four digits, '-' below 0: "1966", "0999", "10000", "-0044"
//   %C  the year / 100, floored, at least two digits: "19", "100", "-01" for -44
//   %y  the year % 100, floored, two digits: "66", "56" for -44 (%C%y is the year)
//   %m %d  the month and the day, two digits; %e the day, a blank before one digit
//   %j  the day of the year, three digits: "299"
//   %L  the year as it was written then, under a reform whose legal year
//       began on another day than 1 January (Reform::withYearStart): for a
//       day before that start, in the years it held, the legal year, a '/'
//       and the last two digits of the January year ("1715/16", "1699/00");
//       otherwise as %Y. Under Date's own calendar always as %Y
//   %F  toString()'s text: "1966-10-26", "+10000-01-01", "-00043-03-15"
//   %D %x  %m/%d/%y: "10/26/66"
//   %B %b %h  "October", "Oct", "Oct"; %A %a  "Wednesday", "Wed"
//   %u  dayOfWeek(), 1 for Monday to 7; %w  0 for Sunday to 6
//   %G %g %V  the ISO 8601 week-year as %Y and as %y, and the week, two digits
//   %U %W  the week of the year, two digits: weeks from Sunday (%U) or Monday
//          (%W), days before the year's first such day in week 00
//   %n %t %%  a newline, a tab, a '%'
//
// and %EC %Ex %Ey %EY %Od %Oe %Om %Ou %OU %OV %Ow %OW %Oy as the plain ones.
// The date is the day it stands for, as toString() writes it: Date(2, 31,
// 2001) formats as 3 March 2001.
//
//   format(Date(9, 14, 1752), "%A %e %B %Y");   // "Thursday 14 September 1752"
//   format(Date(12, 29, 2025), "%G-W%V-%u");    // "2026-W01-1"
//   format(Date(1, 1, 2000), "%F is day %j, %a"); // "2000-01-01 is day 001, Sat"
//   format(*Date::fromJulian(1751, 3, 24), Reform::britain(), "%d %B %L");  // "24 March 1750/51"
//   format(Date(1, 1, 2000), "%c"), format(Date(1, 1, 2000), "100%")  // "", "": refused
//
// An empty result is a refusal: a spec with any other conversion (a time's
// too, %c, %H), a modifier on another letter, or a '%' at its end gives
// an empty string, as the empty spec does; every other spec gives at least
// one character. Under a reform, the year, month, day, names, %j, %U and
// %W are that calendar's own, and %F its toString(): British 14 September
// 1752 is %j 247, and 2 September 1752 the day before it. %G, %g, %V, %u
// and %w are the same day's anywhere, the ISO week proleptic Gregorian as
// isoWeek() counts it. Each may allocate, and so throw std::bad_alloc.
std::string format(const Date& date, std::string_view spec);
std::string format(const Date& date, const Reform& reform, std::string_view spec);

// Text and streams; `>>` skips blanks, reads one word, and on a word that
// is not a date sets failbit and leaves `date` as it was.
std::ostream& operator<<(std::ostream& out, const Date& date);
std::istream& operator>>(std::istream& in, Date& date);

static_assert(std::is_trivially_copyable_v<Date>);
static_assert(Date(10, 4, 1582).getDayNumber() == Date::lastJulianDay);
static_assert(Date(10, 15, 1582).getDayNumber() == Date::lastJulianDay + 1);
static_assert(Date(1, 1, 1).dayOfWeek() == 6, "day number 1 is a Saturday");
static_assert(Date(Date::lastJulianDay).day == 4 && Date(Date::lastJulianDay + 1).day == 15);
static_assert(Reform::pope().firstGregorianDay() == Date(Date::lastJulianDay + 1));

static_assert(Date(1, 1, 2021).isoWeekYear() == 2020 && Date(1, 1, 2021).isoWeek() == 53);
static_assert(Date(12, 25, 1581).isoWeekYear() == 1582 && Date(12, 25, 1581).isoWeek() == 1,
              "Julian 25 December 1581 is Gregorian 4 January 1582");

}  // namespace kronvar

// Equal dates, equal hashes: the day number is what == compares.
template <>
struct std::hash<kronvar::Date> {
    std::size_t operator()(const kronvar::Date& d) const noexcept {
        return std::hash<std::int32_t>{}(d.dayNumber);
    }
};
