// SPDX-License-Identifier: MIT
// Replacing a file in one step, on every platform the program is built for.
#include "script/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace kronvar {
namespace {

using kronvar::testing::readFile;
using kronvar::testing::TempDir;
using kronvar::testing::writeFile;

// How many descriptors the process holds (0 where the system cannot say,
// and on Windows, where a Unix path under Wine names Wine's own).
std::size_t openDescriptors() {
    std::size_t count = 0;
#ifndef _WIN32
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end;
         it.increment(error))
        ++count;
#endif
    return count;
}

TEST(AtomicFile, ReplacesAnExistingFileWholeAndLeavesNothingBeside) {
    const TempDir dir;
    const std::string path = dir.file("S.CMD");
    for (const std::string& old : {std::string(), std::string(10000, 'x'), std::string("short")}) {
        writeFile(path, old);
        AtomicFile file;
        ASSERT_TRUE(file.open(path));
        EXPECT_EQ(readFile(path), old) << "nothing changes before the commit";
        ASSERT_TRUE(file.commit("new\r\n"));
        EXPECT_EQ(readFile(path), "new\r\n");
        EXPECT_EQ(dir.listing(), "S.CMD\n");
        EXPECT_EQ(file.inPlaceReason(), "") << "replaced in one step, nothing to warn of";
    }
}

TEST(AtomicFile, AnUncommittedFileLeavesThePreviousOneAsItWas) {
    const TempDir dir;
    const std::string path = dir.file("S.CMD");
    writeFile(path, "old");
    {
        AtomicFile file;
        ASSERT_TRUE(file.open(path));
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(dir.listing(), "S.CMD\n");
    // Opened again, the first new file goes, with its descriptor.
    const std::size_t descriptors = openDescriptors();
    {
        AtomicFile file;
        ASSERT_TRUE(file.open(path));
        ASSERT_TRUE(file.open(path));
        ASSERT_TRUE(file.commit("new"));
    }
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(dir.listing(), "S.CMD\n");
    EXPECT_EQ(openDescriptors(), descriptors);
}

// Both writers are open at once and commit in the reverse order of their opening. The last commit
// decides the contents, not the last open.
TEST(AtomicFile, OfTwoWritersTheLastToCommitWins) {
    const TempDir dir;
    const std::string path = dir.file("S.CMD");
    AtomicFile first, second;
    ASSERT_TRUE(first.open(path));
    ASSERT_TRUE(second.open(path));
    ASSERT_TRUE(second.commit("second"));
    ASSERT_TRUE(first.commit("first, and longer"));
    EXPECT_EQ(readFile(path), "first, and longer");
    EXPECT_EQ(dir.listing(), "S.CMD\n");
}

TEST(AtomicFile, ACommitThatFailsLeavesNothingBesideAtOnce) {
    const TempDir dir;
    const std::string path = dir.file("S.CMD");
    writeFile(path, "old");
    const std::size_t descriptors = openDescriptors();
    AtomicFile file;
    ASSERT_TRUE(file.open(path));
    // Nothing can be renamed over a folder.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_FALSE(file.commit("new"));
    EXPECT_NE(file.reason(), "");
    EXPECT_EQ(dir.listing(), "S.CMD\n") << "before the AtomicFile goes";
    EXPECT_LE(openDescriptors(), descriptors + 1) << "at most the folder's, until it goes";
}

TEST(AtomicFile, WhatCannotBeReplacedIsRefusedUntouched) {
    const TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    for (const std::string& path : {dir.file("missing/S.CMD"), dir.file("sub"), std::string()}) {
        SCOPED_TRACE(path);
        AtomicFile file;
        EXPECT_FALSE(file.open(path));
        EXPECT_FALSE(file.commit("x"));
    }
    EXPECT_EQ(dir.listing(), "sub\n");
}

#ifndef _WIN32
// The program follows the path's links itself, one name at a time, and
// must end where the kernel would: ".." after a link is the parent of the
// folder it leads to, not a step back along the text of the path.
TEST(AtomicFile, EveryLinkOfThePathIsFollowedAsTheKernelWould) {
    const TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() / "real" / "sub");
    fs::create_symlink("real", dir.path() / "to-real");
    fs::create_symlink(dir.path() / "real", dir.path() / "absolute");
    fs::create_symlink("real/sub", dir.path() / "deep");
    fs::create_symlink("..", dir.path() / "real" / "sub" / "up");
    fs::create_symlink("to-real/new.cmd", dir.path() / "dangling.cmd");
    fs::create_symlink("loop-b", dir.path() / "loop-a");
    fs::create_symlink("loop-a", dir.path() / "loop-b");
    const std::string written = dir.file("real/S.CMD");
    struct Row {
        std::string path, written;
    };
    const std::vector<Row> rows{
        {"to-real/S.CMD", written},
        {"absolute/S.CMD", written},
        {"deep/../S.CMD", written},  // not dir/S.CMD
        {"deep/up/sub/up/./S.CMD", written},
        {"dangling.cmd", dir.file("real/new.cmd")},  // created at the link's end; the link stays
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        writeFile(written, "old");
        AtomicFile file;
        ASSERT_TRUE(file.open(dir.file(row.path)));
        ASSERT_TRUE(file.commit("new"));
        EXPECT_EQ(readFile(row.written), "new");
        EXPECT_FALSE(fs::exists(dir.path() / "S.CMD"));
    }
    EXPECT_TRUE(fs::is_symlink(dir.path() / "dangling.cmd"));
    EXPECT_EQ(TempDir::listingOf(dir.path() / "real"), "S.CMD\nnew.cmd\nsub\n");

    const std::vector<Row> refused{
        {"real/S.CMD/", "Not a directory"},
        {"real/S.CMD/x.cmd", "Not a directory"},
        {"to-real/", "it is a folder"},
        {"deep/up/..", "it is a folder"},
        {"loop-a/S.CMD", "its links loop or are too many"},
        {"to-real/missing/S.CMD", "No such file or directory"},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.path);
        AtomicFile file;
        EXPECT_FALSE(file.open(dir.file(row.path)));
        EXPECT_EQ(file.reason(), row.written);
    }
    EXPECT_EQ(readFile(written), "old") << "as the last row above left it";
}
#endif

}  // namespace
}  // namespace kronvar
