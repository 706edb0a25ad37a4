// The ten layouts of the date string.
#pragma once

#include <cstdint>
#include <string>

namespace kronvar {

// The strftime format of date layout `dateFormat` [0:9] (any other number
// is layout 0) with `separator` between its parts: (0, '/') gives
// "%m/%d/%y", (2, '-') gives "%d-%b-%Y". At most 11 characters. A separator
// '%' pairs with the '%' after it, so (0, '%') gives "%m%%d%%y".
std::string buildDateFormat(std::int32_t dateFormat, char separator);

}  // namespace kronvar
