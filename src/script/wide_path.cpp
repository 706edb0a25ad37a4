// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#include "script/wide_path.h"

#include <windows.h>

namespace kronvar {

// Converts text between UTF-8, UTF-16 and the ANSI code page, and makes long paths absolute and
// prefixed. Each conversion calls the system twice, first to measure and then to fill a string of
// that size. Empty text returns early because the system calls reject a length of 0.
std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

namespace {

std::string inCodePage(const std::wstring& utf16, UINT codePage) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int length = WideCharToMultiByte(codePage, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, 0, utf16.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

}  // namespace

std::string toUtf8(const std::wstring& utf16) { return inCodePage(utf16, CP_UTF8); }

std::string toAnsi(const std::wstring& utf16) { return inCodePage(utf16, CP_ACP); }

std::wstring extendedLength(const std::wstring& path) {
    // 248, not 260: a directory's own limit, which a file name added to it
    // must leave room for.
    if (path.size() < 248 || path.rfind(L"\\\\?\\", 0) == 0) return path;
    // The prefix turns off path normalization, so relative parts and forward slashes must be
    // resolved first. This length counts the terminating null, while the successful second call's
    // does not.
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    const DWORD used = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    if (used == 0 || used >= length) return path;
    full.resize(used);
    // Tested before the share case, whose two backslashes a device path also starts with.
    if (full.rfind(L"\\\\.\\", 0) == 0) return full;  // a device
    // \\server\share becomes \\?\UNC\server\share.
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace kronvar
