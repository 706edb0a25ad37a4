// SPDX-License-Identifier: MIT
// What the Windows tests need of another program under Wine:
//   wine_helper read fopen|share-read|share-all COUNT PATH
//     opens PATH COUNT times, with the C runtime's fopen(…, "rb") or with
//     CreateFileW sharing reading, or reading, writing and deleting, reads
//     it whole and closes it; prints the opens that failed, and exits
//     with 0;
//   wine_helper pipe NAME SECONDS
//     makes four instances of the pipe \\.\pipe\NAME with no buffer, never
//     reads them, prints "ready" and exits after SECONDS;
//   wine_helper hidden PATH...
//     prints each PATH that has the hidden attribute.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

int read(const char* mode, long count, const char* path) {
    const bool crt = std::strcmp(mode, "fopen") == 0;
    const DWORD sharing = std::strcmp(mode, "share-all") == 0
                              ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                              : FILE_SHARE_READ;
    std::map<std::string, long> failures;
    long failed = 0;
    char buffer[4096];
    for (long i = 0; i < count; ++i) {
        if (crt) {
            FILE* file = std::fopen(path, "rb");
            if (file == nullptr) {
                ++failed;
                ++failures[std::strerror(errno)];
                continue;
            }
            while (std::fread(buffer, 1, sizeof buffer, file) == sizeof buffer) {
            }
            std::fclose(file);
            continue;
        }
        const HANDLE file =
            CreateFileA(path, GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            ++failed;
            ++failures["error " + std::to_string(GetLastError())];
            continue;
        }
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got == sizeof buffer) {
        }
        CloseHandle(file);
    }
    std::printf("%ld", failed);
    for (const auto& [why, times] : failures) std::printf(" (%ld %s)", times, why.c_str());
    std::printf("\n");
    return 0;
}

int pipe(const char* name, long seconds) {
    const std::string path = std::string("\\\\.\\pipe\\") + name;
    HANDLE instances[4];
    for (HANDLE& instance : instances) {
        instance = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                    PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
        if (instance == INVALID_HANDLE_VALUE) return 2;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    Sleep(static_cast<DWORD>(seconds * 1000));
    return 0;
}

int hidden(int count, char** paths) {
    for (int i = 0; i < count; ++i) {
        const DWORD attributes = GetFileAttributesA(paths[i]);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0)
            std::printf("%s\n", paths[i]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "read") == 0) return read(argv[2], std::atol(argv[3]), argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "pipe") == 0) return pipe(argv[2], std::atol(argv[3]));
    if (argc >= 2 && std::strcmp(argv[1], "hidden") == 0) return hidden(argc - 2, argv + 2);
    std::fprintf(stderr,
                 "usage: wine_helper read fopen|share-read|share-all COUNT PATH | pipe NAME SECONDS | hidden "
                 "PATH...\n");
    return 2;
}
