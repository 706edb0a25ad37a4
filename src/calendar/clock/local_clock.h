// SPDX-License-Identifier: MIT
// The one reading of the system clock, which Date::today() and the program
// share: the local date and time, its milliseconds and its offset from
// UTC, all of one instant. Not installed: kronvar/date.h is the calendar
// library's interface, and Date::today() what it offers of the clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

#ifdef _WIN32
struct _FILETIME;
struct _TIME_ZONE_INFORMATION;
#endif

namespace kronvar {

struct ClockReading {
    std::tm local{};               // the local date and time to the second, truncated
    std::int32_t millisecond = 0;  // [0:999], truncated as the seconds are
    std::int32_t utcOffset = 0;    // local time minus UTC at that instant, in seconds
};

// Reads the system clock once. On POSIX systems the local time is that of
// the zone TZ names (clock_gettime, then localtime_r); on Windows it is
// the system's own time zone, as the taskbar and %TIME% show it, whatever
// a TZ variable says (GetSystemTimeAsFileTime, then the system's rules).
// Empty when the clock cannot be read.
std::optional<ClockReading> readLocalClock() noexcept;

#ifdef _WIN32
// Instant `utc` as the local time of `zone`'s rules (nullptr: the
// system's zone). Empty where Windows cannot turn it (beyond the year 30827).
std::optional<ClockReading> clockReadingOf(const _FILETIME& utc, const _TIME_ZONE_INFORMATION* zone) noexcept;
#else
// Instant `t` as the local time of the zone TZ names now. Empty where the
// C library cannot turn it, or `t` has no nanoseconds [0:999999999].
std::optional<ClockReading> clockReadingOf(const std::timespec& t) noexcept;
#endif

}  // namespace kronvar
