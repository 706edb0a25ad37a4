// SPDX-License-Identifier: MIT
// Replacing the script with the real program: runs at once and a reader
// only ever see whole scripts, permission bits and links are kept, and a
// console that cannot be written does not stop the script.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "program/program_test.h"
#include "support/script_reader.h"

namespace kronvar {
namespace {

using kronvar::testing::kronvarIn;
using kronvar::testing::readFile;
using kronvar::testing::TempDir;
// Each round starts 32 processes on one target while a thread reads that file without pause. A
// replacement that was not a single step would show as a script with missing, cut or mixed lines.
TEST(Replacement, ConcurrentRunsAndAReaderOnlyEverSeeWholeScripts) {
    // Two option sets whose scripts differ in length, so that a torn or
    // mixed file shows in its lines.
    const std::vector<std::string> shortRun{"-Q"}, longRun{"-Q", "-A", "-F9"};
    const std::vector<std::string> shortNames{"KVDATE", "KVDAY", "KVMONTH", "KVYEAR"};
    const std::vector<std::string> longNames{"KVDATE",  "KVMONTHL", "KVMONTHS", "KVDAYL",   "KVDAYS",
                                             "KVDOW",   "KVDOY",    "KVFFDOY",  "KVFDOY",   "KVDAY",
                                             "KVMONTH", "KVYEAR",   "KVHOUR",   "KVMINUTE", "KVSECONDS"};
    // A text counts as whole only if it parses and its names equal one of the two lists in full
    // and in order. An empty file matches neither list, so it counts as torn.
    const auto whole = [&](const std::string& text) {
        const auto script = kronvar::testing::readScript(text);
        return script.whole() && (script.names() == shortNames || script.names() == longNames);
    };
    constexpr int writers = 32, rounds = 50;

    const TempDir dir;
    const std::string path = dir.file("KRONENV.CMD");
    std::atomic<bool> writing{true};
    std::atomic<long> reads{0}, torn{0};
    std::string firstTorn;
    std::thread reader([&] {
        // The reader opens the file anew on each pass, because a stream kept open would go on
        // reading the file that a later rename has replaced.
        while (writing) {
            std::ifstream in(path, std::ios::binary);
            // Until the first run has committed there is no file to open, and that is not a torn
            // read.
            if (!in) continue;
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            ++reads;
            // The old value of the counter picks out the first torn text, so only that one is
            // stored. The main thread reads firstTorn after the join and therefore needs no lock.
            if (!whole(text) && torn++ == 0) firstTorn = text;
        }
    });

    // The console output of all 1600 runs goes here, which keeps it out of the test's own output.
    const int devNull = open("/dev/null", O_WRONLY);
    int failedRuns = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<pid_t> children;
        for (int i = 0; i < writers; ++i) {
            // Odd writers take the long options and even ones the short, so 16 of each compete in
            // every round.
            std::vector<std::string> args = i % 2 ? longRun : shortRun;
            args.push_back("KRONENV.CMD");  // relative: a path must not begin with "/"
            children.push_back(
                kronvar::testing::startProgram(KRONVAR_PROGRAM, args, dir.path().string(), devNull));
        }
        for (const pid_t child : children) {
            // A negative id means the process did not start, so it counts as failed and is not
            // waited for. Waiting for all the others makes sure no writer is still at work when
            // the directory is checked.
            if (child < 0 || kronvar::testing::waitForExit(child) != 0) ++failedRuns;
        }
        EXPECT_TRUE(whole(readFile(path))) << "after round " << round << ":\n" << readFile(path);
        EXPECT_EQ(dir.listing(), "KRONENV.CMD\n") << "no temporary file is left";
    }
    close(devNull);
    // The flag must fall before the join, or the reader would loop for ever and the join would not
    // return.
    writing = false;
    reader.join();
    EXPECT_EQ(failedRuns, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads; the first:\n" << firstTorn;
    std::printf("%d runs, %d at a time; the reader saw %ld whole scripts\n", writers * rounds, writers,
                reads.load());
}

TEST(Replacement, PermissionBitsAndSymbolicLinksAreKept) {
    const TempDir dir;
    const auto modeOf = [](const std::string& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        // The mask drops the file type bits and keeps the permissions with the set-id and sticky
        // bits.
        return st.st_mode & 07777;
    };
    const std::string script = "@ECHO OFF\r\n";

    kronvar::testing::writeFile(dir.file("private.cmd"), "old");
    // 0640 is not what a new file gets under the common umask 022, which leaves 0644, so a
    // replacement that lost the old mode would show.
    chmod(dir.file("private.cmd").c_str(), 0640);
    ASSERT_EQ(kronvarIn(dir, {"-Q", "private.cmd"}).status, 0);
    EXPECT_EQ(modeOf(dir.file("private.cmd")), 0640u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with the script's first line.
    EXPECT_EQ(readFile(dir.file("private.cmd")).rfind(script, 0), 0u);

    // The umask can be read only by setting it, so it is put back at once, before the program is
    // started and inherits it.
    const mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(kronvarIn(dir, {"-Q", "new.cmd"}).status, 0);
    EXPECT_EQ(modeOf(dir.file("new.cmd")), 0666u & ~mask) << "a new file gets what the umask leaves";

    std::filesystem::create_directory(dir.path() / "real");
    kronvar::testing::writeFile(dir.file("real/target.cmd"), "old");
    std::filesystem::create_symlink("real/target.cmd", dir.path() / "link.cmd");
    // The target of this link does not exist yet. The run must create real/later.cmd through the
    // link instead of putting a plain file in the link's place.
    std::filesystem::create_symlink("real/later.cmd", dir.path() / "dangling.cmd");
    ASSERT_EQ(kronvarIn(dir, {"-Q", "link.cmd"}).status, 0);
    ASSERT_EQ(kronvarIn(dir, {"-Q", "dangling.cmd"}).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.cmd"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling.cmd"));
    EXPECT_EQ(readFile(dir.file("real/target.cmd")).rfind(script, 0), 0u);
    EXPECT_EQ(readFile(dir.file("real/later.cmd")).rfind(script, 0), 0u);
    // The scripts land in the directory of the link's target, so that is where a forgotten
    // temporary file would be seen.
    EXPECT_EQ(kronvar::testing::TempDir::listingOf(dir.path() / "real"), "later.cmd\ntarget.cmd\n");

    EXPECT_EQ(kronvarIn(dir, {"-Q", dir.fromHere("/dev/null")}).status, 0) << "a device is written directly";
    EXPECT_EQ(dir.listing(), "dangling.cmd\nlink.cmd\nnew.cmd\nprivate.cmd\nreal\n");
}

TEST(Replacement, AConsoleThatCannotBeWrittenDoesNotStopTheScript) {
    // The two cases fail differently: a write to a pipe without a reader raises SIGPIPE, which
    // ends a process by default, while /dev/full answers with an error alone.
    for (const bool closedPipe : {true, false}) {
        SCOPED_TRACE(closedPipe ? "a pipe nobody reads" : "a full device");
        const TempDir dir;
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        // The read end is closed before the program starts, so even its first write to the console
        // finds no reader.
        close(pipeFds[0]);  // nobody reads the console
        const int console = closedPipe ? pipeFds[1] : open("/dev/full", O_WRONLY);
        // There is no -Q here, so the run does try to write to the console.
        const pid_t child =
            kronvar::testing::startProgram(KRONVAR_PROGRAM, {"-A", "x.cmd"}, dir.path().string(), console);
        // The child holds its own copy of the descriptor. In the pipe case console is this same
        // descriptor, so the next line closes it only when it is the device, and nothing is closed
        // twice.
        close(pipeFds[1]);
        if (!closedPipe) close(console);
        ASSERT_GE(child, 0);
        EXPECT_EQ(kronvar::testing::waitForExit(child), 0)
            << "the run ended with a status other than 0, or by a signal";
        const auto script = kronvar::testing::readScript(readFile(dir.file("x.cmd")));
        EXPECT_TRUE(script.whole()) << script.fault;
        EXPECT_EQ(script.lines.size(), 15u);
    }
}

}  // namespace
}  // namespace kronvar
