// SPDX-License-Identifier: MIT
// The day offset (-N#) in whole runs with a fixed clock: every date value of
// -A, in every layout, against GNU date from 1583 on and against the
// step-by-step model of the calendar before it; the time values stay the
// run's; and what is refused, with the files untouched.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/step_by_step_date.h"
#include "front/in_process.h"
#include "support/console_texts.h"
#include "support/script_reader.h"
#include "support/test_support.h"

namespace kronvar {
namespace {

using kronvar::testing::banner;
using kronvar::testing::fixture;
using kronvar::testing::readFile;
using kronvar::testing::TempDir;

using Outcome = kronvar::testing::InProcess;

struct Clock {
    int year, month, day;
};

kronvar::testing::InProcess runAt(const TempDir& dir, const Clock& at, const std::vector<std::string>& args) {
    return kronvar::testing::runInProcess(
        dir, args, ClockReading{kronvar::testing::instant(at.year, at.month, at.day, 14, 30, 0)});
}

// What the script must say of a day: the ten layouts of KVDATE with the
// separator '/', then KVMONTHL KVMONTHS KVDAYL KVDAYS KVDOW KVDOY KVFFDOY
// KVFDOY KVDAY KVMONTH KVYEAR.
constexpr const char* layouts[10] = {"%m/%d/%y",    "%m/%d/%Y",    "%d/%b/%Y",  "%d/%B/%Y",  "%a %d/%b/%Y",
                                     "%a %d/%B/%Y", "%A %d/%B/%Y", "%b %d, %Y", "%B %d, %Y", "%A %B %d, %Y"};
constexpr const char* names[] = {"KVMONTHL", "KVMONTHS", "KVDAYL", "KVDAYS",  "KVDOW", "KVDOY",
                                 "KVFFDOY",  "KVFDOY",   "KVDAY",  "KVMONTH", "KVYEAR"};

// GNU date, which is proleptic Gregorian: right from 1583 on (in 1582 its
// day of the year counts the ten days the reform dropped).
std::vector<std::string> fromGnuDate(const Clock& at, int offset) {
    std::string format;
    for (const char* layout : layouts) format += std::string(layout) + "|";
    format += "%B|%b|%A|%a|%u|%-j|%j|%j|%-d|%-m|%Y";
    char base[16];
    std::snprintf(base, sizeof base, "%04d-%02d-%02d", at.year, at.month, at.day);
    const std::string command = "LC_ALL=C date -u -d '" + std::string(base) + " " + std::to_string(offset) +
                                " days' '+" + format + "'";
    std::string text;
    if (FILE* out = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
        pclose(out);
    }
    std::vector<std::string> fields;
    std::istringstream in(text.substr(0, text.find('\n')));
    for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
    if (fields.size() == 21) fields[17] = fields[17].substr(1);  // KVFDOY: the last two of %j
    return fields;
}

// Up to the end of 1582: the calendar's own rules, through the step-by-step model.
std::vector<std::string> fromModel(std::int32_t dayNumber) {
    static const char* const months[] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
    static const char* const weekdays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                           "Friday", "Saturday", "Sunday"};
    const stepByStep::Fields f = stepByStep::fields(dayNumber);
    const int weekday = (dayNumber + 4) % 7 + 1;  // day 1, 1 January 1, was a Saturday
    const int dayOfYear = dayNumber - stepByStep::dayNumber(1, 1, f.year) + 1;
    const std::string month = months[f.month - 1], wday = weekdays[weekday - 1];
    char d[16], m[16], y[16], yy[16], doy[16];
    std::snprintf(d, sizeof d, "%02d", static_cast<int>(f.day));
    std::snprintf(m, sizeof m, "%02d", f.month);
    std::snprintf(y, sizeof y, "%04d", static_cast<int>(f.year));
    std::snprintf(yy, sizeof yy, "%02d", static_cast<int>(f.year % 100));
    std::snprintf(doy, sizeof doy, "%03d", dayOfYear);
    const std::string s = "/";
    return {m + s + d + s + yy,
            m + s + d + s + y,
            d + s + month.substr(0, 3) + s + y,
            d + s + month + s + y,
            wday.substr(0, 3) + " " + d + s + month.substr(0, 3) + s + y,
            wday.substr(0, 3) + " " + d + s + month + s + y,
            wday + " " + d + s + month + s + y,
            month.substr(0, 3) + " " + d + ", " + y,
            month + " " + d + ", " + y,
            wday + " " + month + " " + d + ", " + y,
            month,
            month.substr(0, 3),
            wday,
            wday.substr(0, 3),
            std::to_string(weekday),
            std::to_string(dayOfYear),
            doy,
            std::string(doy).substr(1),
            std::to_string(f.day),
            std::to_string(f.month),
            std::to_string(f.year)};
}

constexpr std::int32_t firstDayOf1583 = 577816;
constexpr std::int32_t lastDay = 3652061;  // 31 December 9999

TEST(DayOffset, EveryDateValueIsThatOfTheDayTheOffsetNames) {
    const std::int32_t fromJanuary5 = stepByStep::dayNumber(1, 5, 2027);
    struct Row {
        Clock at;
        int offset;
    };
    const Row rows[] = {
        {{2027, 1, 5}, -1},
        {{2027, 1, 5}, 1},
        {{2027, 1, 5}, -7},  // across the year's end
        {{2027, 1, 5}, -365},
        {{2027, 3, 1}, -365},  // across a month's end
        {{2027, 1, 31}, 1},
        {{2026, 12, 31}, 1},
        {{2000, 3, 1}, -1},  // 29 February 2000
        {{2024, 2, 28}, 1},  // 29 February 2024
        {{2100, 3, 1}, -1},  // 28 February 2100
        {{2027, 1, 5}, 0},
        {{2027, 1, 5}, -162250},                 // 15 October 1582
        {{2027, 1, 5}, -162251},                 // 4 October 1582
        {{2027, 1, 5}, 1 - fromJanuary5},        // day 1, 1 January 1
        {{2027, 1, 5}, lastDay - fromJanuary5},  // 31 December 9999
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.at.year) + "-" + std::to_string(row.at.month) + "-" +
                     std::to_string(row.at.day) + " " + std::to_string(row.offset));
        const std::int32_t target = stepByStep::dayNumber(row.at.month, row.at.day, row.at.year) + row.offset;
        const std::vector<std::string> expected =
            target >= firstDayOf1583 ? fromGnuDate(row.at, row.offset) : fromModel(target);
        ASSERT_EQ(expected.size(), 21u) << "the oracle gave no answer";
        for (int layout = 0; layout < 10; ++layout) {
            const TempDir dir;
            const Outcome o = runAt(
                dir, row.at, {"-Q", "-A", "-F" + std::to_string(layout), "-N" + std::to_string(row.offset)});
            ASSERT_EQ(o.status, 0) << o.errors;
            const auto values = kronvar::testing::readScript(readFile(dir.file("KRONENV.CMD"))).values();
            EXPECT_EQ(values.at("KVDATE"), expected[static_cast<std::size_t>(layout)]) << "layout " << layout;
            if (layout != 0) continue;
            for (std::size_t i = 0; i < std::size(names); ++i)
                EXPECT_EQ(values.at(names[i]), expected[10 + i]) << names[i];
            // The time values stay those of the run's instant.
            EXPECT_EQ(values.at("KVHOUR"), "14");
            EXPECT_EQ(values.at("KVMINUTE"), "30");
            EXPECT_EQ(values.at("KVSECONDS"), "00");
        }
    }
}

TEST(DayOffset, AMalformedOffsetOrOneBeyondTheCalendarIsRefusedWithNoFileTouched) {
    const std::string line =
        "kronvar: invalid day offset: -N takes an optional sign and 1 to 7 digits, for a day "
        "from 1 January 1 to 31 December 9999\n";
    const std::int32_t fromJanuary5 = stepByStep::dayNumber(1, 5, 2027);
    struct Row {
        std::vector<std::string> args;
        int clockReadings;  // the form is checked before the clock is read, the range after
    };
    const Row rows[] = {
        {{"-N"}, 0},
        {{"-Nx"}, 0},
        {{"-N1x"}, 0},
        {{"-N+"}, 0},
        {{"-N 1"}, 0},
        {{"-N", "1"}, 0},
        {{"-N99999999"}, 0},
        {{"-Nx", "-N1"}, 0},
        {{"-N1", "-Nx"}, 0},
        {{"-N" + std::to_string(-fromJanuary5)}, 1},               // day 0
        {{"-N" + std::to_string(lastDay + 1 - fromJanuary5)}, 1},  // 1 January 10000
        {{"-N-9999999"}, 1},
    };
    for (const Row& row : rows) {
        std::string shown;
        for (const std::string& a : row.args) shown += " [" + a + "]";
        SCOPED_TRACE(shown);
        const TempDir dir;
        kronvar::testing::writeFile(dir.file("KRONENV.CMD"), "old");
        std::vector<std::string> quiet{"-Q"};
        quiet.insert(quiet.end(), row.args.begin(), row.args.end());
        const Outcome o = runAt(dir, {2027, 1, 5}, quiet);
        EXPECT_EQ(o.status, 99);
        EXPECT_EQ(o.console, banner + "ERROR: INVALID DAY OFFSET\n\n");
        EXPECT_EQ(o.errors, line);
        EXPECT_EQ(o.clockReadings, row.clockReadings);
        EXPECT_EQ(readFile(dir.file("KRONENV.CMD")), "old");
        EXPECT_EQ(dir.listing(), "KRONENV.CMD\n");
    }
    // The report comes first and shows the last well-formed offset.
    const TempDir dir;
    const Outcome o = runAt(dir, {2027, 1, 5}, {"-N-2", "-Nx"});
    std::string report = fixture("report-defaults.txt");
    report.insert(report.find("             Time : "), "       Day Offset : -2\n");
    EXPECT_EQ(o.console, banner + report + "ERROR: INVALID DAY OFFSET\n\n");
    EXPECT_EQ(dir.listing(), "");
    // Help anywhere still shows the usage text alone.
    const Outcome help = runAt(dir, {2027, 1, 5}, {"-Nx", "-?"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.console, fixture("usage.txt"));
    EXPECT_EQ(help.errors, "");
    // A control character as separator is told before the offset.
    const Outcome both = runAt(dir, {2027, 1, 5}, {"-Q", "-Nx", "-\x01"});
    EXPECT_EQ(both.console, banner + "ERROR: INVALID SEPARATOR CHARACTER\n\n");
}

}  // namespace
}  // namespace kronvar
