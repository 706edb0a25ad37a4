// SPDX-License-Identifier: MIT
// Preloaded (LD_PRELOAD) into a dynamically linked program by
// replacement_faults_test.sh: the first write to a file named T.CMD takes
// half of its bytes, and every later one fails with EIO, as a disk that
// fails part way through a write would.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

extern "C" ssize_t write(int fd, const void* bytes, std::size_t size) {
    using Write = ssize_t (*)(int, const void*, std::size_t);
    static const auto next = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    static int writes = 0;
    char link[4096];
    const std::string fdPath = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(fdPath.c_str(), link, sizeof link);
    const std::string name(link, length > 0 ? static_cast<std::size_t>(length) : 0);
    if (name.size() < 6 || name.compare(name.size() - 6, 6, "/T.CMD") != 0) return next(fd, bytes, size);
    if (writes++ == 0 && size > 1) return next(fd, bytes, size / 2);
    errno = EIO;
    return -1;
}
