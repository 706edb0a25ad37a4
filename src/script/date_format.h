// SPDX-License-Identifier: MIT
// The ten layouts of the date string.
#pragma once

#include <cstdint>
#include <string>

namespace kronvar {

// The strftime format of date layout `dateFormat` [0:9] (any other number
// is layout 0) with `separator` between its parts: (0, '/') gives
// "%m/%d/%y", (2, '-') gives "%d-%b-%Y". The separator always stands as
// itself, so (0, '%') gives "%m%%%d%%%y", which formats as "10%26%66". At
// most 13 characters.
std::string buildDateFormat(std::int32_t dateFormat, char separator);

}  // namespace kronvar
