// SPDX-License-Identifier: MIT
// Replacing a file in one step, on every platform the program is built for.
#include "script/atomic_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace kronvar {
namespace {

using kronvar::testing::readFile;
using kronvar::testing::TempDir;
using kronvar::testing::writeFile;

// The new text replaces old contents of three lengths. The checks before and after the commit show
// that the target changes there and not at the open.
TEST(AtomicFile, ReplacesAnExistingFileWholeAndLeavesNothingBeside) {
    const TempDir dir;
    const std::string path = dir.file("S.CMD");
    // The new text has five bytes, so the old ones are shorter, longer and equally long. A file
    // written over without being cut would keep a tail of x.
    for (const std::string& old : {std::string(), std::string(10000, 'x'), std::string("short")}) {
        writeFile(path, old);
        AtomicFile file;
        ASSERT_TRUE(file.open(path));
        EXPECT_EQ(readFile(path), old) << "nothing changes before the commit";
        ASSERT_TRUE(file.commit("new\r\n"));
        EXPECT_EQ(readFile(path), "new\r\n");
        EXPECT_EQ(dir.listing(), "S.CMD\n");
    }
}

TEST(AtomicFile, AnUncommittedFileLeavesThePreviousOneAsItWas) {
    const TempDir dir;
    const std::string path = dir.file("S.CMD");
    writeFile(path, "old");
    {
        // The inner block ends the object's life without a commit, so its destructor has to remove
        // whatever the open put beside the target.
        AtomicFile file;
        ASSERT_TRUE(file.open(path));
    }
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(dir.listing(), "S.CMD\n");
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

TEST(AtomicFile, WhatCannotBeReplacedIsRefusedUntouched) {
    const TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    // The three paths are a file in a missing directory, a directory and an empty path.
    for (const std::string& path : {dir.file("missing/S.CMD"), dir.file("sub"), std::string()}) {
        SCOPED_TRACE(path);
        AtomicFile file;
        EXPECT_FALSE(file.open(path));
        // A commit after a failed open must fail as well and create nothing.
        EXPECT_FALSE(file.commit("x"));
    }
    EXPECT_EQ(dir.listing(), "sub\n");
}

}  // namespace
}  // namespace kronvar
