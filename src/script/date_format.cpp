// SPDX-License-Identifier: MIT
#include "script/date_format.h"

#include <array>
#include <string_view>

namespace kronvar {

std::string buildDateFormat(std::int32_t dateFormat, char separator) {
    // In these templates "%%" stands for the '%' of a conversion and "%c"
    // for the separator. Layouts 7 to 9 take no separator.
    static constexpr std::array<std::string_view, 10> templates{
        "%%m%c%%d%c%%y",      // 10/26/66
        "%%m%c%%d%c%%Y",      // 10/26/1966
        "%%d%c%%b%c%%Y",      // 26/Oct/1966
        "%%d%c%%B%c%%Y",      // 26/October/1966
        "%%a %%d%c%%b%c%%Y",  // Wed 26/Oct/1966
        "%%a %%d%c%%B%c%%Y",  // Wed 26/October/1966
        "%%A %%d%c%%B%c%%Y",  // Wednesday 26/October/1966
        "%%b %%d, %%Y",       // Oct 26, 1966
        "%%B %%d, %%Y",       // October 26, 1966
        "%%A %%B %%d, %%Y",   // Wednesday October 26, 1966
    };
    const std::string_view layout =
        templates[dateFormat >= 0 && dateFormat <= 9 ? static_cast<std::size_t>(dateFormat) : 0];

    // The separator is text, never a conversion: a '%' goes in as "%%".
    std::string format;
    for (std::size_t i = 0; i < layout.size(); ++i) {
        if (layout[i] == '%' && i + 1 < layout.size()) {
            ++i;
            if (layout[i] != 'c') {
                format += layout[i];
            } else {
                if (separator == '%') format += '%';
                format += separator;
            }
        } else {
            format += layout[i];
        }
    }
    return format;
}

}  // namespace kronvar
