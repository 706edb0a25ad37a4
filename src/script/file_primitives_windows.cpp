// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after windows.h
#include <aclapi.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/file_primitives.h"
#include "script/wide_path.h"
#include "script/windows_rename.h"

namespace kronvar::files {
namespace {

HANDLE handleOf(Handle file) { return reinterpret_cast<HANDLE>(file.value); }
Handle handle(HANDLE h) { return {reinterpret_cast<std::intptr_t>(h)}; }

std::wstring wide(const std::string& path) { return extendedLength(widen(path)); }

// A new file is deleted when its last handle closes, so that a killed run
// leaves nothing, until it is about to be renamed.
bool deleteOnClose(HANDLE h, bool on) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = on ? TRUE : FALSE;
    return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

}  // namespace

namespace windows {

Outcome renameOpenFile(HANDLE file, const std::wstring& target, SetInformation set) {
    // FILE_RENAME_INFO with the name after it; its first member is a
    // BOOLEAN or, from Windows 10 1607, a DWORD of flags in the same place.
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, target.data(), target.size() * sizeof(wchar_t));
    // POSIX semantics first: the name is replaced even while others hold
    // the old file open with delete sharing. The class is given as its
    // number, 22, which mingw-w64 numbers right only for newer targets.
    constexpr DWORD replaceIfExists = 1, posixSemantics = 2;
    constexpr auto renameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    const DWORD flags = replaceIfExists | posixSemantics;
    std::memcpy(buffer.data(), &flags, sizeof flags);
    if (set(file, renameInfoEx, buffer.data(), static_cast<DWORD>(buffer.size()))) return Outcome::done;
    DWORD error = GetLastError();
    // Older Windows, FAT, some shares and Wine know only the classic rename.
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED) {
        const DWORD classic = TRUE;  // ReplaceIfExists, with the rest of its DWORD zero
        std::memcpy(buffer.data(), &classic, sizeof classic);
        if (set(file, FileRenameInfo, buffer.data(), static_cast<DWORD>(buffer.size()))) return Outcome::done;
        error = GetLastError();
    }
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? Outcome::refused
                                                                            : Outcome::failed;
}

}  // namespace windows

bool resolveLinks(const std::string& path, std::string& target) {
    target = path;
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return true;
    const HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A loop, or more links than the system follows, is no target.
        return error != ERROR_CANT_RESOLVE_FILENAME && error != ERROR_TOO_MANY_LINKS;
    }
    std::wstring final(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), 0);
    CloseHandle(h);
    if (length != 0 && length < final.size()) {
        final.resize(length);
        target = toUtf8(final);
    }
    return true;
}

Existing probe(const std::string& target) {
    const HANDLE h =
        CreateFileW(wide(target).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION information{};
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;  // not NUL, CON or a pipe
    const bool known = disk && GetFileInformationByHandle(h, &information);
    CloseHandle(h);
    if (!disk) return {Kind::other, true};
    if (!known) return {Kind::directory, false};  // nothing to write to
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {Kind::directory, false};
    return {Kind::regular, (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0};
}

// A file a run left between clearing that and its rename; whether it is
// this user's shows when it is deleted, which fails where the user may not.
bool isLeftover(const std::string& leftover) {
    const std::wstring name = wide(leftover);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &data)) return false;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return ticks(now) - ticks(data.ftLastWriteTime) > 60ull * 10000000;  // 100 ns ticks
}

Outcome createNew(const std::string& name, Handle& file) {
    const HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_WRITE | DELETE | WRITE_DAC, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        deleteOnClose(h, true);
        file = handle(h);
        return Outcome::done;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS) return Outcome::busy;
    return error == ERROR_ACCESS_DENIED ? Outcome::refused : Outcome::failed;
}

Outcome copyMetadata(const std::string& target, Handle file) {
    const std::wstring old = wide(target);
    const DWORD attributes = GetFileAttributesW(old.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return Outcome::failed;
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handleOf(file), FileBasicInfo, &basic, sizeof basic))
        return Outcome::failed;
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    basic.FileAttributes = (attributes & kept) != 0 ? (attributes & kept) : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handleOf(file), FileBasicInfo, &basic, sizeof basic))
        return Outcome::refused;
    // The access control list, and whether it inherits from the folder.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = GetNamedSecurityInfoW(old.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, &dacl, nullptr, &descriptor);
    // FAT and some shares keep no access control list: nothing to carry.
    if (got == ERROR_NOT_SUPPORTED || got == ERROR_INVALID_FUNCTION) return Outcome::done;
    if (got != ERROR_SUCCESS) return Outcome::refused;
    if (dacl == nullptr) {
        LocalFree(descriptor);
        return Outcome::done;
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    const SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD set = SetSecurityInfo(handleOf(file), SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
    if (set == ERROR_NOT_SUPPORTED || set == ERROR_INVALID_FUNCTION) return Outcome::done;
    return set == ERROR_SUCCESS ? Outcome::done : Outcome::refused;
}

Outcome openInPlace(const std::string& target, Handle& file) {
    // Shared for reading only: a second writer waits for the first.
    const HANDLE h = CreateFileW(wide(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? Outcome::busy : Outcome::failed;
    file = handle(h);
    return Outcome::done;
}

Outcome lock(Handle) { return Outcome::done; }  // the sharing of openInPlace excludes other writers

bool fitsSizeLimit(std::size_t) { return true; }

bool truncate(Handle file) {
    const LARGE_INTEGER start{};
    return SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN) && SetEndOfFile(handleOf(file));
}

bool writeAll(Handle file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD done = 0;
        if (!WriteFile(handleOf(file), bytes.data(), chunk, &done, nullptr) || done == 0) return false;
        bytes.remove_prefix(done);
    }
    return true;
}

bool close(Handle& file) {
    if (!file.open()) return true;
    const bool closed = CloseHandle(handleOf(file)) != 0;
    file.value = -1;
    return closed;
}

Outcome replace(Handle& file, const std::string& name, const std::string& target) {
    (void)name;  // renamed through its handle
    const std::wstring to = wide(target);
    // A new script is not hidden as its new file was while it was made.
    if (GetFileAttributesW(to.c_str()) == INVALID_FILE_ATTRIBUTES) {
        FILE_BASIC_INFO basic{};
        if (GetFileInformationByHandleEx(handleOf(file), FileBasicInfo, &basic, sizeof basic)) {
            basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
            SetFileInformationByHandle(handleOf(file), FileBasicInfo, &basic, sizeof basic);
        }
    }
    if (!deleteOnClose(handleOf(file), false)) return Outcome::failed;
    const Outcome renamed = windows::renameOpenFile(handleOf(file), to, SetFileInformationByHandle);
    if (renamed == Outcome::done) {
        close(file);
        return Outcome::done;
    }
    deleteOnClose(handleOf(file), true);
    if (renamed != Outcome::refused) return renamed;
    // Why the old file may not be replaced: another process holds it
    // without delete sharing (busy, for now), or the user may not delete
    // it (refused: written in place), or neither, which retrying may mend.
    const HANDLE old = CreateFileW(to.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (old != INVALID_HANDLE_VALUE) {
        CloseHandle(old);
        return Outcome::busy;
    }
    return GetLastError() == ERROR_ACCESS_DENIED ? Outcome::refused : Outcome::busy;
}

void remove(const std::string& name) { DeleteFileW(wide(name).c_str()); }

std::uint64_t milliseconds() { return GetTickCount64(); }

void pause() { Sleep(1); }

}  // namespace kronvar::files
