// SPDX-License-Identifier: MIT
// The ten layouts of the date string, and the names of months and weekdays,
// all taken from a Date.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kronvar/date.h"

namespace kronvar {

// The date string of `date` in layout `layout` [0:9] (any other number is
// layout 0), with `separator` between its parts in layouts 0 to 6, as
// itself whatever the character: (0, '/') gives "10/26/66", (2, '-')
// "26-Oct-1966", (0, '%') "10%26%66". Day and month have two digits, the
// year its last two (layout 0) or at least four (0999, 1966, 10000); the
// names are English.
std::string formatDate(std::int32_t layout, char separator, const Date& date);

// "January" or "Jan" for the date's month; "Monday" or "Mon" for its weekday.
std::string_view monthName(const Date& date, bool full);
std::string_view weekdayName(const Date& date, bool full);

}  // namespace kronvar
