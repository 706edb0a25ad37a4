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
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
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

int fdOf(const Folder& folder) { return static_cast<int>(folder.handle.value); }

// A descriptor this code opened, closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {  // keeps errno, which may say why `fd` is -1
        const int error = errno;
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
        errno = error;
    }

private:
    int fd_;
};

// The old file's extended attributes, read through a descriptor and never
// by its name again: through the /proc/self/fd link of a descriptor that
// only names the file (O_PATH: no read permission needed, no lease
// broken), or, where /proc is missing, through the file opened for reading.
class Attributes {
public:
    Attributes(const Folder& folder, const std::string& name)
        : file_(::openat(fdOf(folder), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)) {
        if (!file_.open()) return;
        proc_ = "/proc/self/fd/" + std::to_string(file_.get());
        if (readSize(::listxattr(proc_.c_str(), nullptr, 0)) >= 0 || error_ != ENOENT) return;
        proc_.clear();
        file_.reset(::openat(fdOf(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        readSize(file_.open() ? ::flistxattr(file_.get(), nullptr, 0) : -1);
    }
    // The status of the file whose attributes these are, or false (errno
    // says why) when it could not be opened.
    bool stat(struct stat& st) const { return file_.open() && ::fstat(file_.get(), &st) == 0; }
    // The size of the list of names, or -1 with errno set.
    ssize_t size() const {
        errno = error_;
        return size_;
    }
    ssize_t list(char* names, std::size_t size) const {
        return proc_.empty() ? ::flistxattr(file_.get(), names, size)
                             : ::listxattr(proc_.c_str(), names, size);
    }
    ssize_t get(const char* attribute, void* value, std::size_t size) const {
        return proc_.empty() ? ::fgetxattr(file_.get(), attribute, value, size)
                             : ::getxattr(proc_.c_str(), attribute, value, size);
    }

private:
    ssize_t readSize(ssize_t size) {
        error_ = errno;
        return size_ = size;
    }

    Descriptor file_;
    std::string proc_;
    ssize_t size_ = -1;
    int error_ = 0;
};

// The names of a path, in the order they are walked from its end: the
// next at the back. A path that ends in a slash names a folder, as one that
// ends in "." does.
void pushNames(const std::string& path, std::vector<std::string>& names) {
    if (!path.empty() && path.back() == '/') names.emplace_back(".");
    for (std::size_t end = path.size(); end > 0;) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
        if (begin < end) names.push_back(path.substr(begin, end - begin));
        if (slash == std::string::npos) break;
        end = slash;
    }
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

void closeFolder(Folder& folder) { (void)close(folder.handle); }

Result resolve(const std::string& path, Folder& folder, std::string& name, Kind& kind) {
    closeFolder(folder);
    kind = Kind::missing;
    std::vector<std::string> names;  // still to walk, the next at the back
    pushNames(path, names);
    Descriptor at(::open(!path.empty() && path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!at.open()) return systemError(Outcome::failed);
    // A path that ends at a folder names the folder itself, no file to
    // write. (Not `= "."`, which GCC 12 at -O3 takes for an overlapping copy.)
    name.assign(1, '.');
    for (int links = 0; !names.empty();) {
        const std::string next = std::move(names.back());
        names.pop_back();
        const bool last = names.empty();
        if (next == ".") continue;
        if (next == "..") {
            at.reset(::openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!at.open()) return systemError(Outcome::failed);
            continue;
        }
        Descriptor found(::openat(at.get(), next.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!found.open() && !(last && errno == ENOENT)) return systemError(Outcome::failed);
        struct stat st {};
        if (found.open() && ::fstat(found.get(), &st) != 0) return systemError(Outcome::failed);
        if (!found.open() || !S_ISLNK(st.st_mode)) {
            if (last) {  // the file itself, or the name it is to be created under
                name = next;
                break;
            }
            if (!S_ISDIR(st.st_mode)) return systemError(Outcome::failed, ENOTDIR);
            at.reset(found.release());
            continue;
        }
        if (++links > 40) return because(Outcome::failed, Reason::linkLoop);  // the system's own limit
        // The kernel's protected_symlinks rule (proc(5)), whatever the sysctl
        // says: in a sticky folder anyone may write, only links of this user
        // or of the folder's owner are followed.
        struct stat dir {};
        if (::fstat(at.get(), &dir) != 0) return systemError(Outcome::failed);
        if (isStickyForAll(dir) && st.st_uid != ::geteuid() && st.st_uid != dir.st_uid)
            return because(Outcome::failed, Reason::stickyLink);
        // A link on /proc (/dev/stdout ends at /proc/self/fd/1) names an open
        // file or folder, and its text need be no path ("pipe:[…]"). At the
        // end of the path it is one of the process's own files, to be written
        // through the link; on the way, the kernel follows it.
        struct statfs fs {};
        if (::fstatfs(at.get(), &fs) == 0 && fs.f_type == procSuperMagic) {
            if (last) {
                name = next;
                kind = Kind::descriptor;
                break;
            }
            at.reset(::openat(at.get(), next.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!at.open()) return systemError(Outcome::failed);
            continue;
        }
        std::string text(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(found.get(), "", text.data(), text.size());
        if (length < 0) return systemError(Outcome::failed);
        if (length == 0) return systemError(Outcome::failed, ENOENT);  // as the kernel takes an empty link
        if (static_cast<std::size_t>(length) == text.size())
            return systemError(Outcome::failed, ENAMETOOLONG);
        text.resize(static_cast<std::size_t>(length));
        pushNames(text, names);
        if (text.front() == '/') {
            at.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!at.open()) return systemError(Outcome::failed);
        }
    }
    folder.handle.value = at.release();
    return done();
}

Existing probe(const Folder& folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(fdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return {};
        return {Kind::missing, {}, 0, false, false, {Reason::none, static_cast<std::uint32_t>(errno)}};
    }
    Existing existing{Kind::other, identityOf(st)};
    struct stat dir {};
    const bool sticky = ::fstat(fdOf(folder), &dir) == 0 && isStickyForAll(dir);
    if (S_ISDIR(st.st_mode)) {
        existing.kind = Kind::directory;
    } else if (S_ISFIFO(st.st_mode)) {
        existing.kind = Kind::pipe;
    } else if (S_ISLNK(st.st_mode)) {  // swapped in after the links were followed
        existing.error.reason = Reason::changedWhileChecked;
    } else if (S_ISREG(st.st_mode)) {
        existing.kind = Kind::regular;
        if (::faccessat(fdOf(folder), name.c_str(), W_OK, AT_EACCESS) != 0)
            existing.whyNotWritable = static_cast<std::uint32_t>(errno);
        existing.linkedElsewhereInStickyFolder = st.st_nlink > 1 && sticky;
    }
    // The kernel's protected_regular and protected_fifos rules, for every
    // open and not only one with O_CREAT: such a file's owner could change
    // the script between its write and its CALL, or read it from the FIFO.
    existing.anotherUsersInStickyFolder = (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) && sticky &&
                                          st.st_uid != ::geteuid() && st.st_uid != dir.st_uid;
    return existing;
}

bool stillAt(const Folder& folder, const std::string& target, Handle file) {
    struct stat name {};
    struct stat open {};
    return ::fstatat(fdOf(folder), target.c_str(), &name, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fdOf(file), &open) == 0 && identityOf(name) == identityOf(open);
}

Result createNew(const Folder& folder, const std::string& name, Handle& file) {
    const int fd =
        ::openat(fdOf(folder), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return {Outcome::busy};
        return systemError(isRefusal(errno) ? Outcome::refused : Outcome::failed);
    }
    // Between the create and the lock another run may have taken the file
    // for a leftover (its lock was free), removed it and made its own under
    // the name: the name must still hold this file once it is locked. Held
    // by someone else, it is theirs to remove; this run moves on.
    const int locked = tryLock(fd);
    if ((locked != 0 && !hasNoLocks(locked)) || !stillAt(folder, name, {fd})) {
        ::close(fd);
        return {Outcome::busy};
    }
    file.value = fd;
    return done();
}

bool removeIfLeftover(const Folder& folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(fdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) return false;
    // A FIFO swapped in would answer ENXIO, a link ELOOP, a folder EISDIR.
    const Descriptor fd(::openat(fdOf(folder), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // Free means no live run holds it; where the file system keeps no
    // locks, nothing can be proved dead, so nothing is removed.
    return fd.open() && tryLock(fd.get()) == 0 && stillAt(folder, name, {fd.get()}) &&
           ::unlinkat(fdOf(folder), name.c_str(), 0) == 0;
}

void discard(const Folder& folder, const std::string& name, Handle file) {
    if (stillAt(folder, name, file))
        (void)::unlinkat(fdOf(folder), name.c_str(), 0);  // still locked: still this run's
    (void)::close(fdOf(file));
}

Result copyMetadata(const Folder& folder, const std::string& target, Handle file) {
    const int fd = fdOf(file);
    // Whatever file the name holds now: another run may have replaced the
    // one checked, with one that carries the same.
    const Attributes source(folder, target);
    struct stat old {};
    struct stat made {};
    if (!source.stat(old) || ::fstat(fd, &made) != 0) return systemError(Outcome::failed);
    if (!S_ISREG(old.st_mode)) return because(Outcome::failed, Reason::changedWhileChecked);
    // The owner first: a change of owner clears the set-group-ID bit, which
    // the mode then sets again.
    if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
        return systemError(Outcome::refused);
    // Extended attributes, the access control list among them. trusted.*
    // ones are listed to root alone, so only root's run carries them.
    bool oldHasAcl = false;
    const ssize_t size = source.size();
    if (size < 0 && errno != ENOTSUP) return systemError(Outcome::refused);
    std::vector<char> names(static_cast<std::size_t>(size > 0 ? size : 0));
    if (size > 0 && source.list(names.data(), names.size()) != size)
        return because(Outcome::refused, Reason::changedWhileChecked);  // not carried whole
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* attribute = names.data() + at;
        oldHasAcl = oldHasAcl || std::strcmp(attribute, accessAcl) == 0;
        const ssize_t length = source.get(attribute, nullptr, 0);
        if (length < 0) return systemError(Outcome::refused);
        std::vector<char> value(static_cast<std::size_t>(length)), already(value.size());
        if (source.get(attribute, value.data(), value.size()) != length)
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

Result openInPlace(const Folder& folder, const std::string& target, const Identity& expected, Handle& file) {
    // Never creates a file, never follows a link swapped in after the
    // checks, never waits for a lease another process holds to be broken.
    const int fd = ::openat(fdOf(folder), target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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

Result openDevice(const Folder& folder, const std::string& target, Kind kind, const Identity& expected,
                  Handle& file) {
    // A descriptor is opened through its link on /proc, which the kernel
    // follows to the open file; appended to, as a redirection with >> would be.
    const int flags = kind == Kind::descriptor ? O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC
                                               : O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::openat(fdOf(folder), target.c_str(), flags);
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

Result replace(Handle file, const Folder& folder, const std::string& name, const std::string& target) {
    if (!stillAt(folder, name, file)) return because(Outcome::failed, Reason::changedWhileChecked);
    if (::renameat(fdOf(folder), name.c_str(), fdOf(folder), target.c_str()) == 0) return done();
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
