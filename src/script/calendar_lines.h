// SPDX-License-Identifier: MIT
// The script lines whose numbers come from the calendar: weekday number, day
// of year, the Fido day of year, and day, month and year.
#pragma once

#include "front/settings.h"
#include "kronvar/date.h"

namespace kronvar {

class ScriptWriter;

// Writes KVDOW, KVDOY, KVFFDOY, KVFDOY (each as the settings ask) and KVDAY,
// KVMONTH, KVYEAR, of `date`.
void writeCalendarLines(ScriptWriter& writer, const Settings& settings, const Date& date);

}  // namespace kronvar
