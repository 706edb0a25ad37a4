/*
 * Prints the day number of 26 October 1966 and Easter 2025 as month/day/year.
 */
#include <kronvar/date.h>

#include <iostream>

int main() {
    const kronvar::Date birthday(10, 26, 1966);
    const kronvar::Date easter = kronvar::Date::easter(2025);
    std::cout << birthday.getDayNumber() << ' ' << int{easter.month} << '/' << easter.day << '/' << easter.year
              << '\n';
}
