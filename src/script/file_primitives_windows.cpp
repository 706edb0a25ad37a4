// SPDX-License-Identifier: MIT
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <bcrypt.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "script/file_primitives.h"
#include "script/wide_path.h"
#include "script/windows_rename.h"

namespace kronvar::files {
namespace {

// What separates the folders of a path.
constexpr const char* separators = "\\/:";

HANDLE handleOf(Handle file) { return reinterpret_cast<HANDLE>(file.value); }
Handle handle(HANDLE h) { return {reinterpret_cast<std::intptr_t>(h)}; }

std::wstring wide(const std::string& path) { return extendedLength(widen(path)); }
std::wstring wide(const Folder& folder, const std::string& name) { return wide(folder.path + name); }

Result systemError(Outcome outcome, DWORD error = GetLastError()) {
    return {outcome, {Reason::none, static_cast<std::uint32_t>(error)}};
}

// A new file is deleted when its last handle closes, so that a killed run
// leaves nothing, until it is about to be renamed.
bool deleteOnClose(HANDLE h, bool on) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = on ? TRUE : FALSE;
    return SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

bool identityOf(HANDLE h, Identity& identity, DWORD* attributes = nullptr) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(h, &information)) return false;
    identity = {information.dwVolumeSerialNumber,
                (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
    if (attributes != nullptr) *attributes = information.dwFileAttributes;
    return true;
}

// The name itself, a link not followed, opened for nothing but a look.
HANDLE lookAt(const std::wstring& name) {
    return CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Whether two access control lists hold the same entries in the same order.
bool sameAcl(const ACL* a, const ACL* b) {
    if (a == nullptr || b == nullptr) return a == b;
    return a->AclSize == b->AclSize && std::memcmp(a, b, a->AclSize) == 0;
}

// Set while a write in place runs: a console's Ctrl+C, Ctrl+Break or close
// waits for it.
HANDLE writeDone = nullptr;

BOOL WINAPI waitForTheWrite(DWORD) {
    if (writeDone != nullptr) WaitForSingleObject(writeDone, INFINITE);
    return FALSE;  // then whatever would have happened happens
}

}  // namespace

namespace windows {

Result renameOpenFile(HANDLE file, const std::wstring& target, SetInformation set) {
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
    if (set(file, renameInfoEx, buffer.data(), static_cast<DWORD>(buffer.size()))) return done();
    DWORD error = GetLastError();
    // Older Windows, FAT, some shares and Wine know only the classic rename.
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED) {
        const DWORD classic = TRUE;  // ReplaceIfExists, with the rest of its DWORD zero
        std::memcpy(buffer.data(), &classic, sizeof classic);
        if (set(file, FileRenameInfo, buffer.data(), static_cast<DWORD>(buffer.size()))) return done();
        error = GetLastError();
    }
    return systemError(
        error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? Outcome::refused : Outcome::failed,
        error);
}

bool linkTarget(const unsigned char* data, std::size_t size, const std::string& link, std::string& target) {
    // REPARSE_DATA_BUFFER, which only the driver kit's headers declare:
    // tag, length, reserved; then the substitute name's offset and length
    // and the print name's, in bytes; a symbolic link's flags; the names.
    if (size < 20) return false;
    ULONG tag = 0, flags = 0;
    USHORT names[4] = {};
    std::memcpy(&tag, data, sizeof tag);
    std::memcpy(names, data + 8, sizeof names);
    std::size_t start = 16;
    if (tag == IO_REPARSE_TAG_SYMLINK) {
        std::memcpy(&flags, data + 16, sizeof flags);
        start = 20;
    } else if (tag != IO_REPARSE_TAG_MOUNT_POINT) {
        return false;
    }
    const std::size_t offset = start + names[0], length = names[1];
    if (offset + length > size || length == 0) return false;
    std::wstring text(length / sizeof(wchar_t), L'\0');
    std::memcpy(text.data(), data + offset, text.size() * sizeof(wchar_t));
    constexpr ULONG relative = 1;  // SYMLINK_FLAG_RELATIVE
    if ((flags & relative) != 0) {
        const std::size_t end = link.find_last_of(separators);
        target = (end == std::string::npos ? std::string() : link.substr(0, end + 1)) + toUtf8(text);
        return true;
    }
    // "\??\C:\x" or "\??\UNC\server\share\x"
    if (text.rfind(L"\\??\\UNC\\", 0) == 0) {
        text = L"\\\\" + text.substr(8);
    } else if (text.rfind(L"\\??\\", 0) == 0) {
        text = text.substr(4);
    }
    target = toUtf8(text);
    return true;
}

}  // namespace windows

std::string systemMessage(std::uint32_t error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length != 0 && text != nullptr ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(error) : toUtf8(message);
}

namespace {

// The path that the symbolic link or junction `link` holds, made whole:
// false where `link` is no such reparse point or cannot be read.
bool linkText(const std::string& link, std::string& target) {
    const HANDLE h = lookAt(wide(link));
    if (h == INVALID_HANDLE_VALUE) return false;
    std::vector<unsigned char> buffer(16 * 1024);
    DWORD got = 0;
    const bool read = DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                                      static_cast<DWORD>(buffer.size()), &got, nullptr) != 0;
    CloseHandle(h);
    return read && windows::linkTarget(buffer.data(), got, link, target);
}

// The path a chain of reparse points ends at: as the system follows them
// where it ends at a file or folder; read and followed here where it ends
// at a name that does not exist yet, which the replacement then creates,
// the links staying as they are.
Result resolveLinks(const std::string& path, std::string& target) {
    target = path;
    for (int links = 0;; ++links) {
        const std::wstring name = wide(target);
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
            return done();
        const HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            std::wstring final(32768, L'\0');
            const DWORD length =
                GetFinalPathNameByHandleW(h, final.data(), static_cast<DWORD>(final.size()), 0);
            CloseHandle(h);
            if (length != 0 && length < final.size()) {
                final.resize(length);
                target = toUtf8(final);
            }
            return done();
        }
        const DWORD error = GetLastError();
        // A loop, or more than the 63 reparse points the system follows.
        if (error == ERROR_CANT_RESOLVE_FILENAME || error == ERROR_TOO_MANY_LINKS || links == 63)
            return because(Outcome::failed, Reason::linkLoop);
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            return systemError(Outcome::failed, error);
        std::string next;
        if (!linkText(target, next)) return systemError(Outcome::failed, error);
        target = next;
    }
}

}  // namespace

void closeFolder(Folder& folder) { folder = {}; }

namespace {

Existing probe(const Folder& folder, const std::string& name) {
    const HANDLE h =
        CreateFileW(wide(folder, name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    Existing existing;
    if (h == INVALID_HANDLE_VALUE) {
        // Missing only where nothing has the name.
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            existing.error = {Reason::none, static_cast<std::uint32_t>(error)};
        return existing;
    }
    DWORD attributes = 0;
    const bool disk = GetFileType(h) == FILE_TYPE_DISK;  // not NUL, CON or a pipe
    const bool known = disk && identityOf(h, existing.identity, &attributes);
    CloseHandle(h);
    if (!disk) {
        existing.kind = Kind::other;
    } else if (!known || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        existing.kind = Kind::directory;  // nothing to write to
    } else {
        existing.kind = Kind::regular;
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) existing.whyNotWritable = ERROR_ACCESS_DENIED;
    }
    return existing;
}

}  // namespace

Result resolve(const std::string& path, Folder& folder, std::string& name, Existing& existing) {
    std::string target;
    const Result resolved = resolveLinks(path, target);
    const std::size_t end = target.find_last_of(separators);
    folder = {{}, end == std::string::npos ? std::string() : target.substr(0, end + 1)};
    name = end == std::string::npos ? target : target.substr(end + 1);
    existing = resolved.ok() ? probe(folder, name) : Existing{};
    return resolved;
}

void randomBytes(void* bytes, std::size_t size) {
    (void)BCryptGenRandom(nullptr, static_cast<PUCHAR>(bytes), static_cast<ULONG>(size),
                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
}

// Windows always has locks: a live run's file is one that may not be deleted.
const std::string& lifeMark() {
    static const std::string none;
    return none;
}

bool stillAt(const Folder& folder, const std::string& target, Handle file) {
    const HANDLE h = lookAt(wide(folder, target));
    if (h == INVALID_HANDLE_VALUE) return false;
    Identity name, open;
    const bool same = identityOf(h, name) && identityOf(handleOf(file), open) && name == open;
    CloseHandle(h);
    return same;
}

Result createUnnamed(const Folder&, Handle&) {
    return systemError(Outcome::unsupported, ERROR_NOT_SUPPORTED);
}

Result createNamed(const Folder& folder, const std::string& name, Handle& file) {
    // Shared for reading, so that cmd can open the script while it is
    // renamed, but not for deleting: while this run lives, no other can
    // take its file for a leftover.
    const std::wstring path = wide(folder, name);
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE | WRITE_DAC | WRITE_OWNER,
                                 FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        deleteOnClose(h, true);
        file = handle(h);
        return done();
    }
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS) return {Outcome::busy};
    // A name that exists but answers "access denied" is a discarded file
    // that an indexer or a virus scanner still holds, pending deletion.
    if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        return {Outcome::busy};
    return systemError(error == ERROR_ACCESS_DENIED ? Outcome::refused : Outcome::failed, error);
}

Result nameNew(Handle, const Folder&, const std::string&) {
    return systemError(Outcome::failed, ERROR_NOT_SUPPORTED);  // no file is made without a name
}

void forEachName(const Folder& folder, std::string_view prefix,
                 const std::function<bool(const std::string&)>& visit) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileExW(wide(folder, std::string(prefix) + '*').c_str(), FindExInfoBasic,
                                           &found, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!visit(toUtf8(found.cFileName))) break;
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void removeIfLeftover(const Folder& folder, const std::string& leftover) {
    const std::wstring name = wide(folder, leftover);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return;
    // A live run's file is open without delete sharing: this fails for it.
    (void)DeleteFileW(name.c_str());
}

void discard(const Folder&, const std::string&, Handle file) {
    deleteOnClose(handleOf(file), true);
    CloseHandle(handleOf(file));
}

namespace {

// Sets the attributes of `file` to `attributes`, its times as they are.
bool setAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return false;
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Enables SeRestorePrivilege, which gives a file any owner, where the
// process holds it (an elevated administrator's does, disabled).
void enableRestorePrivilege() {
    static const bool once = [] {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return false;
        TOKEN_PRIVILEGES privileges{};
        privileges.PrivilegeCount = 1;
        privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
        const bool found =
            LookupPrivilegeValueW(nullptr, L"SeRestorePrivilege", &privileges.Privileges[0].Luid);
        if (found) AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        CloseHandle(token);
        return found;
    }();
    (void)once;
}

// Gives `file` the owner of `old`: refused where the process may not.
Result copyOwner(const std::wstring& old, HANDLE file) {
    PSID owner = nullptr, made = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr, madeDescriptor = nullptr;
    const DWORD got = GetNamedSecurityInfoW(old.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                            nullptr, nullptr, nullptr, &descriptor);
    // FAT and some shares keep no owner: nothing to carry.
    if (got == ERROR_NOT_SUPPORTED || got == ERROR_INVALID_FUNCTION) return done();
    if (got != ERROR_SUCCESS) return systemError(Outcome::refused, got);
    DWORD error = GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &made, nullptr, nullptr,
                                  nullptr, &madeDescriptor);
    if (error == ERROR_SUCCESS && owner != nullptr && (made == nullptr || !EqualSid(owner, made))) {
        enableRestorePrivilege();
        error = SetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, owner, nullptr, nullptr,
                                nullptr);
    }
    LocalFree(madeDescriptor);
    LocalFree(descriptor);
    return error == ERROR_SUCCESS ? done() : systemError(Outcome::refused, error);
}

}  // namespace

Result reveal(Handle file) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handleOf(file), FileBasicInfo, &basic, sizeof basic) ||
        !setAttributes(handleOf(file), basic.FileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN)))
        return systemError(Outcome::failed);
    return done();
}

Result copyMetadata(const Folder& folder, const std::string& target, const Existing&, Handle file) {
    const std::wstring old = wide(folder, target);
    const DWORD attributes = GetFileAttributesW(old.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return systemError(Outcome::failed);
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (!setAttributes(handleOf(file), attributes & kept)) return systemError(Outcome::refused);
    if (const Result owner = copyOwner(old, handleOf(file)); !owner.ok()) return owner;
    // The access control list, and whether it inherits from the folder.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD got = GetNamedSecurityInfoW(old.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, &dacl, nullptr, &descriptor);
    // FAT and some shares keep no access control list: nothing to carry.
    if (got == ERROR_NOT_SUPPORTED || got == ERROR_INVALID_FUNCTION) return done();
    if (got != ERROR_SUCCESS) return systemError(Outcome::refused, got);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    // A new file that has the same list already (the folder's, inherited)
    // is given none: setting one changes more than the list under Wine.
    PACL made = nullptr;
    PSECURITY_DESCRIPTOR madeDescriptor = nullptr;
    SECURITY_DESCRIPTOR_CONTROL madeControl = 0;
    const bool same = GetSecurityInfo(handleOf(file), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                      nullptr, &made, nullptr, &madeDescriptor) == ERROR_SUCCESS &&
                      GetSecurityDescriptorControl(madeDescriptor, &madeControl, &revision) &&
                      (control & SE_DACL_PROTECTED) == (madeControl & SE_DACL_PROTECTED) &&
                      sameAcl(dacl, made);
    LocalFree(madeDescriptor);
    if (dacl == nullptr || same) {
        LocalFree(descriptor);
        return done();
    }
    const SECURITY_INFORMATION which =
        DACL_SECURITY_INFORMATION |
        ((control & SE_DACL_PROTECTED) != 0 ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION);
    const DWORD set = SetSecurityInfo(handleOf(file), SE_FILE_OBJECT, which, nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
    if (set == ERROR_NOT_SUPPORTED || set == ERROR_INVALID_FUNCTION) return done();
    return set == ERROR_SUCCESS ? done() : systemError(Outcome::refused, set);
}

Result openInPlace(const Folder& folder, const std::string& target, const Identity& expected, Handle& file) {
    // Shared for reading only: a second writer waits for the first. A
    // reparse point swapped in after the checks is opened as itself, and
    // then is not the file checked.
    const HANDLE h =
        CreateFileW(wide(folder, target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return {Outcome::busy};
        if (error == ERROR_FILE_NOT_FOUND) return because(Outcome::failed, Reason::changedWhileChecked);
        return systemError(Outcome::failed, error);
    }
    Identity identity;
    DWORD attributes = 0;
    if (!identityOf(h, identity, &attributes) || identity != expected ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        CloseHandle(h);
        return because(Outcome::failed, Reason::changedWhileChecked);
    }
    file = handle(h);
    return done();
}

Result openDevice(const Folder& folder, const std::string& target, Kind, const Identity&, Handle& file) {
    const HANDLE h =
        CreateFileW(wide(folder, target).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_SHARING_VIOLATION || error == ERROR_PIPE_BUSY
                   ? Result{Outcome::busy}
                   : systemError(Outcome::failed, error);
    }
    file = handle(h);
    return done();
}

Result lock(Handle) { return done(); }  // the sharing of openInPlace excludes other writers

bool fitsSizeLimit(std::size_t) { return true; }

Result reserve(Handle file, std::size_t size) {
    // An allocation below the file's size would cut it; one up to it has
    // its space already.
    LARGE_INTEGER current{};
    if (!GetFileSizeEx(handleOf(file), &current)) return systemError(Outcome::failed);
    if (size <= static_cast<std::uint64_t>(current.QuadPart)) return done();
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (SetFileInformationByHandle(handleOf(file), FileAllocationInfo, &allocation, sizeof allocation))
        return done();
    const DWORD error = GetLastError();
    // Wine answers ERROR_CALL_NOT_IMPLEMENTED.
    return systemError(error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
                               error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED
                           ? Outcome::unsupported
                           : Outcome::failed,
                       error);
}

namespace {

// Cancels the synchronous writes of the thread that made it once the
// deadline has passed, until it goes out of scope: a pipe that no one
// reads would hold WriteFile for ever. It cancels again every few
// milliseconds after the deadline, for a write begun just after a cancel.
class Watchdog {
public:
    explicit Watchdog(std::uint64_t deadline) : deadline_(deadline) {
        dismissed_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (dismissed_ != nullptr &&
            DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &writer_,
                            THREAD_TERMINATE, FALSE, 0))
            thread_ = CreateThread(nullptr, 0, watch, this, 0, nullptr);
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() {
        if (thread_ != nullptr) {
            SetEvent(dismissed_);
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
        if (writer_ != nullptr) CloseHandle(writer_);
        if (dismissed_ != nullptr) CloseHandle(dismissed_);
    }
    bool fired() const { return fired_.load(); }

private:
    static DWORD WINAPI watch(void* self) {
        auto& dog = *static_cast<Watchdog*>(self);
        for (;;) {
            const std::uint64_t now = GetTickCount64();
            const std::uint64_t left =
                now >= dog.deadline_ ? 2 : std::min<std::uint64_t>(dog.deadline_ - now, 60000);
            if (WaitForSingleObject(dog.dismissed_, static_cast<DWORD>(left)) != WAIT_TIMEOUT) return 0;
            if (GetTickCount64() >= dog.deadline_) {
                dog.fired_ = true;
                CancelSynchronousIo(dog.writer_);
            }
        }
    }

    std::uint64_t deadline_;
    HANDLE dismissed_ = nullptr, writer_ = nullptr, thread_ = nullptr;
    std::atomic<bool> fired_{false};
};

}  // namespace

Result writeAll(Handle file, std::string_view bytes, std::uint64_t deadline, std::size_t& written) {
    written = 0;
    // A disk file's write ends by itself; a pipe's or a device's may not.
    std::optional<Watchdog> watchdog;
    if (GetFileType(handleOf(file)) != FILE_TYPE_DISK) watchdog.emplace(deadline);
    while (written < bytes.size()) {
        if (watchdog && watchdog->fired()) return because(Outcome::failed, Reason::deviceTimedOut);
        const std::size_t left = bytes.size() - written;
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD done = 0;
        if (!WriteFile(handleOf(file), bytes.data() + written, chunk, &done, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_OPERATION_ABORTED && watchdog && watchdog->fired())
                return because(Outcome::failed, Reason::deviceTimedOut);
            return systemError(Outcome::failed, error);
        }
        if (done == 0) return systemError(Outcome::failed, ERROR_WRITE_FAULT);
        written += done;
    }
    return done();
}

Result cutTo(Handle file, std::size_t size) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(handleOf(file), end, nullptr, FILE_BEGIN) && SetEndOfFile(handleOf(file))
               ? done()
               : systemError(Outcome::failed);
}

Result close(Handle& file) {
    if (!file.open()) return done();
    const bool closed = CloseHandle(handleOf(file)) != 0;
    const DWORD error = GetLastError();
    file.value = -1;
    return closed ? done() : systemError(Outcome::failed, error);
}

// Windows reports no write at a handle's close that it did not report at
// the write.
Result flush(Handle) { return done(); }

Result replace(Handle file, const Folder& folder, const std::string&, const std::string& target) {
    const std::wstring to = wide(folder, target);
    if (!deleteOnClose(handleOf(file), false)) return systemError(Outcome::failed);
    const Result renamed = windows::renameOpenFile(handleOf(file), to, SetFileInformationByHandle);
    if (renamed.ok()) return renamed;
    deleteOnClose(handleOf(file), true);
    if (renamed.outcome != Outcome::refused) return renamed;
    // Why the old file may not be replaced: another process holds it
    // without delete sharing (busy, for now), or the user may not delete
    // it (refused: written in place), or neither, which retrying may mend.
    const HANDLE old = CreateFileW(to.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (old != INVALID_HANDLE_VALUE) {
        CloseHandle(old);
        return {Outcome::busy};
    }
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED ? systemError(Outcome::refused, error) : Result{Outcome::busy};
}

// A console control handler, not SetConsoleCtrlHandler(NULL, TRUE), which
// would swallow Ctrl+C for good and not hold off Ctrl+Break. Close, logoff
// and shutdown allow a handler only a few seconds; TerminateProcess none.
void holdInterruptions() {
    if (writeDone == nullptr) {
        writeDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    } else {
        ResetEvent(writeDone);
    }
    SetConsoleCtrlHandler(waitForTheWrite, TRUE);
}

void releaseInterruptions() {
    if (writeDone != nullptr) SetEvent(writeDone);
    SetConsoleCtrlHandler(waitForTheWrite, FALSE);
}

std::uint64_t milliseconds() { return GetTickCount64(); }

void pause(unsigned ms) { Sleep(ms); }

}  // namespace kronvar::files
