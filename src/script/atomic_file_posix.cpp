// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "script/atomic_file.h"

namespace kronvar {
namespace {

// The path a chain of symbolic links ends at, even one that names nothing
// yet; `path` itself when it is no link. Gives up after 40 links, as the
// system does, and the open that follows then fails as it would.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
        std::string to(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), to.data(), to.size());
        if (length < 0 || static_cast<std::size_t>(length) >= to.size()) return path;
        to.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        path = to.front() == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    return path;
}

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// Creates a new file in `directory` under a name no other file has, with
// the permission bits a new file gets from the umask. The name starts with
// a dot, so that listings leave it out while it exists.
int createUnique(const std::string& directory, std::string& name) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t seed =
        static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 20);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[40];
        std::snprintf(unique, sizeof unique, ".kronvar-%llx.tmp", static_cast<unsigned long long>(seed));
        name = directory + (directory.back() == '/' ? "" : "/") + unique;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
        seed = seed * 6364136223846793005u + 1442695040888963407u;  // another name
    }
    return -1;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

bool AtomicFile::openInPlace() {
    fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);  // never creates a file
    return fd_ >= 0;
}

void AtomicFile::discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool AtomicFile::open(const std::string& path) {
    discard();
    if (path.empty()) return false;
    target_ = followLinks(path);

    struct stat existing {};
    const bool exists = ::stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return false;
    if (exists && !S_ISREG(existing.st_mode)) {  // a device or a pipe
        return openInPlace();
    }
    // A read-only file stays unwritable, as it would be written in place.
    if (exists && ::access(target_.c_str(), W_OK) != 0) return false;

    fd_ = createUnique(directoryOf(target_), temporary_);
    if (fd_ < 0) {
        temporary_.clear();
        // A writable file in a directory that takes no new file is written
        // where it is: not in one step, but it works as it always has.
        return exists && (errno == EACCES || errno == EPERM) && openInPlace();
    }
    // The replacement keeps the permission bits of the file it replaces; a
    // file system that cannot store them keeps its own.
    if (exists) (void)::fchmod(fd_, existing.st_mode & 07777);
    return true;
}

bool AtomicFile::commit(std::string_view bytes) {
    if (fd_ < 0) return false;
    // Not flushed to stable storage before the rename: see the manual's
    // FILES section for the reason and the cost.
    const bool written = writeAll(fd_, bytes);
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!written || !closed) {
        discard();
        return false;
    }
    if (temporary_.empty()) return true;  // written directly
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
        const bool refused = errno == EACCES || errno == EPERM;
        discard();
        // A file the directory will not let be replaced (another user's
        // file in a sticky directory such as /tmp) but that may be written
        // is written where it is, as it always could be.
        if (!refused) return false;
        return openInPlace() && commit(bytes);
    }
    temporary_.clear();
    return true;
}

}  // namespace kronvar
