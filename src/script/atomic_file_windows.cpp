// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cwchar>
#include <string>

#include "script/atomic_file.h"
#include "script/wide_path.h"

namespace kronvar {
namespace {

HANDLE handleOf(void* h) { return static_cast<HANDLE>(h); }

std::wstring directoryOf(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/:");
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}

// What the path finally names once every symbolic link is followed; the
// path itself when it is no link or the link leads nowhere.
std::wstring followLinks(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
        return path;
    const HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path;
    std::wstring final(32768, L'\0');
    const DWORD length =
        GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (length == 0 || length >= final.size()) return path;
    final.resize(length);
    return final;
}

// Creates a new file in `directory` under a name no other file has.
HANDLE createUnique(const std::wstring& directory, std::wstring& name) {
    unsigned long long seed =
        (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^ GetTickCount64();
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t unique[40];
        std::swprintf(unique, 40, L".kronvar-%llx.tmp", seed);
        name = directory + unique;
        const HANDLE h = CreateFileW(extendedLength(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return h;
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;  // another name
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() noexcept {
    if (handle_ != nullptr) CloseHandle(handleOf(handle_));
    handle_ = nullptr;
    if (!temporary_.empty()) DeleteFileW(extendedLength(temporary_).c_str());
    temporary_.clear();
}

bool AtomicFile::openInPlace() {
    const HANDLE h = CreateFileW(extendedLength(target_).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle_ = h;
    return true;
}

bool AtomicFile::open(const std::string& path) {
    discard();
    const std::wstring wide = widen(path);
    if (wide.empty()) return false;
    target_ = followLinks(wide);

    // What stands at the path now: nothing, a regular file, a directory or
    // a device such as NUL.
    bool exists = false;
    const HANDLE probe = CreateFileW(extendedLength(target_).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION information{};
        const bool disk = GetFileType(probe) == FILE_TYPE_DISK;
        const bool known = disk && GetFileInformationByHandle(probe, &information);
        CloseHandle(probe);
        if (!disk) {
            const HANDLE h = CreateFileW(target_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) return false;
            handle_ = h;
            return true;
        }
        if (!known ||
            (information.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
            return false;
        }
        exists = true;
    }

    const HANDLE h = createUnique(directoryOf(target_), temporary_);
    if (h == INVALID_HANDLE_VALUE) {
        temporary_.clear();
        if (!exists || GetLastError() != ERROR_ACCESS_DENIED) return false;
        // A writable file in a folder that takes no new file is written
        // where it is: not in one step, but it works as it always has.
        return openInPlace();
    }
    handle_ = h;
    return true;
}

bool AtomicFile::commit(std::string_view bytes) {
    if (handle_ == nullptr) return false;
    const std::string_view original = bytes;
    bool written = true;
    while (written && !bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
        DWORD done = 0;
        written = WriteFile(handleOf(handle_), bytes.data(), chunk, &done, nullptr) && done > 0;
        bytes.remove_prefix(done);
    }
    const bool closed = CloseHandle(handleOf(handle_));
    handle_ = nullptr;
    if (!written || !closed) {
        discard();
        return false;
    }
    if (temporary_.empty()) return true;  // written directly
    // Another run replacing the same file, or a reader such as cmd holding
    // it open, can refuse the rename for a moment: try again, briefly.
    const std::wstring from = extendedLength(temporary_), to = extendedLength(target_);
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) break;
        const DWORD error = GetLastError();
        if (attempt == 50 || (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)) {
            discard();
            // A file the folder will not let be replaced but that may be
            // written is written where it is, as it always could be.
            return error == ERROR_ACCESS_DENIED && openInPlace() && commit(original);
        }
        Sleep(2);
    }
    temporary_.clear();
    return true;
}

}  // namespace kronvar
