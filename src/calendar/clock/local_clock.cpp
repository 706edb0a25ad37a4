// SPDX-License-Identifier: MIT
#include "clock/local_clock.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <time.h>
#endif

namespace kronvar {

#ifdef _WIN32
namespace {

// 100-ns ticks since 1601, as FILETIME counts them.
std::int64_t ticksOf(const FILETIME& t) {
    return static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

}  // namespace

std::optional<ClockReading> clockReadingOf(const FILETIME& utc, const TIME_ZONE_INFORMATION* zone) noexcept {
    // Local time minus UTC is taken from the two readings of this one
    // instant, so that the hour and the offset agree on either side of a
    // change of summer time. Both are truncated to the millisecond.
    SYSTEMTIME utcTime{}, localTime{};
    FILETIME utcMilliseconds{}, localMilliseconds{};
    if (FileTimeToSystemTime(&utc, &utcTime) == 0 ||
        SystemTimeToTzSpecificLocalTime(zone, &utcTime, &localTime) == 0 ||
        SystemTimeToFileTime(&utcTime, &utcMilliseconds) == 0 ||
        SystemTimeToFileTime(&localTime, &localMilliseconds) == 0)
        return std::nullopt;
    ClockReading reading;
    reading.local.tm_year = localTime.wYear - 1900;
    reading.local.tm_mon = localTime.wMonth - 1;
    reading.local.tm_mday = localTime.wDay;
    reading.local.tm_hour = localTime.wHour;
    reading.local.tm_min = localTime.wMinute;
    reading.local.tm_sec = localTime.wSecond;
    reading.local.tm_wday = localTime.wDayOfWeek;  // 0 Sunday, as in tm
    reading.local.tm_isdst = -1;
    reading.millisecond = localTime.wMilliseconds;
    // Whole seconds: within a day, as every zone's offset is.
    reading.utcOffset =
        static_cast<std::int32_t>((ticksOf(localMilliseconds) - ticksOf(utcMilliseconds)) / 10'000'000);
    return reading;
}

std::optional<ClockReading> readLocalClock() noexcept {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return clockReadingOf(now, nullptr);
}
#else
std::optional<ClockReading> clockReadingOf(const std::timespec& t) noexcept {
    if (t.tv_nsec < 0 || t.tv_nsec > 999'999'999) return std::nullopt;
    // localtime_r need not read TZ again; tzset makes it.
    tzset();
    ClockReading reading;
    if (localtime_r(&t.tv_sec, &reading.local) == nullptr) return std::nullopt;
    reading.millisecond = static_cast<std::int32_t>(t.tv_nsec / 1'000'000);
    reading.utcOffset = static_cast<std::int32_t>(reading.local.tm_gmtoff);  // within a day
    return reading;
}

std::optional<ClockReading> readLocalClock() noexcept {
    std::timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return std::nullopt;
    return clockReadingOf(now);
}
#endif

}  // namespace kronvar
