// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// A day number and a date, as text, from the calendar library inside.
std::string datesFromTheLibrary();
