// SPDX-License-Identifier: MIT
#include "front/options.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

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

// An option in quotes for one line of standard error. On Windows options
// arrive in the ANSI code page, which the error stream may not show as
// typed, so each byte outside printable ASCII shows as '?'.
std::string quotedOption(std::string_view option) {
    std::string shown = "\"";
    for (const char c : option) shown += c >= ' ' && c <= '~' ? c : '?';
    return shown + '"';
}

// The warning for option `arg` read as `reading` from its first `taken`
// characters: "-MD" is read as "-M"; the rest is ignored.
std::string readAs(std::string_view arg, const std::string& reading, std::size_t taken) {
    std::string text = quotedOption(arg) + " is read as " + reading;
    if (taken < arg.size()) {
        text += "; the rest is ignored";
        if (arg[0] == '/') text += " (an argument that begins with / is an option)";
    }
    return text;
}

// The format option: the text after F read as atoi reads it, and a layout
// outside 0 to 9 made 0; a bare F keeps the layout so far. Only digits
// whose value is a layout ("-F5", "-F05") are read as written.
std::string applyFormat(const char* arg, Settings& s) {
    const std::string_view number = arg + 2;
    if (number.empty()) {
        if (s.dateFormat < 0 || s.dateFormat > 9) s.dateFormat = 0;
        return quotedOption(arg) + " has no number: the layout stays " + std::to_string(s.dateFormat);
    }
    const std::int32_t value = readDecimal(arg + 2);
    s.dateFormat = value < 0 || value > 9 ? 0 : value;
    const std::size_t zeros = std::min(number.find_first_not_of('0'), number.size());
    const bool digitsOnly = number.find_first_not_of("0123456789") == std::string_view::npos;
    if (digitsOnly && number.size() - zeros <= 1) return {};
    const std::string plain = std::string(arg, 2) + std::to_string(s.dateFormat);
    std::string text = quotedOption(arg) + " is read as " + quotedOption(plain);
    if (value != s.dateFormat) text += ": the layouts are 0 to 9";
    return text;
}

bool isAsciiLetterOrDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Any character that is no option letter is the separator. Punctuation and
// the blank are meant as one; a letter, a digit or a byte beyond ASCII is
// more likely a mistyped option. A control character says nothing here: the
// run refuses it, and its failure line says why.
std::string applySeparator(const char* arg, Settings& s) {
    s.separator = arg[1];
    const std::string_view text = arg;
    const auto byte = static_cast<unsigned char>(arg[1]);
    const bool meant = byte < 0x80 && !isAsciiLetterOrDigit(byte);
    if (isControlCharacter(arg[1]) || (meant && text.size() == 2)) return {};
    std::string reading = "the date separator ";
    if (byte < 0x80) {
        reading += quotedOption(text.substr(1, 1));
    } else {
        static constexpr char hex[] = "0123456789ABCDEF";
        reading += std::string("byte 0x") + hex[byte >> 4] + hex[byte & 0xF];
    }
    std::string warning = readAs(text, reading, 2);
    if (text.size() > 2 && text.starts_with("--")) warning += " (help is -?)";  // "--help"
    return warning;
}

// One row per option letter, as in the usage text. Returns the warning for
// an argument read otherwise than written, or an empty text.
// clang-format off
std::string applyOption(const char* arg, Settings& s) {
    std::size_t taken = 2;  // the characters the option reads: "-M" of "-MD"
    switch (arg[1]) {
    case 'A': case 'a':
        s.longNames = s.shortNames = s.monthNames = s.dayNames = true;
        s.weekdayNumber = s.dayOfYearNumber = s.fidoDayOfYear = true;
        s.timeOfDay = s.seconds = true;
        break;
    case 'B': case 'b': s.longNames = true; s.shortNames = true; break;
    case 'D': case 'd': s.dayNames = true; break;
    case 'F': case 'f': return applyFormat(arg, s);
    case 'I': case 'i': s.isoValues = true; break;  // not part of -A
    case 'L': case 'l': s.longNames = true; s.shortNames = false; break;
    case 'M': case 'm': s.monthNames = true; break;
    case 'N': case 'n':
        // The last well-formed offset counts, but a malformed one anywhere
        // refuses the run, so no character of it is ignored.
        if (!readDayOffset(arg + 2, s.dayOffset)) s.dayOffsetMalformed = true;
        return {};
    case 'O': case 'o': s.fidoDayOfYear = true; break;
    case 'P': case 'p': s.twelveHour = true; break;
    case 'Q': case 'q': s.quiet = true; break;
    case 'S': case 's': s.longNames = false; s.shortNames = true; break;
    case 'T': case 't':
        s.timeOfDay = true;
        if (arg[2] == 's' || arg[2] == 'S') {
            s.seconds = true;
            taken = 3;
        }
        break;
    case 'W': case 'w': s.weekdayNumber = true; break;
    case 'Y': case 'y': s.dayOfYearNumber = true; break;
    default: return applySeparator(arg, s);  // "--", "-.", "//", "-X" ...
    }
    const std::string_view text = arg;
    return text.size() == taken ? std::string() : readAs(text, quotedOption(text.substr(0, taken)), taken);
}
// clang-format on

bool isHelp(char selector) { return selector == '?' || selector == 'H' || selector == 'h'; }

std::string_view yesNo(bool on) { return on ? "YES" : "NO "; }

}  // namespace

bool parseArguments(int argc, const char* const* argv, Settings& settings,
                    std::vector<std::string>& warnings) {
    int laterFileNames = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        std::string warning;
        if (arg[0] == '-' || arg[0] == '/') {
            if (arg[1] == '\0') {
                warning = quotedOption(arg) + " does nothing: an option letter or a separator must follow it";
            } else if (isHelp(arg[1])) {
                return false;
            } else {
                warning = applyOption(arg, settings);
            }
        } else if (!settings.outputPath) {
            settings.outputPath = arg;  // the first file name, even an empty one
        } else {
            warning = quotedPath(arg) + (++laterFileNames == 1 ? " is a second" : " is another") +
                      " file name and is ignored; the script goes to " + quotedPath(*settings.outputPath);
        }
        if (!warning.empty()) warnings.push_back(std::move(warning));
    }
    return true;
}

bool parseArguments(int argc, const char* const* argv, Settings& settings) {
    std::vector<std::string> ignored;
    return parseArguments(argc, argv, settings, ignored);
}

bool isControlCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string quotedPath(std::string_view path) {
    std::string shown = "\"";
    for (const char c : path) shown += isControlCharacter(c) ? '?' : c;
    return shown + '"';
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
        "       -I      Generate ISO date/week/time and count variables",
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
    if (s.isoValues) out << "       ISO Values : YES" << std::endl;
    out << "             Time : " << yesNo(s.timeOfDay) << (s.seconds ? " (w/Seconds)" : "") << std::endl
        << "          12-Hour : " << yesNo(s.twelveHour) << std::endl
        << "-------Settings--------" << std::endl;
}

}  // namespace kronvar
