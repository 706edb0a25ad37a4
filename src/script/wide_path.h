// SPDX-License-Identifier: MIT
// Windows only: paths and arguments between the program's UTF-8 and the
// UTF-16 of the wide system interfaces.
#pragma once

#include <string>

namespace kronvar {

// UTF-16 of UTF-8 text; an ill-formed sequence becomes U+FFFD.
std::wstring widen(const std::string& utf8);

// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string toUtf8(const std::wstring& utf16);

// UTF-16 text in the ANSI code page, as the narrow command line gives it;
// a character the page lacks becomes its nearest or "?".
std::string toAnsi(const std::wstring& utf16);

// `path` in a form the wide file functions take at any length: past the
// classic limit of 260 characters, the absolute path with the "\\?\"
// prefix (or "\\?\UNC\" for a share).
std::wstring extendedLength(const std::wstring& path);

}  // namespace kronvar
