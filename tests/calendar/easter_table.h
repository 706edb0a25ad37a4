// SPDX-License-Identifier: MIT
// python3-dateutil's Easter of every year 1 to 9999 (fixtures/easter-dateutil.txt,
// written by fixtures/easter-dateutil.py), and the Julian Day Numbers that
// turn its dates into days without the library's own conversions.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace kronvar::testing {

// One year's Easters, as days of March (32 is 1 April): dateutil's
// EASTER_JULIAN (a Julian date), EASTER_WESTERN and EASTER_ORTHODOX (0
// outside 1583 to 4099, its documented years), both Gregorian.
struct DateutilEaster {
    int julian, western, orthodox;
};

// Entry y - 1 is the year y.
inline std::vector<DateutilEaster> dateutilEaster() {
    std::istringstream table(readFile(KRONVAR_CALENDAR_FIXTURES "/easter-dateutil.txt"));
    std::vector<DateutilEaster> years;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream row(line);
        DateutilEaster e{0, 0, 0};
        row >> e.julian >> e.western >> e.orthodox;
        years.push_back(e);
    }
    return years;
}

// The Julian Day Number of day `d` of March of year `y` >= -4800 (from 32
// on, the days of April and May), in the Julian or the Gregorian calendar
// (Richards, in the Explanatory Supplement to the Astronomical Almanac,
// 2013, 15.11).
inline std::int32_t jdnOfMarchDay(std::int32_t y, int d, bool gregorian) {
    const std::int64_t years = std::int64_t{y} + 4800;  // from 1 March of -4800
    const std::int64_t centuries = gregorian ? years / 100 - years / 400 - 38 : 0;
    return static_cast<std::int32_t>(d + 365 * years + years / 4 - centuries - 32083);
}

}  // namespace kronvar::testing
