// SPDX-License-Identifier: MIT
// The ten layouts of the date string, written by the calendar's format().
#pragma once

#include <cstdint>
#include <string>

#include "kronvar/date.h"

namespace kronvar {

// The date string of `date` in layout `layout` [0:9] (any other number is
// layout 0), with `separator` between its parts in layouts 0 to 6, as
// itself whatever the character: (0, '/') gives "10/26/66", (2, '-')
// "26-Oct-1966", (0, '%') "10%26%66". Day and month have two digits, the
// year its last two (layout 0) or at least four (0999, 1966, 10000); the
// names are English. The date is the day it stands for, as the calendar's
// format() writes it.
std::string formatDate(std::int32_t layout, char separator, const Date& date);

}  // namespace kronvar
