// SPDX-License-Identifier: MIT
// The argument scan and the two console texts that describe it.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "front/settings.h"

namespace kronvar {

// Updates `settings` from arguments 1 to argc - 1. Returns false as soon as
// a help option is met (the caller shows the usage text), true otherwise.
// Each argument read otherwise than it is written (ignored characters, a
// letter as the separator, a format that is not plain digits naming a
// layout, a lone "-", a later file name) adds to `warnings` one text
// saying how it was read, in the order of the arguments (for -yesterday:
// "-yesterday" is read as "-y"; the rest is ignored).
bool parseArguments(int argc, const char* const* argv, Settings& settings,
                    std::vector<std::string>& warnings);

// The same, the warnings let go.
bool parseArguments(int argc, const char* const* argv, Settings& settings);

// CR or LF would end a SET line early and ^Z the whole script, so no
// control character may stand in a value.
bool isControlCharacter(char c);

// A path in quotes for one line of standard error: each control character
// as '?', every other byte as typed.
std::string quotedPath(std::string_view path);

// The syntax and option summary, shown for help and for a bare call.
void printUsage(std::ostream& out);

// What the script will contain, shown before it is written unless quiet.
void printSettingsReport(std::ostream& out, const Settings& settings);

}  // namespace kronvar
