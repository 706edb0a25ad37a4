// SPDX-License-Identifier: MIT
// The rules the tests check the program against, each written once here
// from what the program promises, not taken from its code.
#pragma once

#include <string>
#include <string_view>

namespace kronvar::testing {

// The characters that select an option after "-" or "/"; every other one
// becomes the date separator. (The cmd test reads this line too.)
inline constexpr std::string_view optionLetters = "?HhAaBbDdFfIiLlMmNnOoPpQqSsTtWwYy";

inline bool isOptionLetter(unsigned char c) {
    return c != 0 && optionLetters.find(static_cast<char>(c)) != std::string_view::npos;
}

// A separator that is an ASCII letter or digit, or a byte beyond ASCII, is
// more likely a mistyped option: the run warns of it. Punctuation and the
// blank are separators as meant; a control character is refused instead.
inline bool isWarnedSeparator(unsigned char c) {
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The start of each warning line on standard error; a failure's line is
// "kronvar: " and its reason.
inline constexpr std::string_view warningStart = "kronvar: warning: ";

// A control character would end a SET line early (CR, LF) or the whole
// script (^Z), so none may stand in a value, nor be a separator.
inline bool isControlCharacter(unsigned char c) { return c < 0x20 || c == 0x7F; }

// A value as a SET line must hold it for cmd to set exactly `value`: the
// characters cmd treats as operators after ^, and % doubled.
inline std::string cmdEscaped(std::string_view value) {
    std::string escaped;
    for (const char c : value) {
        if (c == '&' || c == '|' || c == '<' || c == '>' || c == '^') escaped += '^';
        if (c == '%') escaped += '%';
        escaped += c;
    }
    return escaped;
}

// Whether `escaped` could have come from cmdEscaped: no bare operator,
// every ^ and % followed by what it escapes, and no control character.
inline bool isCmdEscaped(std::string_view escaped) {
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (isControlCharacter(static_cast<unsigned char>(c)) || c == '&' || c == '|' || c == '<' || c == '>')
            return false;
        if (c == '^' || c == '%') {
            if (i + 1 == escaped.size()) return false;
            const char next = escaped[++i];
            if (c == '%' ? next != '%' : std::string_view("&|<>^").find(next) == std::string_view::npos)
                return false;
        }
    }
    return true;
}

}  // namespace kronvar::testing
