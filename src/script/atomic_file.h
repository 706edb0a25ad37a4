// SPDX-License-Identifier: MIT
// Replaces a file in one step: the new bytes go to a new file beside the
// target, which carries everything the old file had and is renamed over
// the target only once it is whole. Every reader, and every number of
// writers at once, finds at the path either the whole previous file or the
// whole new one. Where that cannot be done, the file is written in place,
// writers taking turns. Knows nothing of what the bytes mean.
#pragma once

#include <cstdint>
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

    // Prepares to replace `path`: creates a new file beside the target. The
    // symbolic links of the path, in its folders and at its end, are
    // followed where the system's protection would follow them for this
    // user, so the file a link points to is replaced and the link stays. A
    // file or FIFO another user owns in a sticky folder anyone may write is
    // not written, unless that user owns the folder. The new file gets
    // exactly the old one's owner, group, permission bits, extended
    // attributes and access control list; where it cannot, or no file may
    // be created in the directory, the existing file is written in place.
    // Devices, pipes and the process's own descriptors (/dev/stdout) are
    // written directly. False, with nothing changed, when none of this can
    // be done; `reason()` then says why.
    bool open(const std::string& path);

    // Writes all of `bytes` and puts the file in place of the target. True
    // only when at one moment after the last write these bytes were the
    // whole file at the path (for a device or a pipe: all of them were
    // taken). False when any step fails; the target is then as it was
    // before `open`, or holds another run's whole file (but for a failure
    // part way through a write in place), and no new file is left behind.
    bool commit(std::string_view bytes);

    // Why the last `open` or `commit` failed: the system's own text, or the
    // program's.
    std::string reason() const;

    // How long a run waits in all, for a name, a lock or a reader, before it
    // gives up; and how long each wait between two tries is.
    static constexpr unsigned waitMilliseconds = 5000;
    static constexpr unsigned pollMilliseconds = 2;

private:
    enum class Mode { closed, replace, inPlace, device };

    bool prepare();
    bool prepareInPlace();
    bool writeInPlace(std::string_view bytes);
    void discard() noexcept;
    bool fail(const files::Error& error);
    bool fail(files::Reason reason) { return fail(files::Error{reason, 0}); }
    template <typename Step>
    files::Result untilFree(Step step, files::Reason onTimeout) const;

    Mode mode_ = Mode::closed;
    files::Handle file_;
    std::string path_;       // as given
    files::Folder folder_;   // the folder of the file to replace, every link of the path followed
    std::string target_;     // the name of that file there
    std::string temporary_;  // the new file's name beside it, while it exists
    files::Existing existing_;
    std::uint64_t deadline_ = 0;  // of files::milliseconds(): the end of the run's wait
    files::Error error_;
};

}  // namespace kronvar
