// SPDX-License-Identifier: MIT
#include "dates.h"

#include <kronvar/date.h>

// Built with a newer standard than C++20, the header must not hold it back.
#if defined(CONSUMER_NEWER_THAN_CXX20) && __cplusplus <= 202002L
#error "compiled as C++20 or older"
#endif

std::string datesFromTheLibrary() {
    const kronvar::Date birthday(10, 26, 1966);
    const kronvar::Date easter = kronvar::Date::easter(2025);
    return std::to_string(birthday.getDayNumber()) + ' ' + std::to_string(easter.month) + '/' +
           std::to_string(easter.day) + '/' + std::to_string(easter.year);
}

#ifdef CONSUMER_WITH_FMT
#include <kronvar/date_fmt.h>

std::string datesThroughFmt() { return fmt::format("{:%A %e %B %Y}", kronvar::Date(9, 14, 1752)); }
#endif
