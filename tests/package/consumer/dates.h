// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// A day number and a date, as text, from the calendar library inside.
std::string datesFromTheLibrary();
#ifdef CONSUMER_WITH_FMT
// A date through fmt's format string, by kronvar/date_fmt.h.
std::string datesThroughFmt();
#endif
