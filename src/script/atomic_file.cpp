// SPDX-License-Identifier: MIT
#include "script/atomic_file.h"

#include <string>

#include "script/file_primitives.h"

namespace kronvar {
namespace {

// The names a run may give its new file for `target`: the directory, a dot,
// a hash of the target's own name (so that they stay short whatever the
// name, and differ from those for other targets) and one of 64 slots. A run
// finds what killed runs left by trying these names, never by listing the
// folder, which can hold thousands of files.
class NewFileNames {
public:
    static constexpr int slots = 64;
    explicit NewFileNames(const std::string& target) {
        const std::size_t end = target.find_last_of(files::separators);
        std::uint64_t hash = 14695981039346656037u;  // FNV-1a
        for (std::size_t i = end == std::string::npos ? 0 : end + 1; i < target.size(); ++i) {
            hash = (hash ^ static_cast<unsigned char>(target[i])) * 1099511628211u;
        }
        name_ = end == std::string::npos ? std::string() : target.substr(0, end + 1);
        name_ += ".kronvar-";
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

// Removes what killed runs left for `target`, and creates the new file under
// the first free name; busy while every name is taken by a run at work.
files::Outcome createBeside(const std::string& target, files::Handle& file, std::string& name) {
    NewFileNames names(target);
    for (int slot = 0; slot < NewFileNames::slots; ++slot) {
        if (files::isLeftover(names[slot])) files::remove(names[slot]);
    }
    for (int slot = 0; slot < NewFileNames::slots; ++slot) {
        const files::Outcome created = files::createNew(names[slot], file);
        if (created != files::Outcome::busy) {
            name = names[slot];
            return created;
        }
    }
    return files::Outcome::busy;
}

// Tries `step` until it is no longer busy or the wait is over.
template <typename Step>
files::Outcome untilFree(Step step) {
    const std::uint64_t start = files::milliseconds();
    for (;;) {
        const files::Outcome outcome = step();
        if (outcome != files::Outcome::busy) return outcome;
        if (files::milliseconds() - start >= AtomicFile::waitMilliseconds) return files::Outcome::failed;
        files::pause();
    }
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() noexcept {
    (void)files::close(file_);
    if (!temporary_.empty()) files::remove(temporary_);
    temporary_.clear();
    mode_ = Mode::closed;
}

bool AtomicFile::openInPlace(Mode mode) {
    if (untilFree([&] { return files::openInPlace(target_, file_); }) != files::Outcome::done) return false;
    mode_ = mode;
    return true;
}

bool AtomicFile::open(const std::string& path) {
    discard();
    if (path.empty() || !files::resolveLinks(path, target_)) return false;
    const files::Existing existing = files::probe(target_);
    if (existing.kind == files::Kind::directory) return false;
    if (existing.kind == files::Kind::other) return openInPlace(Mode::device);
    const bool exists = existing.kind == files::Kind::regular;
    // A file the user may not write is not replaced either.
    if (exists && !existing.writable) return false;

    switch (untilFree([&] { return createBeside(target_, file_, temporary_); })) {
    case files::Outcome::done: break;
    // A writable file in a directory that takes no new file is written
    // where it is: not in one step, but it works as it always has.
    case files::Outcome::refused: temporary_.clear(); return exists && openInPlace(Mode::inPlace);
    default: temporary_.clear(); return false;
    }
    // The old file is replaced only by one that carries everything it had.
    if (exists && files::copyMetadata(target_, file_) != files::Outcome::done) {
        discard();
        return openInPlace(Mode::inPlace);
    }
    mode_ = Mode::replace;
    return true;
}

bool AtomicFile::writeInPlace(std::string_view bytes) {
    // Writers take turns, and truncate only once they hold the file; a
    // file that could not take the whole script is never truncated.
    const bool ready =
        mode_ == Mode::device || (untilFree([&] { return files::lock(file_); }) == files::Outcome::done &&
                                  files::fitsSizeLimit(bytes.size()) && files::truncate(file_));
    const bool written = ready && files::writeAll(file_, bytes);
    const bool closed = files::close(file_);
    mode_ = Mode::closed;
    return written && closed;
}

bool AtomicFile::commit(std::string_view bytes) {
    switch (mode_) {
    case Mode::closed: return false;
    case Mode::inPlace:
    case Mode::device: return writeInPlace(bytes);
    case Mode::replace: break;
    }
    // Not flushed to stable storage before the rename: see the manual's
    // FILES section for the reason and the cost.
    if (!files::writeAll(file_, bytes)) {
        discard();
        return false;
    }
    switch (untilFree([&] { return files::replace(file_, temporary_, target_); })) {
    case files::Outcome::done:
        temporary_.clear();
        mode_ = Mode::closed;
        return true;
    case files::Outcome::refused:
        // A file the directory will not let be replaced (another user's file
        // in a sticky directory such as /tmp) but that may be written is
        // written where it is, as it always could be.
        discard();
        return openInPlace(Mode::inPlace) && writeInPlace(bytes);
    default: discard(); return false;
    }
}

}  // namespace kronvar
