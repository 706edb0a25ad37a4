// SPDX-License-Identifier: MIT
#include "script/date_format.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "script/decimal.h"

namespace kronvar {
namespace {

constexpr std::array<std::string_view, 12> months{"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
constexpr std::array<std::string_view, 7> weekdays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                   "Friday", "Saturday", "Sunday"};  // dayOfWeek 1 to 7

// The parts joined into one text.
template <typename... Parts>
std::string join(const Parts&... parts) {
    std::string text;
    (text += ... += parts);
    return text;
}

}  // namespace

std::string_view monthName(const Date& date, bool full) {
    if (date.month < 1 || date.month > 12) return {};
    const std::string_view name = months[static_cast<std::size_t>(date.month - 1)];
    return full ? name : name.substr(0, 3);
}

std::string_view weekdayName(const Date& date, bool full) {
    const std::string_view name = weekdays[static_cast<std::size_t>(date.dayOfWeek() - 1)];
    return full ? name : name.substr(0, 3);
}

std::string formatDate(std::int32_t layout, char separator, const Date& date) {
    // The fields as given: the digits of an impossible negative day or
    // month, which no clock gives, stand without their sign, as ever.
    const std::int64_t year = date.year;
    const std::string d = decimal(std::llabs(date.day), 2), m = decimal(std::llabs(date.month), 2);
    const std::string y = decimal(year, 4), yy = decimal(std::llabs(year) % 100, 2);
    const std::string_view mon = monthName(date, false), month = monthName(date, true);
    const std::string_view wkd = weekdayName(date, false), weekday = weekdayName(date, true);
    const char s = separator;
    switch (layout) {
    case 1: return join(m, s, d, s, y);                         // 10/26/1966
    case 2: return join(d, s, mon, s, y);                       // 26/Oct/1966
    case 3: return join(d, s, month, s, y);                     // 26/October/1966
    case 4: return join(wkd, ' ', d, s, mon, s, y);             // Wed 26/Oct/1966
    case 5: return join(wkd, ' ', d, s, month, s, y);           // Wed 26/October/1966
    case 6: return join(weekday, ' ', d, s, month, s, y);       // Wednesday 26/October/1966
    case 7: return join(mon, ' ', d, ", ", y);                  // Oct 26, 1966
    case 8: return join(month, ' ', d, ", ", y);                // October 26, 1966
    case 9: return join(weekday, ' ', month, ' ', d, ", ", y);  // Wednesday October 26, 1966
    default: return join(m, s, d, s, yy);                       // 10/26/66, layout 0 and any other
    }
}

}  // namespace kronvar
