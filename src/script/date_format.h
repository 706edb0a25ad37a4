// SPDX-License-Identifier: MIT
// The ten layouts of the date string, and the names of months and weekdays,
// all taken from a Date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kronvar/date.h"

namespace kronvar {

// The format of date layout `dateFormat` [0:9] (any other number is layout
// 0) with `separator` between its parts: (0, '/') gives "%m/%d/%y", (2, '-')
// gives "%d-%b-%Y". The separator always stands as itself, so (0, '%')
// gives "%m%%%d%%%y", which formats as "10%26%66". At most 13 characters.
std::string buildDateFormat(std::int32_t dateFormat, char separator);

// `format` with its conversions filled in from `date`, as strftime would
// in the "C" locale: %d and %m in two digits, %y the year's last two, %Y
// the year in at least four digits (0999, 1966, 10000), %b %B %a %A the
// English names, %% a '%'. Any other character stands as itself.
std::string formatDate(std::string_view format, const Date& date);

// "January" or "Jan" for the date's month; "Monday" or "Mon" for its weekday.
std::string_view monthName(const Date& date, bool full);
std::string_view weekdayName(const Date& date, bool full);

}  // namespace kronvar
