// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "script/file_primitives.h"

namespace kronvar::files {
namespace {

constexpr long procSuperMagic = 0x9fa0;  // statfs's f_type of /proc, as in <linux/magic.h>
constexpr const char* accessAcl = "system.posix_acl_access";

int fdOf(Handle file) { return static_cast<int>(file.value); }

Result systemError(Outcome outcome, int error = errno) {
    return {outcome, {Reason::none, static_cast<std::uint32_t>(error)}};
}

// A refusal of the system's, as opposed to a failure.
bool isRefusal(int error) { return error == EACCES || error == EPERM; }
// A file system that keeps no locks (NFS without its lock service, some FUSE ones).
bool hasNoLocks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

Identity identityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}

// A folder anyone may write but where only a file's owner may remove it,
// as the system's temporary folder is.
bool isStickyForAll(const struct stat& folder) {
    return (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
}

// The lock that marks a run's new file as live; never waited for.
int tryLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

sigset_t heldSignals;  // the mask to go back to after holdInterruptions

}  // namespace

std::string systemMessage(std::uint32_t error) { return std::strerror(static_cast<int>(error)); }

Result resolveLinks(const std::string& path, std::string& target, Kind& kind) {
    target = path;
    kind = Kind::missing;
    for (int hops = 0; hops <= 40; ++hops) {  // the system's own limit
        struct stat link {};
        if (::lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return done();
        if (hops == 40) break;
        const std::string folder = folderOf(target);
        // /dev/stdout, /dev/fd/N and /proc/self/fd/N end at a link on /proc,
        // which names an open file of this process, not a path to replace.
        struct statfs fs {};
        if (::statfs(folder.c_str(), &fs) == 0 && fs.f_type == procSuperMagic) {
            target = path;
            kind = Kind::descriptor;
            return done();
        }
        // The kernel's protected_symlinks rule (proc(5)), whatever the sysctl
        // says: in a sticky folder anyone may write, only links of this user
        // or of the folder's owner are followed.
        struct stat dir {};
        if (::stat(folder.c_str(), &dir) != 0) return systemError(Outcome::failed);
        if (isStickyForAll(dir) && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid)
            return because(Outcome::failed, Reason::stickyLink);
        std::string to(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(target.c_str(), to.data(), to.size());
        if (length < 0) return systemError(Outcome::failed);
        if (length == 0 || static_cast<std::size_t>(length) >= to.size())  // changed meanwhile
            return because(Outcome::failed, Reason::changedWhileChecked);
        to.resize(static_cast<std::size_t>(length));
        target = to.front() == '/' ? to : (folder == "." ? std::string() : folder) + to;
    }
    return because(Outcome::failed, Reason::linkLoop);
}

Existing probe(const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return {Kind::missing, {}, 0, false, {Reason::none, static_cast<std::uint32_t>(errno)}};
    }
    Existing existing{Kind::other, identityOf(st)};
    if (S_ISDIR(st.st_mode)) {
        existing.kind = Kind::directory;
    } else if (S_ISFIFO(st.st_mode)) {
        existing.kind = Kind::pipe;
    } else if (S_ISLNK(st.st_mode)) {  // swapped in after the links were followed
        existing.error.reason = Reason::changedWhileChecked;
    } else if (S_ISREG(st.st_mode)) {
        existing.kind = Kind::regular;
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            existing.whyNotWritable = static_cast<std::uint32_t>(errno);
        struct stat folder {};
        existing.linkedElsewhereInStickyFolder =
            st.st_nlink > 1 && ::stat(folderOf(target).c_str(), &folder) == 0 && isStickyForAll(folder);
    }
    return existing;
}

bool stillAt(const std::string& target, Handle file) {
    struct stat name {};
    struct stat open {};
    return ::lstat(target.c_str(), &name) == 0 && ::fstat(fdOf(file), &open) == 0 &&
           identityOf(name) == identityOf(open);
}

Result createNew(const std::string& name, Handle& file) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return {Outcome::busy};
        return systemError(isRefusal(errno) ? Outcome::refused : Outcome::failed);
    }
    // Between the create and the lock another run may have taken the file
    // for a leftover (its lock was free), removed it and made its own under
    // the name: the name must still hold this file once it is locked. Held
    // by someone else, it is theirs to remove; this run moves on.
    const int locked = tryLock(fd);
    if ((locked != 0 && !hasNoLocks(locked)) || !stillAt(name, {fd})) {
        ::close(fd);
        return {Outcome::busy};
    }
    file.value = fd;
    return done();
}

bool removeIfLeftover(const std::string& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return false;
    // A FIFO swapped in would answer ENXIO, a link ELOOP, a folder EISDIR.
    const int fd = ::open(name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // Free means no live run holds it; where the file system keeps no
    // locks, nothing can be proved dead, so nothing is removed.
    const bool removed = tryLock(fd) == 0 && stillAt(name, {fd}) && ::unlink(name.c_str()) == 0;
    ::close(fd);
    return removed;
}

void discard(const std::string& name, Handle file) {
    if (stillAt(name, file)) (void)::unlink(name.c_str());  // still locked: still this run's
    (void)::close(fdOf(file));
}

Result copyMetadata(const std::string& target, Handle file) {
    const int fd = fdOf(file);
    struct stat old {};
    struct stat made {};
    if (::lstat(target.c_str(), &old) != 0 || ::fstat(fd, &made) != 0) return systemError(Outcome::failed);
    // The owner first: a change of owner clears the set-group-ID bit, which
    // the mode then sets again.
    if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return systemError(Outcome::refused);
    // Extended attributes, the access control list among them. trusted.*
    // ones are listed to root alone, so only root's run carries them.
    bool oldHasAcl = false;
    const ssize_t size = ::llistxattr(target.c_str(), nullptr, 0);
    if (size < 0 && errno != ENOTSUP) return systemError(Outcome::refused);
    std::vector<char> names(static_cast<std::size_t>(size > 0 ? size : 0));
    if (size > 0 && ::llistxattr(target.c_str(), names.data(), names.size()) != size)
        return because(Outcome::refused, Reason::changedWhileChecked);  // not carried whole
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* attribute = names.data() + at;
        oldHasAcl = oldHasAcl || std::strcmp(attribute, accessAcl) == 0;
        const ssize_t length = ::lgetxattr(target.c_str(), attribute, nullptr, 0);
        if (length < 0) return systemError(Outcome::refused);
        std::vector<char> value(static_cast<std::size_t>(length)), already(value.size());
        if (::lgetxattr(target.c_str(), attribute, value.data(), value.size()) != length)
            return because(Outcome::refused, Reason::changedWhileChecked);
        // One the new file has already (a security label given by the
        // system's policy, say) is not set again, which could be refused.
        if (::fgetxattr(fd, attribute, already.data(), already.size()) == length && already == value)
            continue;
        if (::fsetxattr(fd, attribute, value.data(), value.size(), 0) != 0)
            return systemError(Outcome::refused);
    }
    // A folder's default ACL gives every new file its entries: the old file
    // had none of them.
    if (!oldHasAcl && ::fremovexattr(fd, accessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return systemError(Outcome::refused);
    // Last, as setting an ACL changes the mode's group bits. A file system
    // that stores no modes gives both files the same: no call.
    if (::fstat(fd, &made) != 0) return systemError(Outcome::failed);
    if ((made.st_mode & 07777) != (old.st_mode & 07777) && ::fchmod(fd, old.st_mode & 07777) != 0)
        return systemError(Outcome::refused);
    return done();
}

Result openInPlace(const std::string& target, const Identity& expected, Handle& file) {
    // Never creates a file, never follows a link swapped in after the
    // checks, never waits for a lease another process holds to be broken.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EWOULDBLOCK) return {Outcome::busy};
        if (errno == ELOOP || errno == ENOENT) return because(Outcome::failed, Reason::changedWhileChecked);
        return systemError(Outcome::failed);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || identityOf(st) != expected) {
        ::close(fd);
        return because(Outcome::failed, Reason::changedWhileChecked);
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.value = fd;
    return done();
}

Result openDevice(const std::string& target, Kind kind, const Identity& expected, Handle& file) {
    // A descriptor is opened through the path as typed, whose last link is
    // /proc's own; appended to, as a redirection with >> would be.
    const int flags = kind == Kind::descriptor ? O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC
                                               : O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(target.c_str(), flags);
    if (fd < 0) {
        if (errno == EWOULDBLOCK) return {Outcome::busy};
        if (errno == ENXIO && kind == Kind::pipe) return because(Outcome::failed, Reason::pipeWithoutReader);
        if (errno == ELOOP && kind != Kind::descriptor)
            return because(Outcome::failed, Reason::changedWhileChecked);
        return systemError(Outcome::failed);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return systemError(Outcome::failed, error);
    }
    if (kind != Kind::descriptor && identityOf(st) != expected) {
        ::close(fd);
        return because(Outcome::failed, Reason::changedWhileChecked);
    }
    if (S_ISREG(st.st_mode)) (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file.value = fd;
    return done();
}

Result lock(Handle file) {
    const int error = tryLock(fdOf(file));
    if (error == 0 || hasNoLocks(error)) return done();  // no locks: written without one, as it always was
    if (error == EWOULDBLOCK || error == EINTR) return {Outcome::busy};
    return systemError(Outcome::failed, error);
}

bool fitsSizeLimit(std::size_t size) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           size <= limit.rlim_cur;
}

Result truncate(Handle file) {
    return ::ftruncate(fdOf(file), 0) == 0 ? done() : systemError(Outcome::failed);
}

Result writeAll(Handle file, std::string_view bytes, std::uint64_t deadline) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fdOf(file), bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
            continue;
        }
        if (written == 0) return systemError(Outcome::failed, EIO);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return systemError(Outcome::failed);
        // A pipe whose reader does not read, or a device that is slow.
        const std::uint64_t now = milliseconds();
        if (now >= deadline) return because(Outcome::failed, Reason::deviceTimedOut);
        pollfd out{fdOf(file), POLLOUT, 0};
        (void)::poll(&out, 1, static_cast<int>(deadline - now));
    }
    return done();
}

Result close(Handle& file) {
    if (!file.open()) return done();
    const bool closed = ::close(fdOf(file)) == 0;
    const int error = errno;
    file.value = -1;
    return closed ? done() : systemError(Outcome::failed, error);
}

Result flush(Handle file) {
    const int second = ::dup(fdOf(file));
    if (second < 0) return systemError(Outcome::failed);
    return ::close(second) == 0 ? done() : systemError(Outcome::failed);
}

Result replace(Handle file, const std::string& name, const std::string& target) {
    if (!stillAt(name, file)) return because(Outcome::failed, Reason::changedWhileChecked);
    if (::rename(name.c_str(), target.c_str()) == 0) return done();
    return systemError(isRefusal(errno) ? Outcome::refused : Outcome::failed);
}

void holdInterruptions() {
    sigset_t all;
    sigfillset(&all);
    (void)::sigprocmask(SIG_BLOCK, &all, &heldSignals);
}

void releaseInterruptions() { (void)::sigprocmask(SIG_SETMASK, &heldSignals, nullptr); }

std::uint64_t milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

void pause(unsigned ms) {
    const timespec wait{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    nanosleep(&wait, nullptr);
}

}  // namespace kronvar::files
