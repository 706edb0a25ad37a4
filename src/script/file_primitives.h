// SPDX-License-Identifier: MIT
// The few file operations that replacing a script needs, one set for each
// platform (file_primitives_posix.cpp, file_primitives_windows.cpp). What
// to do with their answers is decided once, in atomic_file.cpp. Paths are
// UTF-8 on every platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kronvar::files {

// What separates the folders of a path.
#ifdef _WIN32
inline constexpr const char* separators = "\\/:";
#else
inline constexpr const char* separators = "/";
#endif

// An open file: a descriptor, or a Windows HANDLE.
struct Handle {
    std::intptr_t value = -1;
    bool open() const { return value != -1; }
};

// The path a chain of symbolic links ends at, even one that names nothing
// yet. False for a loop or a chain longer than the system follows.
bool resolveLinks(const std::string& path, std::string& target);

enum class Kind { missing, regular, directory, other };  // other: a device or a pipe
struct Existing {
    Kind kind = Kind::missing;
    bool writable = false;  // the running user may write it
};
Existing probe(const std::string& target);

enum class Outcome {
    done,
    busy,     // held by another process for now: worth trying again shortly
    refused,  // not allowed here, but the file may still be written in place
    failed,
};

// Creates the new file `name`, hidden while it is being made; busy when a
// file of that name exists.
Outcome createNew(const std::string& name, Handle& file);
// Whether the file `name` is what a killed run left: this user's, and
// untouched for over a minute, which no live run is.
bool isLeftover(const std::string& name);

// Gives `file` what the file at `target` has beyond its bytes: owner and
// group, permission bits, extended attributes and access control list
// (on Windows, the hidden and system attributes and the access control
// list). Refused when the user may not give it all of that.
Outcome copyMetadata(const std::string& target, Handle file);

// The existing file, opened for writing where it is, not yet truncated.
// Busy while another writer holds it (Windows shares it for reading only).
Outcome openInPlace(const std::string& target, Handle& file);
// An exclusive lock on a file written in place: busy while another writer
// holds it; done without one where the file system has no locks.
Outcome lock(Handle file);
// Whether `size` bytes fit under the process's file-size limit.
bool fitsSizeLimit(std::size_t size);
bool truncate(Handle file);
bool writeAll(Handle file, std::string_view bytes);
bool close(Handle& file);

// Puts the new file `name` (still open as `file`, which this closes when it
// is done) in place of `target` in one step.
Outcome replace(Handle& file, const std::string& name, const std::string& target);
void remove(const std::string& name);

// A monotonic clock in milliseconds, and a short wait.
std::uint64_t milliseconds();
void pause();

}  // namespace kronvar::files
