// SPDX-License-Identifier: MIT
// The contract of script/file_primitives.h, one table of cases for both
// sets of primitives: run natively against the POSIX ones and under Wine
// against the Windows ones, through AtomicFile and through the primitives
// themselves. Only the fixtures differ by platform; a case that one cannot
// set up here is skipped there, saying why.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "script/atomic_file.h"
#include "script/file_primitives.h"
#include "support/test_support.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <sddl.h>

#include "script/wide_path.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

namespace kronvar {
namespace {

using kronvar::testing::readFile;
using kronvar::testing::TempDir;
using kronvar::testing::writeFile;

#ifdef _WIN32

bool hidden(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

bool isLink(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Wine 8 answers success and makes no link.
bool makeLink(const std::string& to, const std::string& link) {
    constexpr DWORD unprivileged = 2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    return CreateSymbolicLinkW(widen(link).c_str(), widen(to).c_str(), unprivileged) && isLink(link);
}

// A name the system refuses to look at, and the error it gives.
const std::string unlookableName = "S*.CMD";
const std::uint32_t unlookableError = ERROR_INVALID_NAME;

// A pipe whose every instance is open and never read, with no buffer.
class StuckPipe {
public:
    explicit StuckPipe(const TempDir&)
        : path_("\\\\.\\pipe\\kronvar-contract-" + std::to_string(GetCurrentProcessId())) {
        for (HANDLE& instance : instances_)
            instance = CreateNamedPipeW(widen(path_).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT,
                                        PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
    }
    ~StuckPipe() { release(); }
    const std::string& path() const { return path_; }
    // Ends a write that the run failed to end itself.
    void release() {
        for (HANDLE& instance : instances_) {
            if (instance != INVALID_HANDLE_VALUE) CloseHandle(instance);
            instance = INVALID_HANDLE_VALUE;
        }
    }

private:
    std::string path_;
    HANDLE instances_[4];
};

// The owner and the attributes that a replacement must keep.
std::string metadata(const std::string& path) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::string text = "owner ";
    if (GetNamedSecurityInfoW(widen(path).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS) {
        LPWSTR sid = nullptr;
        if (ConvertSidToStringSidW(owner, &sid)) text += toUtf8(sid);
        LocalFree(sid);
    }
    LocalFree(descriptor);
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    return text + ", attributes " +
           std::to_string(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

// Another owner (the administrators, which Wine does not keep) and the
// hidden and system attributes.
void giveMetadata(const std::string& path) {
    PSID administrators = nullptr;
    if (ConvertStringSidToSidW(L"S-1-5-32-544", &administrators)) {
        std::wstring name = widen(path);
        (void)SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, administrators,
                                    nullptr, nullptr, nullptr);
        LocalFree(administrators);
    }
    SetFileAttributesW(widen(path).c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

#else

bool hidden(const std::string& path) {
    return std::filesystem::path(path).filename().string().front() == '.';
}

bool isLink(const std::string& path) { return std::filesystem::is_symlink(path); }

bool makeLink(const std::string& to, const std::string& link) {
    return ::symlink(to.c_str(), link.c_str()) == 0;
}

const std::string unlookableName(256, 'n');  // one byte past NAME_MAX
const std::uint32_t unlookableError = ENAMETOOLONG;

// A FIFO whose reader is open and never reads.
class StuckPipe {
public:
    explicit StuckPipe(const TempDir& dir) : path_(dir.file("fifo")) {
        std::signal(SIGPIPE, SIG_IGN);
        if (::mkfifo(path_.c_str(), 0600) == 0) reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~StuckPipe() { release(); }
    const std::string& path() const { return path_; }
    void release() {
        if (reader_ >= 0) ::close(reader_);
        reader_ = -1;
    }

private:
    std::string path_;
    int reader_ = -1;
};

std::string metadata(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "missing";
    return "owner " + std::to_string(st.st_uid) + ':' + std::to_string(st.st_gid) + ", mode " +
           std::to_string(st.st_mode & 07777);
}

// Another owner where the test runs as root, and bits no new file gets.
void giveMetadata(const std::string& path) {
    ::chmod(path.c_str(), 0640);
    if (::geteuid() == 0) (void)::chown(path.c_str(), 65534, 65534);
}

#endif

// What the name holds decides what a run does with it, the same on both
// platforms: through the primitives' look at it, and through a whole run.
TEST(FileContract, WhatTheNameHoldsDecidesTheReplacement) {
    struct Row {
        std::string what;
        std::function<std::string(const TempDir&)> make;  // the path to replace; empty: cannot be made here
        bool opens;
        // after the commit, with the target's owner and attributes before it
        std::function<void(const TempDir&, const std::string&, const AtomicFile&, const std::string&)> check;
    };
    const std::string bytes = "new\r\n";
    const std::vector<Row> rows{
        {"a missing target is created, not hidden", [](const TempDir& dir) { return dir.file("NEW.CMD"); },
         true,
         [&](const TempDir& dir, const std::string& path, const AtomicFile&, const std::string&) {
             EXPECT_EQ(readFile(path), bytes);
             EXPECT_FALSE(hidden(path));
             EXPECT_EQ(dir.listing(), "NEW.CMD\n");
         }},
        {"a dangling link stays, and the name it leads to is created",
         [](const TempDir& dir) {
             return makeLink("real.cmd", dir.file("L.CMD")) ? dir.file("L.CMD") : std::string();
         },
         true,
         [&](const TempDir& dir, const std::string& path, const AtomicFile&, const std::string&) {
             EXPECT_TRUE(isLink(path));
             EXPECT_EQ(readFile(dir.file("real.cmd")), bytes);
             EXPECT_EQ(dir.listing(), "L.CMD\nreal.cmd\n");
         }},
        {"a name that cannot be looked at is refused with the system's reason, not taken for missing",
         [](const TempDir& dir) { return dir.file(unlookableName); }, false,
         [](const TempDir& dir, const std::string&, const AtomicFile& file, const std::string&) {
             EXPECT_EQ(file.reason(), files::systemMessage(unlookableError));
             EXPECT_EQ(dir.listing(), "");
         }},
        {"the old file's owner and attributes are kept",
         [](const TempDir& dir) {
             writeFile(dir.file("OLD.CMD"), "old");
             giveMetadata(dir.file("OLD.CMD"));
             return dir.file("OLD.CMD");
         },
         true,
         [&](const TempDir& dir, const std::string& path, const AtomicFile& file, const std::string& before) {
             EXPECT_EQ(readFile(path), bytes);
             EXPECT_EQ(metadata(path), before);
             EXPECT_EQ(file.inPlaceReason(), "");
             EXPECT_EQ(dir.listing(), "OLD.CMD\n");
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const TempDir dir;
        const std::string path = row.make(dir);
        if (path.empty()) {
            std::cout << "[  SKIPPED ] " << row.what << ": this system makes no such link here\n";
            continue;
        }
        const std::string before = metadata(path);

        files::Folder folder;
        std::string name;
        files::Existing existing;
        const files::Result resolved = files::resolve(path, folder, name, existing);
        const bool looked =
            resolved.ok() && existing.error.system == 0 && existing.error.reason == files::Reason::none;
        EXPECT_EQ(looked, row.opens) << "the primitives' look at the name";
        if (looked) {
            EXPECT_NE(existing.kind, files::Kind::directory);
        }
        files::closeFolder(folder);

        AtomicFile file;
        ASSERT_EQ(file.open(path), row.opens) << file.reason();
        if (row.opens) {
            ASSERT_TRUE(file.commit(bytes)) << file.reason();
        }
        row.check(dir, path, file, before);
    }
}

// Both runs find the target missing; the second to commit renames over
// the first's file. Neither leaves it hidden.
TEST(FileContract, TwoRunsCreatingAMissingTargetLeaveItVisible) {
    for (const bool firstCommitsFirst : {true, false}) {
        SCOPED_TRACE(firstCommitsFirst ? "first commits first" : "second commits first");
        const TempDir dir;
        const std::string path = dir.file("NEW.CMD");
        AtomicFile first, second;
        ASSERT_TRUE(first.open(path));
        ASSERT_TRUE(second.open(path));
        ASSERT_TRUE((firstCommitsFirst ? first : second).commit("one"));
        ASSERT_TRUE((firstCommitsFirst ? second : first).commit("two"));
        EXPECT_EQ(readFile(path), "two");
        EXPECT_FALSE(hidden(path));
        EXPECT_EQ(dir.listing(), "NEW.CMD\n");
    }
}

// A pipe that no one reads takes part of the script and then no more: the
// run ends with its reason when its wait is over, not later.
TEST(FileContract, AStuckPipeEndsTheRunAtItsDeadline) {
    const TempDir dir;
    StuckPipe pipe(dir);
    const auto start = std::chrono::steady_clock::now();
    AtomicFile file;
    ASSERT_TRUE(file.open(pipe.path())) << file.reason();
    std::future<bool> committed =
        std::async(std::launch::async, [&] { return file.commit(std::string(1 << 20, 'x')); });
    const bool ended = committed.wait_for(std::chrono::seconds(8)) == std::future_status::ready;
    if (!ended) pipe.release();  // else the test would wait for ever
    EXPECT_TRUE(ended) << "still writing 8 s after the open";
    EXPECT_FALSE(committed.get());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(6));
    EXPECT_GE(took, std::chrono::milliseconds(AtomicFile::waitMilliseconds - 100));
    EXPECT_EQ(file.reason(), "the device or pipe did not take the script before the 5-second wait ran out");
}

// In place: the space reserved without a byte or the size changed (an
// allocation below the size would cut the file), then written from the
// start and cut to its length.
TEST(FileContract, InPlaceTheSpaceIsReservedThenTheFileWrittenFromItsStartAndCut) {
    const TempDir dir;
    const std::string path = dir.file("P.CMD");
    const std::string old = "the old script, longer than the new";
    writeFile(path, old);
    files::Folder folder;
    std::string name;
    files::Existing existing;
    ASSERT_TRUE(files::resolve(path, folder, name, existing).ok());
    files::Handle file;
    ASSERT_TRUE(files::openInPlace(folder, name, existing.identity, file).ok());
    for (const std::size_t size : {std::size_t{4}, std::size_t{1} << 16}) {
        SCOPED_TRACE(size);
        const files::Result reserved = files::reserve(file, size);
        EXPECT_TRUE(reserved.ok() || reserved.outcome == files::Outcome::unsupported);
        EXPECT_EQ(readFile(path), old);
    }
    std::size_t written = 0;
    ASSERT_TRUE(files::writeAll(file, "new", files::milliseconds() + 5000, written).ok());
    EXPECT_EQ(written, 3u);
    ASSERT_TRUE(files::cutTo(file, 3).ok());
    EXPECT_TRUE(files::stillAt(folder, name, file));
    EXPECT_TRUE(files::close(file).ok());
    files::closeFolder(folder);
    EXPECT_EQ(readFile(path), "new");
}

TEST(FileContract, ACommitWithNothingOpenSaysWhy) {
    const TempDir dir;
    AtomicFile never;
    EXPECT_FALSE(never.commit("x"));
    EXPECT_EQ(never.reason(), "no file is open to commit");

    AtomicFile twice;
    ASSERT_TRUE(twice.open(dir.file("S.CMD")));
    ASSERT_TRUE(twice.commit("x"));
    EXPECT_FALSE(twice.commit("y"));
    EXPECT_EQ(twice.reason(), "no file is open to commit");
    EXPECT_EQ(readFile(dir.file("S.CMD")), "x");

    AtomicFile failed;  // the open's own reason stands
    EXPECT_FALSE(failed.open(dir.file("missing/S.CMD")));
    const std::string why = failed.reason();
    EXPECT_FALSE(failed.commit("x"));
    EXPECT_EQ(failed.reason(), why);
    EXPECT_NE(why, "no file is open to commit");
}

}  // namespace
}  // namespace kronvar
