// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "script/file_primitives.h"

namespace kronvar::files {
namespace {

int fdOf(Handle file) { return static_cast<int>(file.value); }

// A refusal of the system's, as opposed to a failure.
bool isRefusal(int error) { return error == EACCES || error == EPERM; }

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

bool resolveLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops <= 40; ++hops) {  // the system's own limit
        struct stat link {};
        if (lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
        if (hops == 40) break;
        std::string to(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(target.c_str(), to.data(), to.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= to.size()) return false;
        to.resize(static_cast<std::size_t>(length));
        target = to.front() == '/' ? to : directoryOf(target) + to;
    }
    return false;  // a loop, or more links than the system follows
}

Existing probe(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) return {Kind::directory, false};
    return {S_ISREG(st.st_mode) ? Kind::regular : Kind::other, ::access(target.c_str(), W_OK) == 0};
}

bool isLeftover(const std::string& name) {
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
    return std::time(nullptr) - st.st_mtime > 60;
}

Outcome createNew(const std::string& name, Handle& file) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        file.value = fd;
        return Outcome::done;
    }
    if (errno == EEXIST) return Outcome::busy;
    return isRefusal(errno) ? Outcome::refused : Outcome::failed;
}

Outcome copyMetadata(const std::string& target, Handle file) {
    struct stat old {};
    struct stat made {};
    if (::stat(target.c_str(), &old) != 0 || ::fstat(fdOf(file), &made) != 0) return Outcome::failed;
    // The owner first: a change of owner clears the set-group-ID bit.
    if ((old.st_uid != made.st_uid || old.st_gid != made.st_gid) &&
        ::fchown(fdOf(file), old.st_uid, old.st_gid) != 0)
        return Outcome::refused;
    // (A file system that stores no modes gives both files the same: no call.)
    if ((made.st_mode & 07777) != (old.st_mode & 07777) && ::fchmod(fdOf(file), old.st_mode & 07777) != 0)
        return Outcome::refused;
    // Extended attributes, the access control list among them.
    const ssize_t size = ::listxattr(target.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? Outcome::done : Outcome::refused;
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t listed = ::listxattr(target.c_str(), names.data(), names.size());
    if (listed != size) return Outcome::refused;  // changed meanwhile: not carried whole
    for (std::size_t at = 0; at < names.size(); at += std::char_traits<char>::length(names.data() + at) + 1) {
        const char* attribute = names.data() + at;
        const ssize_t length = ::getxattr(target.c_str(), attribute, nullptr, 0);
        if (length < 0) return Outcome::refused;
        std::vector<char> value(static_cast<std::size_t>(length)), already(value.size());
        if (::getxattr(target.c_str(), attribute, value.data(), value.size()) != length)
            return Outcome::refused;
        // One the new file has already (a security label given by the
        // system's policy, say) is not set again, which could be refused.
        if (::fgetxattr(fdOf(file), attribute, already.data(), already.size()) == length && already == value)
            continue;
        if (::fsetxattr(fdOf(file), attribute, value.data(), value.size(), 0) != 0) return Outcome::refused;
    }
    return Outcome::done;
}

Outcome openInPlace(const std::string& target, Handle& file) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);  // never creates a file
    if (fd < 0) return Outcome::failed;
    file.value = fd;
    return Outcome::done;
}

Outcome lock(Handle file) {
    if (::flock(fdOf(file), LOCK_EX | LOCK_NB) == 0) return Outcome::done;
    if (errno == EWOULDBLOCK || errno == EINTR) return Outcome::busy;
    // A file system without locks: written without one, as it always was.
    return errno == ENOLCK || errno == EOPNOTSUPP ? Outcome::done : Outcome::failed;
}

bool fitsSizeLimit(std::size_t size) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
           size <= limit.rlim_cur;
}

bool truncate(Handle file) { return ::ftruncate(fdOf(file), 0) == 0; }

bool writeAll(Handle file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fdOf(file), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool close(Handle& file) {
    if (!file.open()) return true;
    const bool closed = ::close(fdOf(file)) == 0;
    file.value = -1;
    return closed;
}

Outcome replace(Handle& file, const std::string& name, const std::string& target) {
    if (!close(file)) return Outcome::failed;
    if (::rename(name.c_str(), target.c_str()) == 0) return Outcome::done;
    return isRefusal(errno) ? Outcome::refused : Outcome::failed;
}

void remove(const std::string& name) { (void)::unlink(name.c_str()); }

std::uint64_t milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
}

void pause() {
    const timespec wait{0, 2000000};  // 2 ms
    nanosleep(&wait, nullptr);
}

}  // namespace kronvar::files
