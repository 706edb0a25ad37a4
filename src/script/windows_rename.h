// SPDX-License-Identifier: MIT
// Windows only: the steps of the primitives that a test drives with
// answers of its own, apart from the rest: renaming an open file over
// another, where a test stands in for the system call, and reading a
// link's reparse data, which Wine cannot make.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstddef>
#include <string>

#include "script/file_primitives.h"

namespace kronvar::files::windows {

// SetFileInformationByHandle, or a stand-in for it in a test.
using SetInformation = decltype(&SetFileInformationByHandle);

// Renames the open `file` (opened with DELETE access) to `target`, in the
// \\?\ form: with POSIX semantics where the system has them (Windows 10
// 1607 on), else the classic way. Refused where the system refuses access
// or sharing.
Result renameOpenFile(HANDLE file, const std::wstring& target, SetInformation set);

// The path that a symbolic link's or junction's reparse data (`size`
// bytes, as FSCTL_GET_REPARSE_POINT gives them) leads to, made whole: a
// relative link's from the folder of `link`, an absolute one's without
// its "\??\" prefix. False for any other reparse point, or data cut short.
bool linkTarget(const unsigned char* data, std::size_t size, const std::string& link, std::string& target);

}  // namespace kronvar::files::windows
