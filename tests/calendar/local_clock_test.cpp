// SPDX-License-Identifier: MIT
// The turning of one instant into the clock's record: local time, its
// milliseconds and its UTC offset, against Python's zoneinfo
// (fixtures/clock-zoneinfo.txt), in zones with offsets of half and
// quarter hours and on both sides of changes of summer time.
#include "clock/local_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace kronvar {
namespace {

struct Row {
    std::string zone;
    std::int64_t seconds;  // since 1970, UTC
    long nanoseconds;
    int year, month, day, hour, minute, second, millisecond, utcOffset;
};

std::vector<Row> zoneinfoRows() {
    std::istringstream in(kronvar::testing::readFile(KRONVAR_CALENDAR_FIXTURES "/clock-zoneinfo.txt"));
    std::vector<Row> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        Row r;
        std::istringstream(line) >> r.zone >> r.seconds >> r.nanoseconds >> r.year >> r.month >> r.day >>
            r.hour >> r.minute >> r.second >> r.millisecond >> r.utcOffset;
        rows.push_back(r);
    }
    return rows;
}

void expectReading(const std::optional<ClockReading>& reading, const Row& r) {
    ASSERT_TRUE(reading.has_value());
    const std::tm& t = reading->local;
    EXPECT_EQ(t.tm_year + 1900, r.year);
    EXPECT_EQ(t.tm_mon + 1, r.month);
    EXPECT_EQ(t.tm_mday, r.day);
    EXPECT_EQ(t.tm_hour, r.hour);
    EXPECT_EQ(t.tm_min, r.minute);
    EXPECT_EQ(t.tm_sec, r.second);
    EXPECT_EQ(reading->millisecond, r.millisecond);
    EXPECT_EQ(reading->utcOffset, r.utcOffset);
}

#ifdef _WIN32
// Each zone's rules as Windows keeps them (Bias: UTC minus standard time,
// in minutes; a change as month, weekday, week of the month, 5 the last,
// and the local hour and minute). They are today's rules, so rows from
// before 2000 are checked on POSIX systems alone.
TIME_ZONE_INFORMATION zone(LONG bias, SYSTEMTIME standard = {}, SYSTEMTIME daylight = {},
                           LONG daylightBias = 0) {
    TIME_ZONE_INFORMATION z{};
    z.Bias = bias;
    z.StandardDate = standard;
    z.DaylightDate = daylight;
    z.DaylightBias = daylightBias;
    return z;
}
SYSTEMTIME change(WORD month, WORD week, WORD hour, WORD minute = 0) {
    return {0, month, 0, week, hour, minute, 0, 0};
}

TEST(LocalClock, AnInstantBecomesTheLocalTimeOfTheZonesRules) {
    const std::map<std::string, TIME_ZONE_INFORMATION> zones{
        {"UTC", zone(0)},
        {"America/New_York", zone(300, change(11, 1, 2), change(3, 2, 2), -60)},
        {"Europe/Berlin", zone(-60, change(10, 5, 3), change(3, 5, 2), -60)},
        {"Asia/Kolkata", zone(-330)},
        {"Asia/Kathmandu", zone(-345)},
        {"America/St_Johns", zone(210, change(11, 1, 2), change(3, 2, 2), -60)},
        {"Australia/Lord_Howe", zone(-630, change(4, 1, 2), change(10, 1, 2), -30)},
        {"Pacific/Chatham", zone(-765, change(4, 1, 3, 45), change(9, 5, 2, 45), -60)},
        {"Pacific/Kiritimati", zone(-840)},
        {"Pacific/Pago_Pago", zone(660)},
    };
    int checked = 0;
    for (const Row& r : zoneinfoRows()) {
        if (r.year < 2000) continue;
        SCOPED_TRACE(r.zone + " " + std::to_string(r.seconds));
        // 100-ns ticks since 1601.
        const auto ticks =
            static_cast<std::uint64_t>((r.seconds + 11644473600) * 10'000'000 + r.nanoseconds / 100);
        const FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        expectReading(clockReadingOf(utc, &zones.at(r.zone)), r);
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no row of the fixture was read";
}
#else
// Sets TZ for the test's time, and puts it back.
class ZoneForTheTest {
public:
    explicit ZoneForTheTest(const std::string& zone) {
        if (const char* was = std::getenv("TZ")) before_ = was;
        setenv("TZ", zone.c_str(), 1);
    }
    ~ZoneForTheTest() {
        if (before_) {
            setenv("TZ", before_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneForTheTest(const ZoneForTheTest&) = delete;
    ZoneForTheTest& operator=(const ZoneForTheTest&) = delete;

private:
    std::optional<std::string> before_;
};

TEST(LocalClock, AnInstantBecomesTheLocalTimeOfTheZoneTZNames) {
    int checked = 0;
    for (const Row& r : zoneinfoRows()) {
        SCOPED_TRACE(r.zone + " " + std::to_string(r.seconds));
        const ZoneForTheTest zone(r.zone);
        expectReading(clockReadingOf(std::timespec{static_cast<std::time_t>(r.seconds), r.nanoseconds}), r);
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no row of the fixture was read";
    for (const long nanoseconds : {-1L, 1'000'000'000L})
        EXPECT_FALSE(clockReadingOf(std::timespec{0, nanoseconds}));
}
#endif

}  // namespace
}  // namespace kronvar
