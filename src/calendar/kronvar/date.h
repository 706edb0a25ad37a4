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
//   Date d(10, 26, 1966);          // 26 October 1966
//   d.getDayNumber();              // 718002
//   d.dayOfWeek();                 // 3 (Wednesday; 1 is Monday, 7 Sunday)
//   d.dayOfYear();                 // 299
//   Date(577737) + 1;              // 15 October 1582: the day after 4 October
//   Date(2, 31, 2001);             // keeps month 2, day 31; its day number is
//                                  // that of 3 March 2001
//   Date::isValid(2, 31, 2001);    // false
//   Date::fromYearMonthDay(2001, 2, 31);   // std::nullopt: the checked way, year first
//   Date::lastDayOfMonth(10, 1582);        // 31, though October 1582 had 21 days
//   Date::easter(1500);                    // 19 April 1500, a Sunday: the Julian computus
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
// for the three that work with std::string and streams: toString() may
// allocate, and the stream operators may, and throw where the caller has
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
    // most 14 characters, no terminator, and returns the end; nullptr when
    // [first, last) is too short, and then nothing is written.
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
    using Month = std::int8_t;  // [1:12]; 0 and 13 tolerated by the conversions

    struct DstRule {
        Month startWeekday;  // first day of the window: this weekday ...
        Month startMonth;    // ... searched forward from the 1st of this month
        Month endWeekday;    // last day of the window: this weekday ...
        Month endMonth;      // ... searched backward from the 31st of this month
    };

    static constexpr std::int32_t reformYear = 1582;
    static constexpr std::int32_t lastJulianDay = 577737;  // 4 October 1582
    static constexpr std::int32_t droppedDays = 10;        // 5 to 14 October 1582
    // Days of each month of a common year, by month number; entry 0 is 0.
    static constexpr std::array<std::int32_t, 13> monthLengthTable{0,  31, 28, 31, 30, 31, 30,
                                                                   31, 31, 30, 31, 30, 31};
    // Weekday numbers (1 Monday to 7 Sunday) by ((dayNumber mod 7) + 5) mod 7.
    static constexpr std::array<std::int8_t, 7> weekdayTable{7, 1, 2, 3, 4, 5, 6};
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
    // `dayNumber` is the day they run on to (3 March 2001).
    constexpr Date(Month m, std::int32_t d, std::int32_t y) noexcept { set(m, d, y); }
    // The day `dayOfYear - 1` days after 1 January of `y`, unchecked:
    // (0, 2000) is 31 December 1999 and (366, 1999) is 1 January 2000.
    // Explicit, so that no pair of numbers becomes a Date unasked.
    constexpr explicit Date(std::int32_t dayOfYear, std::int32_t y) noexcept {
        setFromDayNumber(narrow(std::int64_t{firstOfYear(y)} + dayOfYear - 1));
    }
    // The calendar date of day number `n`.
    constexpr explicit Date(std::int32_t n) noexcept { setFromDayNumber(n); }
    // The date of a broken-down time record; only tm_mon, tm_mday and tm_year
    // are read, and nothing is checked.
    constexpr explicit Date(const std::tm& t) noexcept
        : Date(static_cast<Month>(std::int64_t{t.tm_mon} + 1), t.tm_mday,
               narrow(std::int64_t{t.tm_year} + 1900)) {}

    // Today in local time, read once from the system clock; 1 January of
    // year 1 when the clock cannot be read.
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
        return Date(narrow(std::int64_t{jdn} - julianDayOffset));
    }
    // The Julian Day Number: dayNumber + 1721423, so 2440588 for 1 January
    // 1970. Wraps modulo 2^32 above day number 2^31 - 1 - 1721423 (in the
    // year 5874898).
    constexpr std::int32_t julianDayNumber() const noexcept {
        return narrow(std::int64_t{dayNumber} + julianDayOffset);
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
    constexpr std::int8_t dayOfWeek() const noexcept {
        // Floored remainder: the week keeps its rhythm below day number 1.
        const std::int32_t k = ((dayNumber % 7) + 7 + 5) % 7;  // [0:6]
        return weekdayTable[static_cast<std::size_t>(k)];
    }

    // 1 for 1 January; 355 for 31 December 1582.
    constexpr std::int32_t dayOfYear() const noexcept {
        return narrow(std::int64_t{dayNumber} - firstOfYear(year) + 1);
    }

    // Length of month `m` of year `y`: 21 for October 1582, 0 for months
    // outside 1 to 12.
    static constexpr std::int32_t daysInMonth(Month m, std::int32_t y) noexcept {
        if (m < 0 || m > 12) return 0;
        if (m == 10 && y == reformYear) return 21;
        return monthLengthTable[static_cast<std::size_t>(m)] + (m == 2 && isLeapYear(y) ? 1 : 0);
    }
    constexpr std::int32_t daysInMonth() const noexcept { return daysInMonth(month, year); }

    // The last day of month `m` of year `y`: 31 for October 1582, whose 21
    // days end on the 31st; otherwise daysInMonth. 0 for months outside 1
    // to 12. Date(m, lastDayOfMonth(m, y), y) is always the month's last day.
    static constexpr std::int32_t lastDayOfMonth(Month m, std::int32_t y) noexcept {
        return m == 10 && y == reformYear ? 31 : daysInMonth(m, y);
    }
    constexpr std::int32_t lastDayOfMonth() const noexcept { return lastDayOfMonth(month, year); }

    // The date of year `y`, month `m` and day `d`, in that order and as
    // plain ints, checked: empty unless the day exists in the calendar of
    // its year (no 29 February 1700, no 10 October 1582; years 0 and below
    // in the proleptic Julian calendar) and has a 32-bit day number, from
    // 16 March -5879489 to 9 July 5879611. Unlike the unchecked constructor,
    // an int month of 265 is refused, not taken modulo 256; unlike isValid,
    // which keeps to years from 1, year 0 and below are taken.
    static constexpr std::optional<Date> fromYearMonthDay(int y, int m, int d) noexcept {
        if (m < 1 || m > 12 || !existsInItsCalendar(static_cast<Month>(m), d, y)) return std::nullopt;
        const std::int64_t n = dayCount(static_cast<Month>(m), d, y);
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return Date(static_cast<Month>(m), d, y);
    }

    // The same day in the proleptic Julian calendar (every fourth year a leap
    // year, back to the first day number) and in the proleptic Gregorian one
    // (as std::chrono counts, but with 32-bit years): 15 October 1582 is
    // Julian 5 October 1582; 4 October 1582 is Gregorian 14 October.
    constexpr YearMonthDay julian() const noexcept {
        return fieldsOfLiftedCount(julianLiftedCount(dayNumber));
    }
    constexpr YearMonthDay gregorian() const noexcept { return gregorianFields(dayNumber); }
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
    static constexpr std::int32_t daysInYear(std::int32_t y) noexcept {
        return y == reformYear ? 355 : (isLeapYear(y) ? 366 : 365);
    }
    constexpr std::int32_t daysInYear() const noexcept { return daysInYear(year); }

    // Every fourth year before 1582 (100 and 1500 included); from 1582 on also
    // not the centuries, except every fourth (1600 and 2000 are, 1900 is not).
    static constexpr bool isLeapYear(std::int32_t y) noexcept {
        // Bitwise rather than short-circuit: no branch to mispredict.
        const int julian = y < reformYear, notCentury = y % 100 != 0, fourthCentury = y % 400 == 0;
        return (y % 4 == 0) & (julian | notCentury | fourthCentury);
    }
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
        return Date(narrow(std::int64_t{d.dayNumber} + n));
    }
    friend constexpr Date operator-(const Date& d, std::int32_t n) noexcept {
        return Date(narrow(std::int64_t{d.dayNumber} - n));
    }
    // Days from `b` to `a`, wrapped to 32 bits.
    friend constexpr std::int32_t operator-(const Date& a, const Date& b) noexcept {
        return narrow(std::int64_t{a.dayNumber} - b.dayNumber);
    }
    constexpr Date& operator+=(std::int32_t n) noexcept {
        setFromDayNumber(narrow(std::int64_t{dayNumber} + n));
        return *this;
    }
    constexpr Date& operator-=(std::int32_t n) noexcept {
        setFromDayNumber(narrow(std::int64_t{dayNumber} - n));
        return *this;
    }
    // Prefix steps return the date itself, moved; postfix steps a copy of
    // the old value. With these the type is std::weakly_incrementable, so
    // std::views::iota(first, last) walks days.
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
        return Date(narrow(std::int64_t{dayNumber} + std::int64_t{7} * n));
    }
    // n months later by the fields: a day past the end of the target month
    // runs on into the next month for n >= 0 (31 January 2001 + 1 is
    // 3 March 2001) and is counted back from the end for n < 0
    // (31 March 2001 - 1 is 25 February 2001).
    Date addMonths(std::int32_t n) const noexcept;
    // n years later by the lengths of the years moved into, so a date before
    // March moving forward lands a day off across a leap year
    // (1 January 2004 + 1 is 31 December 2004), and 1582 counts 355 days.
    Date addYears(std::int32_t n) const noexcept;

    // Whole years from `other` to this date, by an age rule on the fields:
    // the full year counts on the anniversary.
    constexpr std::int32_t wholeYearsSince(const Date& other) const noexcept {
        const bool beforeAnniversary = month < other.month || (month == other.month && day < other.day);
        return narrow(std::int64_t{year} - other.year - (beforeAnniversary ? 1 : 0));
    }
    // dayOfYear() / 7 + 1: days 1 to 6 are week 1, not tied to weekdays.
    constexpr std::int32_t weekOfYear() const noexcept { return dayOfYear() / 7 + 1; }
    // Weeks run Monday to Sunday; week 1 holds the 1st. Real days are
    // counted, so in October 1582 Monday 1 to Sunday 17 October is week 1.
    std::int32_t weekOfMonth() const noexcept;
    // weekOfYear() of 31 December: 53, and 51 in 1582.
    std::int32_t weeksInYear() const noexcept { return Date(12, 31, year).weekOfYear(); }

    // The ISO 8601 week date, weeks from Monday, week 1 the one that holds
    // the year's first Thursday. ISO 8601 counts in the Gregorian calendar,
    // so before the reform these are the week of the same day in the
    // proleptic Gregorian calendar, as std::chrono gives it: Julian
    // 25 December 1581 is Gregorian 4 January 1582, in 1582-W01. Unlike
    // weekOfYear(), the week may belong to the year before or after.
    constexpr std::int32_t isoWeek() const noexcept {  // [1:53]
        const std::int64_t thursday = thursdayOfWeek(dayNumber);
        const std::int32_t y = gregorianFields(thursday).year;
        return static_cast<std::int32_t>((thursday - gregorianDay(y, 1, 1)) / 7 + 1);
    }
    constexpr std::int32_t isoWeekYear() const noexcept {
        return gregorianFields(thursdayOfWeek(dayNumber)).year;
    }
    // 52 or 53: the weeks of ISO week-year `y`. They repeat every 400
    // years (146097 days are 20871 weeks), so any year is read as one of
    // 0 to 399.
    static constexpr std::int32_t isoWeeksInYear(std::int32_t y) noexcept {
        const std::int64_t inCycle = floorMod<400>(y);
        return static_cast<std::int32_t>((isoYearStart(inCycle + 1) - isoYearStart(inCycle)) / 7);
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
    constexpr char* toChars(char* first, char* last) const noexcept {
        const Date norm(dayNumber);  // 31 February 2001 reads 2001-03-03
        return YearMonthDay{norm.year, norm.month, norm.day}.toChars(first, last);
    }
    std::string toString() const;
    // The date of exactly the text toChars() writes, and nothing else:
    // "YYYY-MM-DD" for years 1 to 9999; for every other year a sign and at
    // least five digits, no more ("+00000-12-31" for year 0, "-04712-01-01",
    // "+10000-01-01"), from "-5879489-03-16" to "+5879611-07-09", the
    // lowest and highest 32-bit day numbers. The day must exist in the
    // calendar of its year (not 1582-10-05 to 1582-10-14; 1500-02-29 is
    // Julian, and exists). Unlike isValid, year 0 and below are read: text
    // round-trips for every day number. No blanks, no "+2001-01-01".
    static constexpr std::optional<Date> fromString(std::string_view text) noexcept {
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
        return fromYearMonthDay(y, m, d);
    }

    // Whether month/day/year names a day that exists: year 1 or later, and in
    // October 1582 only the days 1 to 4 and 15 to 31.
    static constexpr bool isValid(Month m, std::int32_t d, std::int32_t y) noexcept {
        return y >= 1 && existsInItsCalendar(m, d, y);
    }
    constexpr bool isValid() const noexcept { return isValid(month, day, year); }

    // Easter Sunday: by the Julian computus up to 1582 (the church's rule
    // then; a date of the Julian calendar, as the fields are), by the
    // Gregorian one from 1583. 19 April 1500, 10 April 1583, 20 April 2025.
    // For years below 1 the result is defined but has no calendar meaning.
    static Date easter(std::int32_t y) noexcept;
    Date easter() const noexcept { return easter(year); }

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
    // Every conversion goes through one count: the days from 1 March of
    // year 0 by the Julian rule (365 days a year, a leap day every fourth
    // year), the Julian count. Years start on 1 March, so that the leap day
    // ends the year, and months run from March (3) to February (14), as in
    // Neri and Schneider, "Euclidean affine functions and their application
    // to calendar algorithms" (2022). A Julian date's day number is its
    // count less the count of day number 0, 31 December of year 0; a
    // proleptic Gregorian date's is its count less the century leap days
    // the Gregorian rule leaves out, less 303, since that calendar's
    // 1 January of year 1 is day number 3. Date's own calendar takes the
    // Julian day up to 4 October 1582 and the Gregorian one after it. There
    // is one way each way, in 64 bits, with no branch between the calendars
    // or the months: which calendar a date is in is a choice no branch
    // predictor learns.
    static constexpr std::int64_t julianCountOfDayZero = 305;     // 31 December of year 0
    static constexpr std::int64_t gregorianCountOfDayZero = 303;  // Gregorian 29 December of year 0
    static constexpr std::int64_t daysInFourYears = 4 * 365 + 1;
    static constexpr std::int64_t daysInFourCenturies = 400 * 365 + 100 - 4 + 1;

    // The floored quotient and remainder of `a` by a positive constant, for
    // |a| < 2^42: a power of two is an arithmetic shift; any other divisor
    // one unsigned division by a constant (a multiplication, to the
    // compiler) of `a` moved up by a multiple of it.
    template <std::int64_t divisor>
    static constexpr std::int64_t floorDiv(std::int64_t a) noexcept {
        static_assert(divisor > 0);
        if constexpr ((divisor & (divisor - 1)) == 0) {
            return a >> std::countr_zero(static_cast<std::uint64_t>(divisor));  // floors, as C++20 defines
        } else {
            constexpr std::int64_t lift = (std::int64_t{1} << 42) / divisor + 1;  // lift * divisor > 2^42
            return static_cast<std::int64_t>(static_cast<std::uint64_t>(a + lift * divisor) /
                                             static_cast<std::uint64_t>(divisor)) -
                   lift;
        }
    }
    template <std::int64_t divisor>
    static constexpr std::int64_t floorMod(std::int64_t a) noexcept {  // [0, divisor)
        return a - divisor * floorDiv<divisor>(a);
    }

    // Wraps a wide intermediate into 32 bits (modulo 2^32, as C++20 defines).
    static constexpr std::int32_t narrow(std::int64_t v) noexcept { return static_cast<std::int32_t>(v); }

    // `a` if `condition`, else `b`, where the condition is one no
    // branch predictor learns (which calendar a random date is in): clang
    // is told so, and makes it a conditional move; GCC, which would branch
    // on a ternary, gets the choice as arithmetic.
    static constexpr std::int64_t select(bool condition, std::int64_t a, std::int64_t b) noexcept {
#ifdef __has_builtin
#if __has_builtin(__builtin_unpredictable)
        if (!std::is_constant_evaluated()) return __builtin_unpredictable(condition) ? a : b;
#endif
#endif
        return b + (a - b) * std::int64_t{condition};
    }

    // Days from 1 March to the 1st of month M [3:14] of the year from
    // 1 March: five months (March to July, August to December) take 153
    // days. Entries 0 to 2 are unused.
    static constexpr std::array<std::uint16_t, 15> marchMonthStarts = [] {
        std::array<std::uint16_t, 15> starts{};
        for (std::uint32_t M = 3; M < 15; ++M)
            starts[M] = static_cast<std::uint16_t>((153 * (M - 3) + 2) / 5);
        return starts;
    }();
    // Where each value of the month field starts (read as 0 to 255, so -1
    // is 255; below 1 is January, above 13 the January after): whether it
    // lies in the year from 1 March before (January and February do), and
    // its marchMonthStarts entry. A table read is quicker than working it
    // out (by 30% in the benchmark).
    struct MonthStart {
        std::uint16_t fromMarch;  // [0:337]
        std::uint16_t early;      // [0:1]
    };
    static constexpr std::array<MonthStart, 256> monthStarts = [] {
        std::array<MonthStart, 256> starts{};
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const std::int32_t m = std::clamp<std::int32_t>(static_cast<Month>(i), 1, 13);
            const std::int32_t early = m <= 2;
            starts[i] = {marchMonthStarts[static_cast<std::size_t>(m + 12 * early)],
                         static_cast<std::uint16_t>(early)};
        }
        return starts;
    }();

    // The lift: whole 400-year cycles added to a year or a day count, so
    // that every division below is an unsigned one by a constant (a
    // multiplication, to the compiler). `yearLift` years are `julianLift`
    // days by the Julian rule and `gregorianLift` by the Gregorian one.
    static constexpr std::int64_t liftCycles = std::int64_t{1} << 22;
    static constexpr std::int64_t yearLift = 400 * liftCycles;  // [2^30:2^31)
    static constexpr std::int64_t julianLift = 100 * daysInFourYears * liftCycles;
    static constexpr std::int64_t gregorianLift = daysInFourCenturies * liftCycles;
    // No year beyond +-2^23 has a 32-bit day number in any calendar here:
    // 2^23 years are more than 3 * 10^9 days.
    static constexpr std::int64_t yearBound = std::int64_t{1} << 23;

    // From the fields. The Julian count of 1 March of year `Y`
    // [-2^32:2^32]: an arithmetic shift floors. |result| < 2^41.
    static constexpr std::int64_t julianYearDays(std::int64_t Y) noexcept { return daysInFourYears * Y >> 2; }
    // The leap days the Gregorian rule leaves out of the Julian count up to
    // 1 March of year `Y` [0:2^32): one a century, but every fourth. Y / 100
    // and Y / 400 come from one product: 2^37 / 100 rounded up exceeds it by
    // 28 / 100, which times Y < 2^32 adds less than 1/100 to Y / 100 and so
    // never reaches the next whole number.
    static constexpr std::uint64_t centuryReciprocal = (std::uint64_t{1} << 37) / 100 + 1;
    static constexpr std::int64_t leftOutLeapDays(std::uint32_t Y) noexcept {
        const std::uint64_t scaled = Y * centuryReciprocal;                 // Y / 100 * 2^37
        return static_cast<std::int64_t>((scaled >> 37) - (scaled >> 39));  // centuries less every fourth
    }
    // The Julian count of year `y`, month `m` (as monthStarts reads it)
    // and day `d`, for |y| <= 2^32 and any 32-bit d: that of 1 March of its
    // year from 1 March, and the days from there.
    struct MarchCount {
        std::int64_t years;      // |years| < 2^42
        std::int64_t days;       // [-2^31 - 1:2^31 + 336]
        std::int64_t marchYear;  // y or y - 1
        constexpr std::int64_t count() const noexcept { return years + days; }
    };
    static constexpr MarchCount marchCount(std::int64_t y, Month m, std::int64_t d) noexcept {
        const MonthStart start = monthStarts[static_cast<std::uint8_t>(m)];
        const std::int64_t Y = y - start.early;
        return {julianYearDays(Y), start.fromMarch + d - 1, Y};
    }
    // The day number of a count read in the proleptic Julian or, for march
    // years [0:2^32), the proleptic Gregorian calendar.
    static constexpr std::int64_t julianDayOfCount(const MarchCount& c) noexcept {
        return c.count() - julianCountOfDayZero;
    }
    static constexpr std::int64_t gregorianDayOfCount(const MarchCount& c) noexcept {
        return c.count() - leftOutLeapDays(static_cast<std::uint32_t>(c.marchYear)) - gregorianCountOfDayZero;
    }
    // The day number of any fields, in 64 bits and not wrapped, for years
    // [-2^32:2^32]: the years before `y` as the rule of their time counts
    // them, the months before `m`, and `d`, then the reform's ten days out
    // of every count past 4 October 1582. So Date(1, 1000000, 1000) is day
    // 1364874, a Julian count with the ten days taken out, and months of
    // years up to 1582 count Julian leap days. From 1 March 1500 to the end
    // of February 1600 the Julian count is the Gregorian one with the ten
    // dropped days still in, so the calendar can be chosen by the year from
    // 1 March anywhere in that span.
    static constexpr std::int64_t dayCount(Month m, std::int64_t d, std::int64_t y) noexcept {
        // A count's Gregorian day number with the ten dropped days still in
        // lies `level` above its Julian one, less the left-out leap days;
        // these are 12 from 1500 to 1599, where the two agree. So a year
        // before the reform's is read as the reform's year, and its count
        // is the Julian one, without a choice between the calendars.
        constexpr std::int64_t level = julianCountOfDayZero - gregorianCountOfDayZero + droppedDays;  // 12
        static_assert(leftOutLeapDays(reformYear) == level);
        const MarchCount c = marchCount(y, m, d);
        const std::int64_t leftOut =
            leftOutLeapDays(static_cast<std::uint32_t>(std::max<std::int64_t>(c.marchYear, reformYear)));
        const std::int64_t count = c.years + (c.days - julianCountOfDayZero + level) - leftOut;
        return select(count > lastJulianDay, count - droppedDays, count);
    }
    // Day number of 1 January of `y` [-2^32:2^32], unwrapped.
    static constexpr std::int64_t firstOfYear(std::int64_t y) noexcept { return dayCount(1, 1, y); }
    constexpr std::int32_t computeDayNumber() const noexcept { return narrow(dayCount(month, day, year)); }
    // Day number of month `m` [1:12], day `d` of year `y`, |y| < yearBound,
    // in the proleptic Gregorian calendar: the year lifted into the span
    // the Gregorian count takes, which lifts the day by gregorianLift.
    static constexpr std::int64_t gregorianDay(std::int64_t y, Month m, std::int64_t d) noexcept {
        return gregorianDayOfCount(marchCount(y + yearLift, m, d)) - gregorianLift;
    }

    // To the fields. The Julian count of a Gregorian count `g` (from
    // Gregorian 1 March of year 0) [0:2^42], with the leap days left out of
    // its whole centuries put back: centuries of 36524 days but the first
    // of every four, of 36525. A count lifted by gregorianLift comes out
    // lifted by julianLift.
    static constexpr std::uint64_t julianCountOfGregorianCount(std::uint64_t g) noexcept {
        const std::uint64_t centuries = (4 * g + 3) / daysInFourCenturies;  // < 2^30
        return g + centuries - centuries / 4;
    }
    // The year, month and day of a Julian count lifted by julianLift
    // [0:2^42].
    static constexpr YearMonthDay fieldsOfLiftedCount(std::uint64_t count) noexcept {
        const std::uint64_t quarterDays = 4 * count + 3;
        const std::uint64_t marchYear = quarterDays / daysInFourYears;  // < 2^31
        // The day of the year from 1 March [0:365], and its month [3:14]:
        // (2141 r + 197913) / 2^16 is (5 r + 461) / 153 over the year (see
        // below), one multiplication and a shift for a division.
        const auto r = static_cast<std::uint32_t>(quarterDays % daysInFourYears / 4);
        const std::uint32_t M = (2141 * r + 197913) >> 16;
        const std::uint32_t early = (M + 3) >> 4;  // 1 for January and February
        // The day is read off the month starts rather than divided out: one
        // multiplication fewer.
        return {narrow(static_cast<std::int64_t>(marchYear + early) - yearLift),
                static_cast<std::int32_t>(M - 12 * early),
                static_cast<std::int32_t>(r - marchMonthStarts[M] + 1)};
    }
    static_assert(
        [] {
            for (std::uint32_t r = 0; r <= 365; ++r)
                if ((2141 * r + 197913) >> 16 != (5 * r + 461) / 153) return false;
            return true;
        }(),
        "the month of each day of a year from 1 March");
    // The lifted Julian count of day number `n` [-2^32:2^32] in the
    // proleptic Julian calendar.
    static constexpr std::uint64_t julianLiftedCount(std::int64_t n) noexcept {
        return static_cast<std::uint64_t>(n + julianCountOfDayZero + julianLift);
    }
    // The proleptic Gregorian fields of day number `n`, also of the days
    // just beyond 32 bits that an ISO week's Thursday may be.
    static constexpr YearMonthDay gregorianFields(std::int64_t n) noexcept {
        return fieldsOfLiftedCount(julianCountOfGregorianCount(
            static_cast<std::uint64_t>(n + gregorianCountOfDayZero + gregorianLift)));
    }
    // Stores `n` and derives the fields from it: past the reform its
    // Gregorian count, which needs no lift there, and up to it its Julian
    // one, both as lifted Julian counts.
    constexpr void setFromDayNumber(std::int32_t n) noexcept {
        dayNumber = n;
        const std::uint64_t gregorian = julianCountOfGregorianCount(static_cast<std::uint32_t>(n) +
                                                                    std::uint64_t{gregorianCountOfDayZero}) +
                                        julianLift;  // meaningful past the reform alone
        const std::int64_t count = select(n > lastJulianDay, static_cast<std::int64_t>(gregorian),
                                          static_cast<std::int64_t>(julianLiftedCount(n)));
        const YearMonthDay f = fieldsOfLiftedCount(static_cast<std::uint64_t>(count));
        year = f.year;
        month = static_cast<Month>(f.month);
        day = f.day;
    }

    // The date of Julian or Gregorian fields, checked.
    static constexpr std::optional<Date> fromProleptic(int y, int m, int d, bool gregorian) noexcept {
        if (m < 1 || m > 12 || d < 1 || y <= -yearBound || y >= yearBound) return std::nullopt;
        const bool leap = y % 4 == 0 && (!gregorian || y % 100 != 0 || y % 400 == 0);
        if (d > monthLengthTable[static_cast<std::size_t>(m)] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
        const Month month = static_cast<Month>(m);
        const std::int64_t n =
            gregorian ? gregorianDay(y, month, d) : julianDayOfCount(marchCount(y, month, d));
        if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return Date(narrow(n));
    }
    // Whether the day exists in its year's calendar, for any year.
    static constexpr bool existsInItsCalendar(Month m, std::int32_t d, std::int32_t y) noexcept {
        if (m < 1 || m > 12 || d < 1) return false;
        if (m == 10 && y == reformYear) return d <= 4 || (d >= 15 && d <= 31);
        return d <= daysInMonth(m, y);
    }

    // ISO weeks, through the proleptic Gregorian calendar. The Thursday of
    // the Monday-to-Sunday week of day number n.
    static constexpr std::int64_t thursdayOfWeek(std::int64_t n) noexcept {
        return n - floorMod<7>(n + 4) + 3;  // n + 4 is 0 mod 7 on a Monday
    }
    // The Monday that begins ISO week-year `y`, |y| < yearBound: that of
    // the week of 4 January.
    static constexpr std::int64_t isoYearStart(std::int64_t y) noexcept {
        return thursdayOfWeek(gregorianDay(y, 1, 4)) - 3;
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
//
// Years count from 1 January: England's legal year began on 25 March until
// 1752, and a date written "1 February 1715/16" is 1716 here; that count is
// left to the caller. Sweden's own path (no leap day in 1700, a 30 February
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
    static constexpr Reform pope() noexcept { return *at(1582, 10, 15); }    // after 4 October 1582
    static constexpr Reform britain() noexcept { return *at(1752, 9, 14); }  // after 2 September 1752
    static constexpr Reform sweden() noexcept { return *at(1753, 3, 1); }    // after 17 February 1753
    static constexpr Reform russia() noexcept { return *at(1918, 2, 14); }   // after 31 January 1918

    constexpr Date firstGregorianDay() const noexcept { return first_; }

    // The year, month and day of `date` in this calendar.
    constexpr YearMonthDay fields(const Date& date) const noexcept {
        return date < first_ ? date.julian() : date.gregorian();
    }
    // The date of a year, month and day of this calendar; empty for a day it
    // does not have (one the reform dropped, a Gregorian 29 February 1700
    // before a reform after it) or beyond the 32-bit day numbers.
    constexpr std::optional<Date> fromFields(int y, int m, int d) const noexcept {
        if (const std::optional<Date> gregorian = Date::fromGregorian(y, m, d);
            gregorian && *gregorian >= first_)
            return gregorian;
        if (const std::optional<Date> julian = Date::fromJulian(y, m, d); julian && *julian < first_)
            return julian;
        return std::nullopt;
    }
    // The date's text in this calendar, in the form of Date::toChars.
    constexpr char* toChars(const Date& date, char* first, char* last) const noexcept {
        return fields(date).toChars(first, last);
    }
    std::string toString(const Date& date) const { return fields(date).toString(); }
    // The days of year `y` in this calendar: 355 in Britain's 1752.
    constexpr std::int32_t daysInYear(int y) const noexcept {
        return static_cast<std::int32_t>(firstDayOfYear(std::int64_t{y} + 1) - firstDayOfYear(y));
    }

    friend constexpr bool operator==(const Reform&, const Reform&) = default;

private:
    constexpr explicit Reform(Date first) noexcept : first_(first) {}
    // The day number that begins year `y` here: its Julian 1 January while
    // that is before the reform, else its Gregorian 1 January once that is
    // from the reform on, else (a 1 January the reform dropped, or a whole
    // year inside a long gap) the reform's first day.
    constexpr std::int64_t firstDayOfYear(std::int64_t y) const noexcept {
        if (const std::optional<Date> julian = Date::fromJulian(static_cast<int>(y), 1, 1);
            julian && *julian < first_)
            return julian->getDayNumber();
        if (const std::optional<Date> gregorian = Date::fromGregorian(static_cast<int>(y), 1, 1);
            gregorian && *gregorian >= first_)
            return gregorian->getDayNumber();
        return first_.getDayNumber();
    }
    Date first_;
};

// Text and streams; `>>` skips blanks, reads one word, and on a word that
// is not a date sets failbit and leaves `date` as it was.
std::ostream& operator<<(std::ostream& out, const Date& date);
std::istream& operator>>(std::istream& in, Date& date);

static_assert(std::is_trivially_copyable_v<Date>);
static_assert(Date(10, 4, 1582).getDayNumber() == Date::lastJulianDay);
static_assert(Date(10, 15, 1582).getDayNumber() == Date::lastJulianDay + 1);
static_assert(Date(1, 1, 1).dayOfWeek() == 6, "day number 1 is a Saturday");
static_assert(Date(Date::lastJulianDay).day == 4 && Date(Date::lastJulianDay + 1).day == 15);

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
