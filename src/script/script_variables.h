// SPDX-License-Identifier: MIT
// What the script says: each variable's name and value, in the script's
// order, for the script writer to put into SET lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "clock/local_clock.h"
#include "front/settings.h"
#include "kronvar/date.h"

namespace kronvar {

struct Variable {
    std::string_view name;  // "KVDATE"
    std::string value;      // what the variable is to hold, not yet escaped for cmd
};

// Every variable the settings ask for, in the script's fixed order: the
// date values (KVDATE, the names, the calendar numbers) of `day`, the time
// values of the one instant `now`, then the ISO values of both.
std::vector<Variable> scriptVariables(const Settings& settings, const Date& day, const ClockReading& now);

}  // namespace kronvar
