// SPDX-License-Identifier: MIT
// The few file operations that replacing a script needs, one set for each
// platform (file_primitives_posix.cpp, file_primitives_windows.cpp). What
// to do with their answers is decided once, in atomic_file.cpp. Paths are
// UTF-8 on every platform. Every answer that is not `done` carries the
// system's error (errno, or GetLastError) or the program's own reason.
//
// The contract both sets keep, which tests/script/file_contract_test.cpp
// runs against each:
// - A missing target is `Kind::missing` only when the system says that
//   nothing has the name (ENOENT; ERROR_FILE_NOT_FOUND or
//   ERROR_PATH_NOT_FOUND). Any other failure to look at it (a name the
//   system refuses, a file whose attributes may not be read) is
//   `Existing::error`, never "missing": a file that exists is never
//   replaced as if it did not.
// - A link at the end of the path that names nothing is followed: the
//   link stays, and the name it leads to is the target, to be created.
// - A write never waits past the run's deadline: a pipe or device that
//   takes no more ends it with deviceTimedOut at the deadline.
// - copyMetadata gives the new file the old one's owner as well as the
//   rest, or is refused (the caller then writes the old file in place).
// - A new file made with createNamed may carry what marks it unfinished
//   (on Windows, the hidden attribute); copyMetadata replaces that with
//   the old file's attributes, and reveal clears it where nothing is
//   copied. `replace` itself changes no attribute.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kronvar::files {

// An open file: a descriptor, or a Windows HANDLE.
struct Handle {
    std::intptr_t value = -1;
    bool open() const { return value != -1; }
};

// Why a step failed, where the program itself decided it.
enum class Reason {
    none,  // the system's error says why
    isFolder,
    emptyPath,
    linkLoop,
    stickyLink,      // a link in a sticky folder anyone may write, owned by another user
    stickyFile,      // a file or FIFO in a sticky folder anyone may write, owned by another user
    stickyHardLink,  // a file with other links in a sticky folder anyone may write
    pipeWithoutReader,
    deviceTimedOut,        // a device or pipe that did not take the script in time
    heldTooLong,           // another process held the file through the whole wait
    noFreeName,            // every name tried for the new file existed through the whole wait
    changedWhileChecked,   // the name holds something else than the file checked
    replacedWhileWriting,  // another run replaced the file while this one wrote it in place
    sizeLimit,             // the script would pass the process's file-size limit
    mountPoint,            // refused a rename: something is mounted at the name (EBUSY, EXDEV)
    notOpen,               // a commit with no file open
};

struct Error {
    Reason reason = Reason::none;
    std::uint32_t system = 0;  // errno or GetLastError, where reason is none
};

enum class Outcome {
    done,
    busy,         // held by another process, or interrupted, for now: worth trying again shortly
    refused,      // not allowed here, but the file may still be written in place
    unsupported,  // this system or file system cannot do it, but another way may
    changed,      // the name now holds another regular file than the one checked: start over
    failed,
};

struct Result {
    Outcome outcome = Outcome::done;
    Error error{};
    bool ok() const { return outcome == Outcome::done; }
};
inline Result done() { return {}; }
inline Result because(Outcome outcome, Reason reason) { return {outcome, {reason, 0}}; }

// The system's own text for one of its errors, without a line end.
std::string systemMessage(std::uint32_t error);

// Which file a name held when it was looked at: device and inode (on
// Windows, the volume and the file index).
struct Identity {
    std::uint64_t device = 0, file = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

enum class Kind {
    missing,
    regular,
    directory,
    pipe,        // a FIFO
    other,       // a device or a socket
    descriptor,  // one of the process's own open files, named through /proc
};

// A folder that the calls below look names up in: on POSIX a descriptor of
// it (O_PATH), or the current folder itself, so that once the path is
// followed no call resolves it again; on Windows its path, ending in a
// separator, or empty for the current folder.
struct Folder {
    Handle handle;
    std::string path;
};
void closeFolder(Folder& folder);

// What a name held when the path was followed: the name itself, a link
// not followed.
struct Existing {
    Kind kind = Kind::missing;
    Identity identity{};
    std::uint32_t whyNotWritable = 0;            // the system's error, 0 when the user may write it
    bool linkedElsewhereInStickyFolder = false;  // a regular file with more than one name there
    // A regular file or FIFO that neither this user nor the folder's owner
    // owns, in a sticky folder anyone may write.
    bool anotherUsersInStickyFolder = false;
    std::uint32_t mode = 0, owner = 0, group = 0;  // on POSIX, of a regular file: its bits (07777) and ids
    Error error{};  // why the name could not be looked at (missing is no error)
};

// Follows `path` to the file it names, which need not exist yet: `folder`
// is then that file's folder, open, `name` its name there, not a link, and
// `existing` what the name holds. On POSIX every symbolic link of the
// path, in a folder on the way as at its end, is followed by the program
// itself, one name at a time, and only where the kernel's
// protected_symlinks rule would let this user follow it (stickyLink), 40 at
// most (linkLoop). `existing.kind` is descriptor when the path ends at a
// link that names one of the process's own open files (/dev/stdout through
// /proc); `name` is then that link, to be opened through it. On Windows
// the system follows the reparse points of a path that exists, 63 at
// most; those of one that does not are read and followed by the program.
Result resolve(const std::string& path, Folder& folder, std::string& name, Existing& existing);

// Fills `bytes` from the system's source of random numbers.
void randomBytes(void* bytes, std::size_t size);
// What the name of a new file carries, where locks are missing, to let
// another run prove its maker dead (on Linux the boot, the pid namespace,
// the process and its start): a few characters of [0-9a-z-], or empty where
// nothing can be proved (no /proc, and on Windows, which always has locks).
const std::string& lifeMark();

// Creates the new file in `folder` without a name, so that no other
// process can see or take it until `nameNew` gives it one: unsupported
// where the system or the file system makes no such file (on Windows
// always), refused where no file may be created there.
Result createUnnamed(const Folder& folder, Handle& file);
// Creates the new file `name`, and makes it this run's for as long as the
// run lives (a lock on POSIX, the missing delete sharing on Windows); busy
// when a file of that name exists, or was taken over before it was this
// run's. Where locks are missing the file is made without one.
Result createNamed(const Folder& folder, const std::string& name, Handle& file);
// Gives the file made by createUnnamed the name `name` in `folder`: busy
// when the name exists.
Result nameNew(Handle file, const Folder& folder, const std::string& name);
// Calls `visit` with each name in `folder` that begins with `prefix`, until
// it returns false. Nothing is visited where the folder cannot be read.
void forEachName(const Folder& folder, std::string_view prefix,
                 const std::function<bool(const std::string&)>& visit);
// Removes the file at `name` when it is what a killed run left: on POSIX,
// a regular file whose lock is free or, where locks are missing, whose name
// carries the lifeMark of a process that is gone; on Windows, one that may
// be deleted, which a live run's never may.
void removeIfLeftover(const Folder& folder, const std::string& name);
// Removes the new file `name`, still open and this run's, as `file`, and
// closes it.
void discard(const Folder& folder, const std::string& name, Handle file);

// Gives `file` what the regular file at `target`, found as `old`, has
// beyond its bytes: owner and group, permission bits, extended attributes
// and access control list, and nothing the folder would give a new file
// (on Windows, the owner, the hidden, system, archive and not-indexed
// attributes and the access control list). Refused when the user may not
// give it all of that (on Windows, another owner than the process's own
// needs SeRestorePrivilege, which the process must hold).
Result copyMetadata(const Folder& folder, const std::string& target, const Existing& old, Handle file);
// Makes the new file, whose metadata was not copied from an old one, as a
// new file of the folder would be: on Windows, no longer hidden.
Result reveal(Handle file);

// The existing file `target`, opened for writing where it is, not yet
// changed, but only while it is still the file `expected` that was
// checked (changed where another regular file is there now); busy while
// another process holds it.
Result openInPlace(const Folder& folder, const std::string& target, const Identity& expected, Handle& file);
// A device or a pipe at `target`, or the open file a descriptor link names,
// opened for writing without waiting for a reader.
Result openDevice(const Folder& folder, const std::string& target, Kind kind, const Identity& expected,
                  Handle& file);
// An exclusive lock on a file written in place, never waited for: busy
// while another writer holds it; unsupported where the file system keeps
// no locks.
Result lock(Handle file);
// Whether `size` bytes fit under the process's file-size limit.
bool fitsSizeLimit(std::size_t size);
// Makes sure that writing `size` bytes from the start of `file` will find
// the space it needs, without changing the file's bytes or its size
// (fallocate keeping the size; on Windows its allocation size): failed
// (the disk is full, say) with the file as it was; unsupported where the
// file system cannot reserve space.
Result reserve(Handle file, std::size_t size);
// Writes all of `bytes` from where the file stands (its start, once
// opened), `written` counting them; a device or pipe that takes no more,
// or a write interrupted, is tried again until `deadline` (of
// milliseconds()), and then fails with deviceTimedOut (on Windows a write
// that blocks is cancelled at the deadline).
Result writeAll(Handle file, std::string_view bytes, std::uint64_t deadline, std::size_t& written);
// Cuts the file to `size` bytes, after they have been written.
Result cutTo(Handle file, std::size_t size);
// Whether the name `target` still holds the file open as `file`.
bool stillAt(const Folder& folder, const std::string& target, Handle file);
// Closes `file`; a failure of the close (a write the file system could not
// keep) is an error.
Result close(Handle& file);
// Closes a second descriptor of `file`, so that a write the file system
// reports only at close fails the run while the file is still this run's.
Result flush(Handle file);

// Puts the new file `name` (open as `file`, which stays open) in place of
// `target` in the same folder in one step: refused where the folder does
// not let the target be replaced (mountPoint where something is mounted
// there), busy when interrupted.
Result replace(Handle file, const Folder& folder, const std::string& name, const std::string& target);

// Holds off the signals (Ctrl+C and the like on Windows) that would end
// the run between the first byte written in place and the last; they act
// once released.
void holdInterruptions();
void releaseInterruptions();

// A monotonic clock in milliseconds, and a wait of `ms` of them.
std::uint64_t milliseconds();
void pause(unsigned ms);

}  // namespace kronvar::files
