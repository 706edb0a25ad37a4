// SPDX-License-Identifier: MIT
#include <iostream>

#include "dates.h"

// Prints the library's text on one line and returns 0.
int main() { std::cout << datesFromTheLibrary() << '\n'; }
