// SPDX-License-Identifier: MIT
// Replaces a file in one step: the new bytes go to a new file beside the
// target, which is renamed over the target only once it is whole. Every
// reader, and every number of writers at once, finds at the path either the
// whole previous file or the whole new one. Knows nothing of what the bytes
// mean.
#pragma once

#include <string>
#include <string_view>

namespace kronvar {

class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // A file left uncommitted is removed; the target stays as it was.
    ~AtomicFile();

    // Prepares to replace `path` (UTF-8 on every platform): creates a new
    // file in the target's directory under a unique name. A symbolic link
    // is followed, so the file it points to is replaced and the link stays;
    // the permission bits of an existing file are kept. Devices and pipes
    // (anything but a regular file) are opened and written directly, and so
    // is an existing writable file in a directory where no file can be
    // created. False, with nothing changed, when none of this can be done:
    // the directory is missing, the path names a directory, or the existing
    // file is read-only.
    bool open(const std::string& path);

    // Writes all of `bytes` and puts the file in place of the target. False
    // when any step fails; the target is then as it was before `open`
    // (unless it is written directly) and no new file is left behind.
    bool commit(std::string_view bytes);

private:
    void discard() noexcept;
    // Opens the existing target to be written where it is, when it cannot
    // be replaced: false when that fails too.
    bool openInPlace();

#ifdef _WIN32
    void* handle_ = nullptr;  // HANDLE; null when nothing is open
    std::wstring target_;     // the path to replace
    std::wstring temporary_;  // the new file beside it; empty when written directly
#else
    int fd_ = -1;
    std::string target_;
    std::string temporary_;
#endif
};

}  // namespace kronvar
