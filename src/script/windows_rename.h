// SPDX-License-Identifier: MIT
// Windows only: renaming an open file over another, apart from the rest of
// the primitives so that a test can stand in for the system call.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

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

}  // namespace kronvar::files::windows
