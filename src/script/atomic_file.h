// SPDX-License-Identifier: MIT
// Replaces a file in one step: the new bytes go to a new file beside the
// target, which has no name until it is whole (where the system allows),
// carries everything the old file had, and is renamed over the target.
// Every reader, and every number of writers at once, finds at the path
// either the whole previous file or the whole new one. Where that cannot be
// done, the file is written in place, writers taking turns, and
// `inPlaceReason` says why. Knows nothing of what the bytes mean.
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

    // Prepares to replace `path`: creates a new file beside the target, in
    // its folder, with no name yet where the system allows. The
    // symbolic links of the path, in its folders and at its end, are
    // followed where the system's protection would follow them for this
    // user, so the file a link points to is replaced (or created, where it
    // does not exist yet) and the link stays. A
    // file or FIFO another user owns in a sticky folder anyone may write is
    // not written, unless that user owns the folder. The new file gets
    // exactly the old one's owner, group, permission bits, extended
    // attributes and access control list; where it cannot, no file may be
    // created in the directory, or the target may not be renamed over (a
    // mount point), the existing file is written in place.
    // Devices, pipes and the process's own descriptors (/dev/stdout) are
    // written directly. False, with nothing changed, when none of this can
    // be done; `reason()` then says why.
    bool open(const std::string& path);

    // Writes all of `bytes` and puts the file in place of the target. True
    // only when at one moment after the last write these bytes were the
    // whole file at the path (for a device or a pipe: all of them were
    // taken). False when any step fails; the target is then as it was
    // before `open`, or holds another run's whole file (but for a failure
    // part way through a write in place, which `reason` then says), and no
    // new file is left behind.
    bool commit(std::string_view bytes);

    // Why the last `open` or `commit` failed: the system's own text, or the
    // program's.
    std::string reason() const;

    // Why the last `commit` wrote the file in place, where a reader could
    // see part of the old bytes and part of the new ("the folder is not
    // writable", and what else makes it worse, such as a file system with
    // no locks); empty when the file was replaced in one step, or is a
    // device or pipe.
    std::string inPlaceReason() const;

    // How long a run waits in all, for a name, a lock, a reader or another
    // run, before it gives up; and how long each wait between two tries is.
    static constexpr unsigned waitMilliseconds = 5000;
    static constexpr unsigned pollMilliseconds = 2;
    // How long a run may spend looking for what killed runs left, and on
    // how many runs in one it looks when its new file had no name.
    static constexpr unsigned leftoverMilliseconds = 100;
    static constexpr unsigned leftoverOdds = 64;

private:
    enum class Mode { closed, replace, inPlace, device };
    enum class Step { done, failed, again };  // again: start over from the path
    enum class InPlace { no, folderNotWritable, mountPoint, metadataNotKept };

    Step prepare();
    files::Result createNewFile();
    std::string newName();
    template <typename Give>
    files::Result underNewName(Give give);
    void collectLeftovers();
    Step write(std::string_view bytes);
    Step writeNew(std::string_view bytes);
    Step prepareInPlace(InPlace why);
    Step writeInPlace(std::string_view bytes);
    Step startOver(files::Reason onTimeout);
    void discard() noexcept;
    Step fail(const files::Error& error);
    Step fail(files::Reason reason) { return fail(files::Error{reason, 0}); }
    template <typename Try>
    files::Result untilFree(Try step, files::Reason onTimeout) const;

    Mode mode_ = Mode::closed;
    files::Handle file_;
    std::string path_;         // as given
    files::Folder folder_;     // the folder of the file to replace, every link of the path followed
    std::string target_;       // the name of that file there
    std::string temporary_;    // the new file's name beside it, once it has one and while it exists
    bool named_ = false;       // the new file was made with its name, not given one once whole
    bool marked_ = false;      // its name must carry files::lifeMark(): no lock shows it live
    bool readFolder_ = false;  // this run looks for what killed runs left, once its file is in place
    std::uint64_t drawn_ = 0;  // random bits for the next new file's name, 0 once taken
    files::Existing existing_;
    std::uint64_t deadline_ = 0;  // of files::milliseconds(): the end of the run's wait
    files::Error error_;
    bool partial_ = false;  // the failure came after bytes were written in place
    InPlace inPlace_ = InPlace::no;
    bool noLocks_ = false, unreserved_ = false;  // what else the write in place met
};

}  // namespace kronvar
