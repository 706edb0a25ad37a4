// SPDX-License-Identifier: MIT
#include "script/date_format.h"

#include <array>
#include <iterator>
#include <string_view>

namespace kronvar {
namespace {

// The layouts as the calendar's format specs, each '/' standing for the
// separator.
constexpr std::array<std::string_view, 10> layouts{
    "%m/%d/%y",     // 0: 10/26/66, and any other number
    "%m/%d/%Y",     // 1: 10/26/1966
    "%d/%b/%Y",     // 2: 26/Oct/1966
    "%d/%B/%Y",     // 3: 26/October/1966
    "%a %d/%b/%Y",  // 4: Wed 26/Oct/1966
    "%a %d/%B/%Y",  // 5: Wed 26/October/1966
    "%A %d/%B/%Y",  // 6: Wednesday 26/October/1966
    "%b %d, %Y",    // 7: Oct 26, 1966
    "%B %d, %Y",    // 8: October 26, 1966
    "%A %B %d, %Y"  // 9: Wednesday October 26, 1966
};

}  // namespace

std::string formatDate(std::int32_t layout, char separator, const Date& date) {
    const auto index = static_cast<std::size_t>(layout >= 0 && layout < std::ssize(layouts) ? layout : 0);
    std::string spec;
    for (const char c : layouts[index]) {
        // The separator stands as itself: a '%' is written as the spec's "%%".
        if (c != '/') {
            spec += c;
        } else {
            spec += separator;
            if (separator == '%') spec += '%';
        }
    }
    return format(date, spec);
}

}  // namespace kronvar
