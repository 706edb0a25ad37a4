// SPDX-License-Identifier: MIT
#include "dates.h"

#include <kronvar/date.h>

std::string datesFromTheLibrary() {
    const kronvar::Date birthday(10, 26, 1966);
    const kronvar::Date easter = kronvar::Date::easter(2025);
    return std::to_string(birthday.getDayNumber()) + ' ' + std::to_string(easter.month) + '/' +
           std::to_string(easter.day) + '/' + std::to_string(easter.year);
}
