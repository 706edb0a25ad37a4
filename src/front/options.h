// SPDX-License-Identifier: MIT
// The argument scan and the two console texts that describe it.
#pragma once

#include <iosfwd>

#include "front/settings.h"

namespace kronvar {

// Updates `settings` from arguments 1 to argc - 1. Returns false as soon as
// a help option is met (the caller shows the usage text), true otherwise.
bool parseArguments(int argc, const char* const* argv, Settings& settings);

// The syntax and option summary, shown for help and for a bare call.
void printUsage(std::ostream& out);

// What the script will contain, shown before it is written unless quiet.
void printSettingsReport(std::ostream& out, const Settings& settings);

}  // namespace kronvar
