// SPDX-License-Identifier: MIT
// The script lines whose numbers come from the calendar: weekday number, day
// of year, the Fido day of year, and day, month and year.
#pragma once

#include <ctime>

#include "front/settings.h"

namespace kronvar {

class ScriptWriter;

// Writes KVDOW, KVDOY, KVFFDOY, KVFDOY (each as the settings ask) and KVDAY,
// KVMONTH, KVYEAR, from one Date built from `now`.
void writeCalendarLines(ScriptWriter& writer, const Settings& settings, const std::tm& now);

}  // namespace kronvar
