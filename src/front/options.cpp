// SPDX-License-Identifier: MIT
#include "front/options.h"

#include <cstdint>
#include <ostream>
#include <string_view>

namespace kronvar {
namespace {

// Reads a decimal integer the way atoi does: white space, a sign, digits up
// to the first non-digit, no digits giving 0. It wraps at 32 bits rather
// than failing, as the format option has always read its number.
std::int32_t readDecimal(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    std::uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10u + static_cast<std::uint32_t>(*text - '0');  // mod 2^32
    }
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// A day offset: an optional sign and 1 to 7 digits, and nothing else, so
// that no mistyped argument is taken for another number.
bool readDayOffset(const char* text, std::int32_t& offset) {
    const bool negative = *text == '-';
    if (*text == '+' || *text == '-') ++text;
    std::int32_t value = 0;
    int digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
        if (digits == 7) return false;
        value = value * 10 + (*text - '0');  // at most 9999999
    }
    if (digits == 0 || *text != '\0') return false;
    offset = negative ? -value : value;
    return true;
}

// One row per option letter, as in the usage text.
// clang-format off
void applyOption(const char* arg, Settings& s) {
    switch (arg[1]) {
    case 'A': case 'a':
        s.longNames = s.shortNames = s.monthNames = s.dayNames = true;
        s.weekdayNumber = s.dayOfYearNumber = s.fidoDayOfYear = true;
        s.timeOfDay = s.seconds = true;
        break;
    case 'B': case 'b': s.longNames = true; s.shortNames = true; break;
    case 'D': case 'd': s.dayNames = true; break;
    case 'F': case 'f':
        // A bare F keeps the format so far; either way it ends up in 0 to 9.
        if (arg[2] != '\0') s.dateFormat = readDecimal(arg + 2);
        if (s.dateFormat < 0 || s.dateFormat > 9) s.dateFormat = 0;
        break;
    case 'I': case 'i': s.isoValues = true; break;
    case 'L': case 'l': s.longNames = true; s.shortNames = false; break;
    case 'M': case 'm': s.monthNames = true; break;
    case 'N': case 'n':
        // The last well-formed offset counts, but a malformed one anywhere refuses the run.
        if (!readDayOffset(arg + 2, s.dayOffset)) s.dayOffsetMalformed = true;
        break;
    case 'O': case 'o': s.fidoDayOfYear = true; break;
    case 'P': case 'p': s.twelveHour = true; break;
    case 'Q': case 'q': s.quiet = true; break;
    case 'S': case 's': s.longNames = false; s.shortNames = true; break;
    case 'T': case 't':
        s.timeOfDay = true;
        if (arg[2] == 's' || arg[2] == 'S') s.seconds = true;
        break;
    case 'W': case 'w': s.weekdayNumber = true; break;
    case 'Y': case 'y': s.dayOfYearNumber = true; break;
    default: s.separator = arg[1]; break;  // "--", "-.", "//", "-X" ...
    }
}
// clang-format on

bool isHelp(char selector) { return selector == '?' || selector == 'H' || selector == 'h'; }

std::string_view yesNo(bool on) { return on ? "YES" : "NO "; }

}  // namespace

bool parseArguments(int argc, const char* const* argv, Settings& settings) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' || arg[0] == '/') {
            if (arg[1] == '\0') continue;  // a lone "-" or "/"
            if (isHelp(arg[1])) return false;
            applyOption(arg, settings);
        } else if (!settings.outputPath) {
            settings.outputPath = arg;  // the first file name, even an empty one
        }
    }
    return true;
}

void printUsage(std::ostream& out) {
    // Trailing blanks are part of the text.
    static constexpr std::string_view lines[] = {
        "",
        " Syntax:  ",
        " KRONVAR [options] [output file]",
        "",
        "Options: ",
        "    -L -S -B   Generate Long/Short/Both L&S Month/Day Values",
        "       -T      Generate Time Variables             ",
        "       -TS     Generate Time Variables with Seconds",
        "       -P      Generate 12-hr Time Variables       ",
        "       -M      Generate Month name variable(s)     ",
        "       -D      Generate Day of Week Name variable(s)",
        "       -W      Generate Day of Week Number variable",
        "       -Y      Generate Day of Year Number variable",
        "       -O      Generate Fido Day of Year Number variables",
        "       -A      Generate All Variables              ",
        "       -Q      Quiet mode (no display exc. errors) ",
        "      -/ --    Separator character for date string",
        "       -F#     Date format (# = 0 to 9)            ",
        "       -N#     Date # days from today (-N-1 = yesterday)",
        "examples of Date format",
        "0 = 10/26/66               5 = WED 26-OCTOBER-1966       ",
        "1 = 10/26/1966             6 = WEDNESDAY 26-OCTOBER-1966 ",
        "2 = 26-OCT-1966            7 = OCT 26, 1966              ",
        "3 = 26-OCTOBER-1966        8 = OCTOBER 26, 1966          ",
        "4 = WED 26-OCT-1966        9 = WEDNESDAY OCTOBER 26, 1966",
    };
    for (const std::string_view line : lines) out << line << std::endl;
}

void printSettingsReport(std::ostream& out, const Settings& s) {
    out << std::endl
        << "Generating Batch File" << std::endl
        << std::endl
        << "-------Settings--------" << std::endl
        << "Long  Days/Months : " << yesNo(s.longNames) << std::endl
        << "Short Days/Months : " << yesNo(s.shortNames) << std::endl
        << "           Months : " << yesNo(s.monthNames) << std::endl
        << "             Days : " << yesNo(s.dayNames) << std::endl
        << "      Day of Week : " << yesNo(s.weekdayNumber) << std::endl
        << "      Day of Year : " << yesNo(s.dayOfYearNumber) << std::endl
        << " Fido Day of Year : " << yesNo(s.fidoDayOfYear) << std::endl
        << "      Date Format : " << s.dateFormat << std::endl;
    if (s.dayOffset != 0)
        out << "       Day Offset : " << (s.dayOffset > 0 ? "+" : "") << s.dayOffset << std::endl;
    out << "             Time : " << yesNo(s.timeOfDay) << (s.seconds ? " (w/Seconds)" : "") << std::endl
        << "          12-Hour : " << yesNo(s.twelveHour) << std::endl
        << "-------Settings--------" << std::endl;
}

}  // namespace kronvar
