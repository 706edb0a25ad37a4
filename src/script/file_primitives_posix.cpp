// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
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
// A descriptor, or AT_FDCWD for the current folder.
int fdOf(const Folder& folder) { return static_cast<int>(folder.handle.value); }

Result systemError(Outcome outcome, int error = errno) {
    return {outcome, {Reason::none, static_cast<std::uint32_t>(error)}};
}
// A call that a signal interrupted, to be tried again within the run's wait.
Result interrupted() { return systemError(Outcome::busy, EINTR); }

// A refusal of the system's, as opposed to a failure.
bool isRefusal(int error) { return error == EACCES || error == EPERM; }
// A file system that keeps no locks (NFS without its lock service, some FUSE ones).
bool hasNoLocks(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS; }

Identity identityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// A descriptor this code opened, closed when it goes out of scope. It may
// hold AT_FDCWD, the current folder, which is never closed.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0 || fd_ == AT_FDCWD; }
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

// The folder as a path through /proc, which the kernel follows to the open
// folder itself without looking up its path again.
std::string procPath(const Folder& folder) {
    return fdOf(folder) == AT_FDCWD ? "/proc/self/cwd" : "/proc/self/fd/" + std::to_string(fdOf(folder));
}

// The old file's extended attributes, read by its name in the open folder
// through /proc (no read permission needed, no lease broken) or, where
// /proc is missing, from the file opened for reading. The l-calls take a
// link swapped in for what it is, as the rename will.
class Attributes {
public:
    Attributes(const Folder& folder, const std::string& name) : path_(procPath(folder) + '/' + name) {
        if (readSize(::llistxattr(path_.c_str(), nullptr, 0)) >= 0 || error_ != ENOENT) return;
        path_.clear();
        file_.reset(::openat(fdOf(folder), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        readSize(file_.open() ? ::flistxattr(file_.get(), nullptr, 0) : -1);
    }
    // The size of the list of names, or -1 with errno set.
    ssize_t size() const {
        errno = error_;
        return size_;
    }
    ssize_t list(char* names, std::size_t size) const {
        return path_.empty() ? ::flistxattr(file_.get(), names, size)
                             : ::llistxattr(path_.c_str(), names, size);
    }
    ssize_t get(const char* attribute, void* value, std::size_t size) const {
        return path_.empty() ? ::fgetxattr(file_.get(), attribute, value, size)
                             : ::lgetxattr(path_.c_str(), attribute, value, size);
    }

private:
    ssize_t readSize(ssize_t size) {
        error_ = errno;
        return size_ = size;
    }

    std::string path_;
    Descriptor file_;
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

bool statFolder(int folder, struct stat& st) { return ::fstatat(folder, "", &st, AT_EMPTY_PATH) == 0; }

bool isOnProc(int folder) {
    struct statfs fs {};
    const int got = folder == AT_FDCWD ? ::statfs(".", &fs) : ::fstatfs(folder, &fs);
    return got == 0 && fs.f_type == procSuperMagic;
}

// What the regular file, FIFO, folder or device `st` found at `name` is,
// and what the rules of a sticky folder say of it.
Existing describe(int folder, const std::string& name, const struct stat& st) {
    Existing existing{Kind::other, identityOf(st)};
    if (S_ISDIR(st.st_mode)) {
        existing.kind = Kind::directory;
        return existing;
    }
    if (S_ISFIFO(st.st_mode)) existing.kind = Kind::pipe;
    if (S_ISREG(st.st_mode)) {
        existing.kind = Kind::regular;
        existing.mode = st.st_mode & 07777;
        existing.owner = st.st_uid;
        existing.group = st.st_gid;
        if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0)
            existing.whyNotWritable = static_cast<std::uint32_t>(errno);
    }
    if (existing.kind == Kind::other) return existing;
    // The folder matters only for another user's file, or one with other
    // names: the kernel's protected_regular and protected_fifos rules, for
    // every open and not only one with O_CREAT (such a file's owner could
    // change the script between its write and its CALL, or read it from
    // the FIFO), and no write in place through a link another user planted.
    const bool others = st.st_uid != ::geteuid();
    const bool linked = existing.kind == Kind::regular && st.st_nlink > 1;
    struct stat dir {};
    if ((others || linked) && statFolder(folder, dir) && isStickyForAll(dir)) {
        existing.linkedElsewhereInStickyFolder = linked;
        existing.anotherUsersInStickyFolder = others && st.st_uid != dir.st_uid;
    }
    return existing;
}

// The lock that marks a run's new file as live; never waited for.
int tryLock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno; }

// Reads a small file of /proc whole; false, with errno set, when it cannot.
bool readProc(const std::string& path, std::string& text) {
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    text.assign(4096, '\0');
    const ssize_t length = fd.open() ? ::read(fd.get(), text.data(), text.size()) : -1;
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return length > 0;
}

// Field 22 of /proc/PID/stat, the process's start in ticks since the boot;
// the fields from the third on follow the name in parentheses, which may
// hold anything. Empty when `stat` has no such field.
std::string startOf(const std::string& stat) {
    const std::size_t name = stat.rfind(')');
    if (name == std::string::npos) return {};
    std::size_t blank = name + 1;  // before field 3
    for (int field = 3; field < 22 && blank != std::string::npos; ++field) blank = stat.find(' ', blank + 1);
    if (blank == std::string::npos) return {};
    const std::size_t end = stat.find(' ', blank + 1);
    return stat.substr(blank + 1, end == std::string::npos ? std::string::npos : end - blank - 1);
}

// What proves a process alive or dead where locks are missing: the boot,
// the pid namespace, its id there and its start. Unknown without /proc, or
// with a /proc of another pid namespace, where /proc/self is not getpid().
struct Life {
    std::string boot, space, process, start;
    std::string mark;  // "-boot-space-process-start", or empty when unknown
};

const Life& ownLife() {
    static const Life life = [] {
        Life own;
        std::string boot, stat;
        (void)readProc("/proc/sys/kernel/random/boot_id", boot);
        for (const char c : boot)
            if (c != '-' && c != '\n') own.boot += c;
        struct stat space {};
        if (::stat("/proc/self/ns/pid", &space) == 0) own.space = std::to_string(space.st_ino);
        (void)readProc("/proc/self/stat", stat);
        own.process = std::to_string(::getpid());
        own.start = startOf(stat);
        if (own.boot.size() == 32 && !own.space.empty() && !own.start.empty() &&
            stat.compare(0, own.process.size() + 1, own.process + ' ') == 0)
            own.mark = '-' + own.boot + '-' + own.space + '-' + own.process + '-' + own.start;
        return own;
    }();
    return life;
}

// Whether the name `name` carries the mark of a process of this boot and
// pid namespace that is gone, or whose id another process has taken since.
bool markedDead(const std::string& name) {
    const Life& own = ownLife();
    if (own.mark.empty()) return false;
    // ".kronvar-RANDOM-boot-space-process-start.tmp": the last four fields
    std::vector<std::string> fields;
    std::size_t end = name.rfind('.');
    for (std::size_t dash = end; fields.size() < 4 && end != std::string::npos && end > 0; end = dash) {
        dash = name.rfind('-', end - 1);
        if (dash == std::string::npos) return false;
        fields.push_back(name.substr(dash + 1, end - dash - 1));
    }
    if (fields.size() != 4 || fields[3] != own.boot || fields[2] != own.space) return false;
    const std::string& process = fields[1];
    if (process.empty() || process.find_first_not_of("0123456789") != std::string::npos) return false;
    std::string stat;
    if (!readProc("/proc/" + process + "/stat", stat)) return errno == ENOENT;
    return startOf(stat) != fields[0];
}

sigset_t heldSignals;  // the mask to go back to after holdInterruptions

}  // namespace

std::string systemMessage(std::uint32_t error) { return std::strerror(static_cast<int>(error)); }

void closeFolder(Folder& folder) {
    if (folder.handle.value >= 0) (void)close(folder.handle);
    folder.handle = {};
}

Result resolve(const std::string& path, Folder& folder, std::string& name, Existing& existing) {
    closeFolder(folder);
    existing = {};
    std::vector<std::string> names;  // still to walk, the next at the back
    pushNames(path, names);
    // The current folder needs no descriptor: the process holds it.
    const bool absolute = !path.empty() && path.front() == '/';
    Descriptor at(absolute ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD);
    if (!at.open()) return systemError(Outcome::failed);
    // A path that ends at a folder names the folder itself, no file to
    // write. (Not `= "."`, which GCC 12 at -O3 takes for an overlapping copy.)
    name.assign(1, '.');
    existing.kind = Kind::directory;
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
        if (!last) {  // a folder on the way, unless it is a link
            const int fd = ::openat(at.get(), next.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                at.reset(fd);
                continue;
            }
            if (errno != ENOTDIR) return systemError(Outcome::failed);
        }
        struct stat st {};
        if (::fstatat(at.get(), next.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (!last || errno != ENOENT) return systemError(Outcome::failed);
            name = next;  // to be created
            existing.kind = Kind::missing;
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!last) return systemError(Outcome::failed, ENOTDIR);
            name = next;
            existing = describe(at.get(), name, st);
            break;
        }
        if (++links > 40) return because(Outcome::failed, Reason::linkLoop);  // the system's own limit
        // The kernel's protected_symlinks rule (proc(5)), whatever the sysctl
        // says: in a sticky folder anyone may write, only links of this user
        // or of the folder's owner are followed. Only they can put another
        // link at the name before it is read.
        struct stat dir {};
        if (!statFolder(at.get(), dir)) return systemError(Outcome::failed);
        if (isStickyForAll(dir) && st.st_uid != ::geteuid() && st.st_uid != dir.st_uid)
            return because(Outcome::failed, Reason::stickyLink);
        // A link on /proc (/dev/stdout ends at /proc/self/fd/1) names an open
        // file or folder, and its text need be no path ("pipe:[…]"). At the
        // end of the path it is one of the process's own files, to be written
        // through the link; on the way, the kernel follows it.
        if (isOnProc(at.get())) {
            if (last) {
                name = next;
                existing.kind = Kind::descriptor;
                break;
            }
            at.reset(::openat(at.get(), next.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!at.open()) return systemError(Outcome::failed);
            continue;
        }
        std::string text(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(at.get(), next.c_str(), text.data(), text.size());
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

void randomBytes(void* bytes, std::size_t size) {
    auto* at = static_cast<unsigned char*>(bytes);
    for (std::size_t got = 0; got < size;) {
        const ssize_t n = ::getrandom(at + got, size - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            // No getrandom (a kernel before 3.17, a filter): names that
            // others could guess, which costs only their waits.
            std::uint64_t mixed =
                milliseconds() * 0x9e3779b97f4a7c15u ^ static_cast<std::uint64_t>(::getpid());
            for (; got < size; ++got, mixed = mixed * 6364136223846793005u + 1442695040888963407u)
                at[got] = static_cast<unsigned char>(mixed >> 56);
        }
    }
}

const std::string& lifeMark() { return ownLife().mark; }

Result createUnnamed(const Folder& folder, Handle& file) {
    // Through /proc, so that a missing /proc, which the link to a name
    // would need, is found here: ENOENT.
    const int fd = ::openat(AT_FDCWD, procPath(folder).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        file.value = fd;
        return done();
    }
    // Old kernels take O_TMPFILE for O_DIRECTORY: EISDIR.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == ENOENT) return systemError(Outcome::unsupported);
    return systemError(isRefusal(errno) ? Outcome::refused : Outcome::failed);
}

Result createNamed(const Folder& folder, const std::string& name, Handle& file) {
    const int fd =
        ::openat(fdOf(folder), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return {Outcome::busy};
        if (errno == EINTR) return interrupted();
        return systemError(isRefusal(errno) ? Outcome::refused : Outcome::failed);
    }
    // Between the create and the lock another run may have taken the file
    // for a leftover (its lock was free) and removed it: the name must
    // still hold this file once it is locked. Held by someone else, it is
    // theirs to remove; this run moves on.
    const int locked = tryLock(fd);
    if (locked != 0 && !hasNoLocks(locked)) {
        ::close(fd);
        return {Outcome::busy};
    }
    struct stat atName {};
    struct stat open {};
    if (::fstatat(fdOf(folder), name.c_str(), &atName, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(fd, &open) != 0) {
        const int error = errno;
        if (error == ENOENT) {  // removed: the name is free again, for another try
            ::close(fd);
            return {Outcome::busy};
        }
        discard(folder, name, {fd});
        return systemError(Outcome::failed, error);
    }
    if (identityOf(atName) != identityOf(open)) {
        ::close(fd);
        return {Outcome::busy};
    }
    file.value = fd;
    return done();
}

Result nameNew(Handle file, const Folder& folder, const std::string& name) {
    // Not AT_EMPTY_PATH, which needs CAP_DAC_READ_SEARCH in the first user
    // namespace and answers ENOENT without it.
    const std::string self = "/proc/self/fd/" + std::to_string(fdOf(file));
    if (::linkat(AT_FDCWD, self.c_str(), fdOf(folder), name.c_str(), AT_SYMLINK_FOLLOW) == 0) return done();
    if (errno == EEXIST) return {Outcome::busy};
    if (errno == EINTR) return interrupted();
    return systemError(Outcome::failed);
}

void forEachName(const Folder& folder, std::string_view prefix,
                 const std::function<bool(const std::string&)>& visit) {
    const int fd = ::openat(fdOf(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    for (const dirent* entry = ::readdir(dir); entry != nullptr; entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0 && !visit(name)) break;
    }
    ::closedir(dir);
}

void removeIfLeftover(const Folder& folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(fdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
    // A FIFO swapped in would answer ENXIO, a link ELOOP, a folder EISDIR.
    const Descriptor fd(::openat(fdOf(folder), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.open()) return;
    // Free means no live run holds it. Where the file system keeps no
    // locks, only a name that carries its maker's life can prove it dead.
    const int locked = tryLock(fd.get());
    const bool dead = locked == 0 || (hasNoLocks(locked) && markedDead(name));
    if (dead && stillAt(folder, name, {fd.get()})) (void)::unlinkat(fdOf(folder), name.c_str(), 0);
}

void discard(const Folder& folder, const std::string& name, Handle file) {
    if (stillAt(folder, name, file))
        (void)::unlinkat(fdOf(folder), name.c_str(), 0);  // still locked: still this run's
    (void)::close(fdOf(file));
}

Result copyMetadata(const Folder& folder, const std::string& target, const Existing& old, Handle file) {
    const int fd = fdOf(file);
    struct stat made {};
    if (::fstat(fd, &made) != 0) return systemError(Outcome::failed);
    // The owner first: a change of owner clears the set-group-ID bit, which
    // the mode then sets again.
    if ((old.owner != made.st_uid || old.group != made.st_gid) && ::fchown(fd, old.owner, old.group) != 0)
        return systemError(Outcome::refused);
    // Extended attributes, the access control list among them. trusted.*
    // ones are listed to root alone, so only root's run carries them.
    // Whatever file the name holds now: another run may have replaced the
    // one checked, with one that carries the same.
    const Attributes source(folder, target);
    bool oldHasAcl = false;
    bool set = false;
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
        set = true;
    }
    // A folder's default ACL gives every new file its entries: the old file
    // had none of them. Removing them leaves the mode as it is.
    if (!oldHasAcl && ::fremovexattr(fd, accessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return systemError(Outcome::refused);
    // Last, as setting an ACL changes the mode's group bits. A file system
    // that stores no modes gives both files the same: no call.
    if (set && ::fstat(fd, &made) != 0) return systemError(Outcome::failed);
    if ((made.st_mode & 07777) != old.mode && ::fchmod(fd, old.mode) != 0)
        return systemError(Outcome::refused);
    return done();
}

Result reveal(Handle) { return done(); }  // a new file is hidden by nothing but its name

Result openInPlace(const Folder& folder, const std::string& target, const Identity& expected, Handle& file) {
    // Never creates a file, never follows a link swapped in after the
    // checks, never waits for a lease another process holds to be broken.
    const int fd = ::openat(fdOf(folder), target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EWOULDBLOCK) return {Outcome::busy};
        if (errno == EINTR) return interrupted();
        if (errno == ELOOP || errno == ENOENT) return because(Outcome::failed, Reason::changedWhileChecked);
        return systemError(Outcome::failed);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || identityOf(st) != expected) {
        const bool another = S_ISREG(st.st_mode);  // what another run's rename puts there
        ::close(fd);
        return because(another ? Outcome::changed : Outcome::failed, Reason::changedWhileChecked);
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
        if (errno == EINTR) return interrupted();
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
    if (error == 0) return done();
    if (hasNoLocks(error)) return systemError(Outcome::unsupported, error);
    if (error == EWOULDBLOCK) return {Outcome::busy};
    if (error == EINTR) return interrupted();
    return systemError(Outcome::failed, error);
}

bool fitsSizeLimit(std::size_t size) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           size <= limit.rlim_cur;
}

Result reserve(Handle file, std::size_t size) {
    // Not posix_fallocate, whose fallback writes into the file.
    if (size == 0 || ::fallocate(fdOf(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0)
        return done();
    if (errno == EOPNOTSUPP || errno == ENOSYS) return systemError(Outcome::unsupported);
    if (errno == EINTR) return interrupted();
    return systemError(Outcome::failed);
}

Result writeAll(Handle file, std::string_view bytes, std::uint64_t deadline, std::size_t& written) {
    written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fdOf(file), bytes.data() + written, bytes.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) return systemError(Outcome::failed, EIO);
        const int error = errno;
        // The file-size limit, reached part way (SIGXFSZ is ignored).
        if (error == EFBIG) return because(Outcome::failed, Reason::sizeLimit);
        if (error != EINTR && error != EAGAIN) return systemError(Outcome::failed, error);
        const std::uint64_t now = milliseconds();
        if (now >= deadline)
            return error == EINTR ? systemError(Outcome::failed, error)
                                  : because(Outcome::failed, Reason::deviceTimedOut);
        if (error == EINTR) continue;
        // A pipe whose reader does not read, or a device that is slow.
        pollfd out{fdOf(file), POLLOUT, 0};
        (void)::poll(&out, 1, static_cast<int>(deadline - now));
    }
    return done();
}

Result cutTo(Handle file, std::size_t size) {
    if (::ftruncate(fdOf(file), static_cast<off_t>(size)) == 0) return done();
    return errno == EINTR ? interrupted() : systemError(Outcome::failed);
}

bool stillAt(const Folder& folder, const std::string& target, Handle file) {
    struct stat name {};
    struct stat open {};
    return ::fstatat(fdOf(folder), target.c_str(), &name, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstat(fdOf(file), &open) == 0 && identityOf(name) == identityOf(open);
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

Result replace(Handle, const Folder& folder, const std::string& name, const std::string& target) {
    if (::renameat(fdOf(folder), name.c_str(), fdOf(folder), target.c_str()) == 0) return done();
    // A file bind-mounted at the name (a container's volume) answers
    // EBUSY, and EXDEV where the mount is of another file system.
    if (errno == EBUSY || errno == EXDEV)
        return {Outcome::refused, {Reason::mountPoint, static_cast<std::uint32_t>(errno)}};
    if (errno == EINTR) return interrupted();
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
