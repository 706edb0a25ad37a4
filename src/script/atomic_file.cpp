// SPDX-License-Identifier: MIT
#include "script/atomic_file.h"

#include <string>

#include "script/file_primitives.h"

namespace kronvar {
namespace {

using files::Outcome;
using files::Reason;
using files::Result;

// The names a run may give its new file beside `target`, in the target's
// folder: a dot, a hash of the target's name (so that they stay short
// whatever the name, and differ from those for other targets) and one of
// 64 slots. A run finds what killed runs left by trying these names, never
// by listing the folder, which can hold thousands of files. The names are
// predictable, so anyone who may write the folder can take them all: that
// costs each run its wait, and then it writes in place (see the manual).
class NewFileNames {
public:
    static constexpr int slots = 64;
    explicit NewFileNames(const std::string& target) {
        std::uint64_t hash = 14695981039346656037u;  // FNV-1a
        for (const char c : target) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
        name_ = ".kronvar-";
        for (int shift = 60; shift >= 0; shift -= 4) name_ += "0123456789abcdef"[(hash >> shift) & 15];
        name_ += "-00.tmp";
    }
    const std::string& operator[](int slot) {  // [0:63]
        name_[name_.size() - 6] = static_cast<char>('0' + slot / 10);
        name_[name_.size() - 5] = static_cast<char>('0' + slot % 10);
        return name_;
    }

private:
    std::string name_;
};

// Creates the new file under the first free name, and removes on the way
// what killed runs left for `target`. A name is free when nothing is there
// or what is there is a leftover: a file no live run holds (its lock is
// free on POSIX; on Windows it may be deleted, which a live run's may not),
// whatever its age, so a skewed clock or a paused run changes nothing.
// Every other name (a live run's, a link, a FIFO, a folder, a file this
// run may not remove) is busy.
Result createBeside(const files::Folder& folder, const std::string& target, files::Handle& file,
                    std::string& name) {
    NewFileNames names(target);
    Result created{Outcome::busy};
    for (int slot = 0; slot < NewFileNames::slots; ++slot) {
        if (!files::removeIfLeftover(folder, names[slot]) || file.open()) continue;
        created = files::createNew(folder, names[slot], file);
        if (created.outcome == Outcome::busy) continue;
        if (!created.ok()) return created;
        name = names[slot];
    }
    return created;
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
    if (error_.reason != Reason::none) return describe(error_.reason);
    return files::systemMessage(error_.system);
}

bool AtomicFile::fail(const files::Error& error) {
    discard();
    error_ = error;
    return false;
}

void AtomicFile::discard() noexcept {
    if (!temporary_.empty()) {
        files::discard(folder_, temporary_, file_);
        file_ = {};
        temporary_.clear();
    }
    (void)files::close(file_);
    mode_ = Mode::closed;
}

// Tries `step` until it is no longer busy or the run's wait is over; the
// last busy answer becomes `onTimeout`.
template <typename Step>
Result AtomicFile::untilFree(Step step, Reason onTimeout) const {
    for (;;) {
        const Result result = step();
        if (result.outcome != Outcome::busy) return result;
        if (files::milliseconds() >= deadline_) return files::because(Outcome::failed, onTimeout);
        files::pause(pollMilliseconds);
    }
}

bool AtomicFile::open(const std::string& path) {
    discard();
    error_ = {};
    path_ = path;
    deadline_ = files::milliseconds() + waitMilliseconds;
    return prepare();
}

bool AtomicFile::prepare() {
    if (path_.empty()) return fail(Reason::emptyPath);
    files::Kind kind{};
    // From here on every step works in the target's folder, held open.
    if (const Result resolved = files::resolve(path_, folder_, target_, kind); !resolved.ok())
        return fail(resolved.error);
    if (kind == files::Kind::descriptor) {
        if (const Result opened = files::openDevice(folder_, target_, kind, {}, file_); !opened.ok())
            return fail(opened.error);
        mode_ = Mode::device;
        return true;
    }
    existing_ = files::probe(folder_, target_);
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
        return true;
    }
    case files::Kind::regular:
    case files::Kind::missing: break;
    }
    const bool exists = existing_.kind == files::Kind::regular;
    // A file the user may not write is not replaced either.
    if (exists && existing_.whyNotWritable != 0)
        return fail(files::Error{Reason::none, existing_.whyNotWritable});

    const Result created =
        untilFree([&] { return createBeside(folder_, target_, file_, temporary_); }, Reason::noFreeName);
    switch (created.outcome) {
    case Outcome::done: break;
    // A writable file in a directory that takes no new file, or whose every
    // name others hold, is written where it is: not in one step, but it
    // works as it always has.
    case Outcome::refused:
    case Outcome::failed:
        if (exists && (created.outcome == Outcome::refused || created.error.reason == Reason::noFreeName))
            return prepareInPlace();
        return fail(created.error);
    case Outcome::busy: return fail(created.error);
    }
    // The old file is replaced only by one that carries everything it had.
    if (exists && !files::copyMetadata(folder_, target_, file_).ok()) {
        discard();
        return prepareInPlace();
    }
    mode_ = Mode::replace;
    return true;
}

bool AtomicFile::prepareInPlace() {
    // Another name of the file in such a folder may be a link planted by
    // another user, whose own file would then be written.
    if (existing_.linkedElsewhereInStickyFolder) return fail(Reason::stickyHardLink);
    const Result opened = untilFree(
        [&] { return files::openInPlace(folder_, target_, existing_.identity, file_); }, Reason::heldTooLong);
    if (!opened.ok()) return fail(opened.error);
    mode_ = Mode::inPlace;
    return true;
}

bool AtomicFile::writeInPlace(std::string_view bytes) {
    // Writers take turns, and truncate only once they hold the file; a
    // file that could not take the whole script is never truncated.
    if (const Result locked = untilFree([&] { return files::lock(file_); }, Reason::heldTooLong);
        !locked.ok())
        return fail(locked.error);
    if (!files::fitsSizeLimit(bytes.size())) return fail(Reason::sizeLimit);
    // From the truncation to the end of the write, a signal would leave a
    // part of the script: it acts once the write is done.
    files::holdInterruptions();
    Result written = files::truncate(file_);
    if (written.ok()) written = files::writeAll(file_, bytes, deadline_);
    const bool stillThere = written.ok() && files::stillAt(folder_, target_, file_);
    const Result closed = files::close(file_);
    files::releaseInterruptions();
    mode_ = Mode::closed;
    if (!written.ok()) return fail(written.error);
    if (!closed.ok()) return fail(closed.error);
    if (stillThere) return true;
    // Another run replaced the file meanwhile: these bytes went to a file
    // that no longer has the name. Start over while the wait allows.
    if (files::milliseconds() >= deadline_) return fail(Reason::replacedWhileWriting);
    return prepare() && commit(bytes);
}

bool AtomicFile::commit(std::string_view bytes) {
    switch (mode_) {
    case Mode::closed: return false;
    case Mode::inPlace: return writeInPlace(bytes);
    case Mode::device: {
        const Result written = files::writeAll(file_, bytes, deadline_);
        const Result closed = files::close(file_);
        mode_ = Mode::closed;
        if (!written.ok()) return fail(written.error);
        return closed.ok() || fail(closed.error);
    }
    case Mode::replace: break;
    }
    if (!files::fitsSizeLimit(bytes.size())) return fail(Reason::sizeLimit);
    // Not flushed to stable storage before the rename: see the manual's
    // FILES section for the reason and the cost.
    Result step = files::writeAll(file_, bytes, deadline_);
    if (step.ok()) step = files::flush(file_);
    if (step.ok())
        step = untilFree([&] { return files::replace(file_, folder_, temporary_, target_); },
                         Reason::heldTooLong);
    switch (step.outcome) {
    case Outcome::done:
        temporary_.clear();
        (void)files::close(file_);  // its close was checked on the second descriptor
        mode_ = Mode::closed;
        return true;
    case Outcome::refused:
        // A file the directory will not let be replaced (another user's file
        // in a sticky directory such as /tmp) but that may be written is
        // written where it is, as it always could be.
        discard();
        return prepareInPlace() && writeInPlace(bytes);
    case Outcome::busy:
    case Outcome::failed: break;
    }
    return fail(step.error);
}

}  // namespace kronvar
