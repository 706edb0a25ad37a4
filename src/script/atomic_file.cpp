// SPDX-License-Identifier: MIT
#include "script/atomic_file.h"

#include <algorithm>
#include <string>

#include "script/file_primitives.h"

namespace kronvar {
namespace {

using files::Outcome;
using files::Reason;
using files::Result;

// A new file's name, in the target's folder: this prefix, 64 random bits
// (so that nobody can take a run's name before it, and names of runs at
// once never meet), where locks are missing the mark that lets another run
// prove its maker dead, and ".tmp".
constexpr std::string_view newFilePrefix = ".kronvar-";
constexpr std::string_view newFileSuffix = ".tmp";

// Whether `name` is one this program gives its new files (older versions'
// ".kronvar-HASH-NN.tmp" among them): only such files are ever removed.
bool isNewFileName(const std::string& name) {
    if (name.size() <= newFilePrefix.size() + newFileSuffix.size() ||
        name.compare(name.size() - newFileSuffix.size(), newFileSuffix.size(), newFileSuffix) != 0)
        return false;
    const std::size_t end = name.size() - newFileSuffix.size();
    return name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz-", newFilePrefix.size()) == end;
}

const char* describe(Reason reason) {
    switch (reason) {
    case Reason::none: break;
    case Reason::isFolder: return "it is a folder";
    case Reason::emptyPath: return "the path is empty";
    case Reason::linkLoop: return "its links loop or are too many";
    case Reason::stickyLink:
        return "a link in a sticky folder anyone may write, owned by another user, is not followed";
    case Reason::stickyFile: return "a file in a sticky folder anyone may write, owned by another user";
    case Reason::stickyHardLink:
        return "a file with other links in a sticky folder anyone may write is not written in place";
    case Reason::pipeWithoutReader: return "a pipe with no reader";
    case Reason::deviceTimedOut:
        return "the device or pipe did not take the script before the 5-second wait ran out";
    case Reason::heldTooLong: return "another process held the file until the 5-second wait ran out";
    case Reason::noFreeName: return "no name for the new file came free before the 5-second wait ran out";
    case Reason::changedWhileChecked: return "the file changed while it was being checked";
    case Reason::replacedWhileWriting: return "another run replaced the file while this one wrote it";
    case Reason::sizeLimit: return "the script would pass the file-size limit";
    case Reason::mountPoint: return "it is a mount point and cannot be renamed over";
    case Reason::notOpen: return "no file is open to commit";
    }
    return "";
}
static_assert(AtomicFile::waitMilliseconds == 5000, "the texts above name the wait");

}  // namespace

AtomicFile::~AtomicFile() {
    discard();
    files::closeFolder(folder_);
}

std::string AtomicFile::reason() const {
    std::string text =
        error_.reason != Reason::none ? describe(error_.reason) : files::systemMessage(error_.system);
    if (partial_)
        text +=
            ", part way through the write in place: the file may hold the new beginning before the old end";
    return text;
}

std::string AtomicFile::inPlaceReason() const {
    std::string text;
    switch (inPlace_) {
    case InPlace::no: return text;
    case InPlace::folderNotWritable: text = "the folder is not writable"; break;
    case InPlace::mountPoint: text = describe(Reason::mountPoint); break;
    case InPlace::metadataNotKept: text = "its owner or attributes cannot be kept"; break;
    }
    if (noLocks_) text += "; this file system keeps no locks: runs at once may mix";
    if (unreserved_) text += "; its space could not be reserved first";
    return text;
}

AtomicFile::Step AtomicFile::fail(const files::Error& error) {
    discard();
    error_ = error;
    return Step::failed;
}

void AtomicFile::discard() noexcept {
    if (!temporary_.empty()) {
        files::discard(folder_, temporary_, file_);
        file_ = {};
        temporary_.clear();
    }
    (void)files::close(file_);  // a file without a name goes with its descriptor
    mode_ = Mode::closed;
}

// Tries `step` until it is no longer busy or the run's wait is over; the
// last busy answer's error (an interruption) or else `onTimeout` is then
// the failure.
template <typename Try>
Result AtomicFile::untilFree(Try step, Reason onTimeout) const {
    for (;;) {
        const Result result = step();
        if (result.outcome != Outcome::busy) return result;
        if (files::milliseconds() >= deadline_) {
            if (result.error.system != 0) return {Outcome::failed, result.error};
            return files::because(Outcome::failed, onTimeout);
        }
        files::pause(pollMilliseconds);
    }
}

// Another run's file took the name while this one checked or wrote it:
// this run starts over from the path, while its wait allows.
AtomicFile::Step AtomicFile::startOver(Reason onTimeout) {
    discard();
    if (files::milliseconds() >= deadline_) return fail(onTimeout);
    files::pause(pollMilliseconds);
    return Step::again;
}

bool AtomicFile::open(const std::string& path) {
    discard();
    error_ = {};
    path_ = path;
    deadline_ = files::milliseconds() + waitMilliseconds;
    Step step = prepare();
    while (step == Step::again) step = prepare();
    return step == Step::done;
}

AtomicFile::Step AtomicFile::prepare() {
    partial_ = noLocks_ = unreserved_ = named_ = marked_ = readFolder_ = false;
    inPlace_ = InPlace::no;
    if (path_.empty()) return fail(Reason::emptyPath);
    // From here on every step works in the target's folder, held open.
    if (const Result resolved = files::resolve(path_, folder_, target_, existing_); !resolved.ok())
        return fail(resolved.error);
    if (existing_.error.reason != Reason::none || existing_.error.system != 0) return fail(existing_.error);
    // Its owner could change the script between this write and its CALL,
    // or read it from the pipe; replaced, the file would still be theirs.
    if (existing_.anotherUsersInStickyFolder) return fail(Reason::stickyFile);
    switch (existing_.kind) {
    case files::Kind::directory: return fail(Reason::isFolder);
    case files::Kind::pipe:
    case files::Kind::other:
    case files::Kind::descriptor: {
        const Result opened = untilFree(
            [&] { return files::openDevice(folder_, target_, existing_.kind, existing_.identity, file_); },
            Reason::heldTooLong);
        if (!opened.ok()) return fail(opened.error);
        mode_ = Mode::device;
        return Step::done;
    }
    case files::Kind::regular:
    case files::Kind::missing: break;
    }
    const bool exists = existing_.kind == files::Kind::regular;
    // A file the user may not write is not replaced either.
    if (exists && existing_.whyNotWritable != 0)
        return fail(files::Error{Reason::none, existing_.whyNotWritable});

    // One draw serves the new file's name and the choice below.
    std::uint64_t drawn[2] = {};
    files::randomBytes(drawn, sizeof drawn);
    drawn_ = drawn[1];
    const Result created = createNewFile();
    // A writable file in a directory that takes no new file is written
    // where it is: not in one step, but it works as it always has.
    if (created.outcome == Outcome::refused && exists) return prepareInPlace(InPlace::folderNotWritable);
    if (!created.ok()) return fail(created.error);
    mode_ = Mode::replace;
    // A new file made with its name can be left by a run killed at any
    // moment, one without only between its naming and its rename.
    readFolder_ = named_ || drawn[0] % leftoverOdds == 0;
    return Step::done;
}

// The new file, locked: without a name where the system can make one,
// else under a random name that no other file has.
Result AtomicFile::createNewFile() {
    const Result unnamed = files::createUnnamed(folder_, file_);
    if (unnamed.ok()) {
        const Result locked = files::lock(file_);
        marked_ = locked.outcome == Outcome::unsupported;
        return marked_ ? files::done() : locked;
    }
    if (unnamed.outcome != Outcome::unsupported) return unnamed;
    // The name is made before the lock can say whether there are locks.
    named_ = marked_ = true;
    return underNewName([&](const std::string& name) { return files::createNamed(folder_, name, file_); });
}

// Tries `give` with new random names until one is free, within the wait;
// the name taken is then the new file's.
template <typename Give>
Result AtomicFile::underNewName(Give give) {
    return untilFree(
        [&] {
            const std::string name = newName();
            const Result given = give(name);
            if (given.ok()) temporary_ = name;
            return given;
        },
        Reason::noFreeName);
}

std::string AtomicFile::newName() {
    if (drawn_ == 0) files::randomBytes(&drawn_, sizeof drawn_);
    std::string name(newFilePrefix);
    for (int shift = 60; shift >= 0; shift -= 4) name += "0123456789abcdef"[(drawn_ >> shift) & 15];
    drawn_ = 0;
    if (marked_) name += files::lifeMark();
    name += newFileSuffix;
    return name;
}

// Removes what killed runs left in the folder, for any target, found by
// reading the folder for at most a short part of the wait.
void AtomicFile::collectLeftovers() {
    const std::uint64_t end = std::min(deadline_, files::milliseconds() + leftoverMilliseconds);
    files::forEachName(folder_, newFilePrefix, [&](const std::string& name) {
        if (name != temporary_ && isNewFileName(name)) files::removeIfLeftover(folder_, name);
        return files::milliseconds() < end;
    });
}

bool AtomicFile::commit(std::string_view bytes) {
    Step step = write(bytes);
    while (step == Step::again) {
        step = prepare();
        if (step == Step::done) step = write(bytes);
    }
    return step == Step::done;
}

AtomicFile::Step AtomicFile::write(std::string_view bytes) {
    switch (mode_) {
    case Mode::closed:
        // After a failed open its reason stands; else nothing was opened,
        // or the file was committed already.
        if (error_.reason == Reason::none && error_.system == 0) error_.reason = Reason::notOpen;
        return Step::failed;
    case Mode::inPlace: return writeInPlace(bytes);
    case Mode::replace: return writeNew(bytes);
    case Mode::device: break;
    }
    std::size_t written = 0;
    const Result step = files::writeAll(file_, bytes, deadline_, written);
    const Result closed = files::close(file_);
    mode_ = Mode::closed;
    if (!step.ok()) return fail(step.error);
    return closed.ok() ? Step::done : fail(closed.error);
}

AtomicFile::Step AtomicFile::writeNew(std::string_view bytes) {
    const bool exists = existing_.kind == files::Kind::regular;
    std::size_t written = 0;
    Result step = files::writeAll(file_, bytes, deadline_, written);
    // The old file is replaced only by one that carries everything it had.
    if (step.ok() && exists) {
        step = files::copyMetadata(folder_, target_, existing_, file_);
        if (step.outcome == Outcome::refused) {
            discard();
            const Step opened = prepareInPlace(InPlace::metadataNotKept);
            return opened == Step::done ? writeInPlace(bytes) : opened;
        }
    }
    // A new script has what any new file of the folder would have: on
    // Windows, not the hidden attribute its new file had while it was made.
    if (step.ok() && !exists) step = files::reveal(file_);
    // Not flushed to stable storage before the rename: see the manual's
    // FILES section for the reason and the cost.
    if (step.ok()) step = files::flush(file_);
    if (step.ok() && temporary_.empty())
        step = underNewName([&](const std::string& name) { return files::nameNew(file_, folder_, name); });
    if (step.ok())
        step = untilFree([&] { return files::replace(file_, folder_, temporary_, target_); },
                         Reason::heldTooLong);
    if (step.ok()) {
        temporary_.clear();
        (void)files::close(file_);  // its close was checked on the second descriptor
        mode_ = Mode::closed;
        // Once the script is in place, so that its reader never waits for this.
        if (readFolder_) collectLeftovers();
        return Step::done;
    }
    if (step.outcome != Outcome::refused || !exists) return fail(step.error);
    // A file the folder will not let be replaced (the folder owner's file
    // in a sticky folder, a file mounted at the name) but that may be
    // written is written where it is, as it always could be.
    discard();
    const Step opened = prepareInPlace(step.error.reason == Reason::mountPoint ? InPlace::mountPoint
                                                                               : InPlace::folderNotWritable);
    return opened == Step::done ? writeInPlace(bytes) : opened;
}

AtomicFile::Step AtomicFile::prepareInPlace(InPlace why) {
    // Another name of the file in such a folder may be a link planted by
    // another user, whose own file would then be written.
    if (existing_.linkedElsewhereInStickyFolder) return fail(Reason::stickyHardLink);
    const Result opened = untilFree(
        [&] { return files::openInPlace(folder_, target_, existing_.identity, file_); }, Reason::heldTooLong);
    if (opened.outcome == Outcome::changed) return startOver(Reason::changedWhileChecked);
    if (!opened.ok()) return fail(opened.error);
    mode_ = Mode::inPlace;
    inPlace_ = why;
    return Step::done;
}

AtomicFile::Step AtomicFile::writeInPlace(std::string_view bytes) {
    // Writers take turns; where the file system keeps no locks, one writer
    // is the usual case, and the warning says that runs at once could mix.
    const Result locked = untilFree([&] { return files::lock(file_); }, Reason::heldTooLong);
    noLocks_ = locked.outcome == Outcome::unsupported;
    if (!locked.ok() && !noLocks_) return fail(locked.error);
    // A file that cannot take the whole script is not touched: the size
    // limit, and on file systems that write over a file's own blocks, the
    // space reserved before the first byte is overwritten.
    if (!files::fitsSizeLimit(bytes.size())) return fail(Reason::sizeLimit);
    const Result reserved =
        untilFree([&] { return files::reserve(file_, bytes.size()); }, Reason::heldTooLong);
    unreserved_ = reserved.outcome == Outcome::unsupported;
    if (!reserved.ok() && !unreserved_) return fail(reserved.error);
    // Written from its start, then cut to its length, so that the old
    // bytes stand until new ones replace them. From the first byte to the
    // cut, a signal would leave a mix: it acts once the write is done.
    files::holdInterruptions();
    std::size_t written = 0;
    Result step = files::writeAll(file_, bytes, deadline_, written);
    if (step.ok()) step = untilFree([&] { return files::cutTo(file_, bytes.size()); }, Reason::heldTooLong);
    const bool stillThere = step.ok() && files::stillAt(folder_, target_, file_);
    const Result closed = files::close(file_);
    files::releaseInterruptions();
    mode_ = Mode::closed;
    if (!step.ok()) {
        partial_ = written > 0;
        return fail(step.error);
    }
    if (!closed.ok()) return fail(closed.error);
    if (stillThere) return Step::done;
    // Another run replaced the file meanwhile: these bytes went to a file
    // that no longer has the name. Start over while the wait allows.
    return startOver(Reason::replacedWhileWriting);
}

}  // namespace kronvar
