// SPDX-License-Identifier: MIT
// Every choice the command line makes for one run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kronvar {

struct Settings {
    bool longNames = false;           // KVMONTHL and KVDAYL, when their lines are on
    bool shortNames = true;           // KVMONTHS and KVDAYS, when their lines are on
    bool monthNames = false;          // the month-name lines
    bool dayNames = false;            // the weekday-name lines
    bool weekdayNumber = false;       // KVDOW
    bool dayOfYearNumber = false;     // KVDOY
    bool fidoDayOfYear = false;       // KVFFDOY and KVFDOY
    bool timeOfDay = false;           // KVHOUR and KVMINUTE
    bool seconds = false;             // KVSECONDS, with timeOfDay only
    bool twelveHour = false;          // 12-hour KVHOUR and KVAMPM, with timeOfDay only
    bool quiet = false;               // no settings report
    bool isoValues = false;           // KVISODATE to KVDAYNUM; KVISOTIME to KVUTCOFFSET with timeOfDay
    char separator = '/';             // between the parts of date layouts 0 to 6
    std::int32_t dateFormat = 0;      // [0:9]
    std::int32_t dayOffset = 0;       // the script's date is this many days from today [-9999999:9999999]
    bool dayOffsetMalformed = false;  // a -N anywhere that was not a sign and 1 to 7 digits
    std::optional<std::string> outputPath;  // absent: the default name

    bool operator==(const Settings&) const = default;
};

}  // namespace kronvar
