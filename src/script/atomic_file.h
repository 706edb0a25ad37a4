// SPDX-License-Identifier: MIT
// Replaces a file in one step: the new bytes go to a new file beside the
// target, which carries everything the old file had and is renamed over
// the target only once it is whole. Every reader, and every number of
// writers at once, finds at the path either the whole previous file or the
// whole new one. Where that cannot be done, the file is written in place,
// writers taking turns. Knows nothing of what the bytes mean.
#pragma once

#include <string>
#include <string_view>

#include "script/file_primitives.h"

namespace kronvar {

class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // A file left uncommitted is removed; the target stays as it was.
    ~AtomicFile();

    // Prepares to replace `path`: creates a new file beside the target. A
    // symbolic link is followed, so the file it points to is replaced and
    // the link stays. The new file gets the old one's owner, group,
    // permission bits, extended attributes and access control list; where
    // it cannot, or no file may be created in the directory, the existing
    // file is written in place. Devices and pipes (anything but a regular
    // file) are written directly. False, with nothing changed, when none of
    // this can be done: the directory is missing, the path names a
    // directory or a loop of links, or the user may not write the file.
    bool open(const std::string& path);

    // Writes all of `bytes` and puts the file in place of the target. False
    // when any step fails; the target is then as it was before `open`
    // (but for a failure part way through a write in place) and no new
    // file is left behind.
    bool commit(std::string_view bytes);

    // How long a writer waits for another to let go of the file before it
    // gives up.
    static constexpr unsigned waitMilliseconds = 5000;

private:
    enum class Mode { closed, replace, inPlace, device };

    void discard() noexcept;
    bool openInPlace(Mode mode);
    bool writeInPlace(std::string_view bytes);

    Mode mode_ = Mode::closed;
    files::Handle file_;
    std::string target_;     // the path to replace, links followed
    std::string temporary_;  // the new file beside it, while it exists
};

}  // namespace kronvar
