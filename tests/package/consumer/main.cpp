// SPDX-License-Identifier: MIT
#include <iostream>

#include "dates.h"

// Prints each date text on its own line of standard output.
int main() {
    std::cout << datesFromTheLibrary() << '\n';
#ifdef CONSUMER_WITH_FMT
    std::cout << datesThroughFmt() << '\n';
#endif
}
