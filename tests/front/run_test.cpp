// SPDX-License-Identifier: MIT
// One run in process, with a fixed instant: what the console shows, the exit
// status, and which files are touched.
#include "front/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "front/in_process.h"
#include "support/console_texts.h"
#include "support/test_support.h"

namespace kronvar {
namespace {

using kronvar::testing::fixture;
using kronvar::testing::readFile;

using kronvar::testing::banner;
// The script for the instant set in runIn, 5 March 1998, with default settings; changing either
// means changing both. The lines end in CR LF on every platform.
const std::string defaultScript =
    "@ECHO OFF\r\nSET KVDATE=03/05/98\r\nSET KVDAY=5\r\nSET KVMONTH=3\r\nSET KVYEAR=1998\r\n";

using Outcome = kronvar::testing::InProcess;

// Runs in `dir` as the current directory, at 5 March 1998 14:30.
Outcome runIn(const kronvar::testing::TempDir& dir, const std::vector<std::string>& args,
              bool clockWorks = true) {
    // An empty optional stands for a clock that cannot be read. The reading is wrapped in
    // std::optional because the two arms of the conditional need a common type, which a bare
    // ClockReading and std::nullopt do not have.
    return kronvar::testing::runInProcess(
        dir, args,
        clockWorks ? std::optional(ClockReading{kronvar::testing::instant(1998, 3, 5, 14, 30, 0)})
                   : std::nullopt);
}

// Help wins wherever it stands: the last case holds several arguments that would be warned of in a
// normal run, and "-help" counts as -h.
TEST(Run, WithoutArgumentsOrWithHelpOnlyTheUsageIsShown) {
    // Nothing on standard error either, not even for the arguments before help.
    const std::vector<std::vector<std::string>> cases{
        {},           {"-?"},
        {"/?"},       {"-H"},
        {"-h"},       {"-A", "out.cmd", "-Q", "/h", "-Z"},
        {"-X", "-?"}, {"-yesterday", "a.cmd", "b.cmd", "-F12", "-", "-help"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        // A new folder for each case, so the empty listing below speaks for that case alone.
        const kronvar::testing::TempDir dir;
        const Outcome o = runIn(dir, args);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.console, fixture("usage.txt"));
        EXPECT_EQ(o.errors, "");
        // The usage is shown before the clock is read, so help works even where the clock does
        // not.
        EXPECT_EQ(o.clockReadings, 0);
        EXPECT_EQ(dir.listing(), "");
    }
}

TEST(Run, WritesTheDefaultScriptAfterTheBannerAndReport) {
    const kronvar::testing::TempDir dir;
    // The separator is set to "-" and then back to "/", which leaves the default settings. Some
    // argument is needed, since a run without any shows the usage and writes nothing.
    const Outcome o = runIn(dir, {"--", "-/"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.console, banner + fixture("report-defaults.txt"));
    // A single reading serves all the values; two readings could fall on either side of midnight
    // and disagree.
    EXPECT_EQ(o.clockReadings, 1);
    EXPECT_EQ(dir.listing(), "KRONENV.CMD\n");
    EXPECT_EQ(readFile(dir.file("KRONENV.CMD")), defaultScript);
    EXPECT_EQ(o.errors, "") << "a run whose arguments are read as written says nothing on standard error";
}

TEST(Run, QuietShowsOnlyTheBannerAndTheFirstFileNameWins) {
    const kronvar::testing::TempDir dir;
    const Outcome o = runIn(dir, {"-Q", "first.cmd", "second.cmd"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.console, banner);
    // The listing also shows that KRONENV.CMD, the name used when none is given, was not written
    // beside the named file.
    EXPECT_EQ(dir.listing(), "first.cmd\n");
    EXPECT_EQ(readFile(dir.file("first.cmd")), defaultScript);
    EXPECT_EQ(o.errors,
              "kronvar: warning: \"second.cmd\" is a second file name and is ignored; the script goes to "
              "\"first.cmd\"\n")
        << "quiet leaves out the report, not a warning";
}

// What the run makes of an argument it warns of is what it makes of the
// spelling the scan reads: the same console, status and files, byte for
// byte, with one warning line per argument on standard error.
TEST(Run, AnArgumentReadOtherwiseThanWrittenIsWarnedOfAndChangesNothingElse) {
    struct Case {
        std::vector<std::string> written, asRead;
        std::vector<std::string> named;  // the arguments the warnings name, in order
    };
    const std::vector<Case> cases{
        {{"-yesterday"}, {"-y"}, {"-yesterday"}},
        {{"-F12"}, {"-F0"}, {"-F12"}},
        {{"-F+5"}, {"-F5"}, {"-F+5"}},
        {{"/tasks/x.cmd"}, {"-t"}, {"/tasks/x.cmd"}},
        {{"-Q", "-"}, {"-Q"}, {"-"}},
        {{"-F", "-Q"}, {"-Q"}, {"-F"}},
        {{"-"}, {"-/"}, {"-"}},  // alone it still writes KRONENV.CMD, where no argument shows the usage
        {{"-Q", "-F", "1", "b.cmd"}, {"-Q", "1"}, {"-F", "b.cmd"}},
        {{"a.cmd", "-TSX", "b.cmd"}, {"a.cmd", "-TS"}, {"-TSX", "b.cmd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.front());
        // Each spelling runs in a folder of its own, so neither run can overwrite the other's
        // files before they are compared.
        const kronvar::testing::TempDir writtenDir, asReadDir;
        const Outcome written = runIn(writtenDir, c.written);
        const Outcome asRead = runIn(asReadDir, c.asRead);
        EXPECT_EQ(written.status, 0);
        EXPECT_EQ(written.console, asRead.console);
        EXPECT_EQ(writtenDir.listing(), asReadDir.listing());
        // The listing holds one name per line. It has just been compared with the other folder's,
        // so each name is expected in both.
        std::istringstream files(writtenDir.listing());
        for (std::string name; std::getline(files, name);) {
            EXPECT_EQ(readFile(writtenDir.file(name)), readFile(asReadDir.file(name))) << name;
        }
        // The spelling in `asRead` must be free of warnings here. A letter as separator, such as
        // "-u", would not do, because it is warned of itself.
        EXPECT_EQ(asRead.errors, "");
        std::istringstream lines(written.errors);
        std::string line;
        for (const std::string& name : c.named) {
            ASSERT_TRUE(std::getline(lines, line));
            // rfind from position 0 tests whether the line starts with the text. The closing quote
            // belongs to it, so the name "-F" does not match a warning about "-F12".
            EXPECT_EQ(line.rfind("kronvar: warning: \"" + name + "\" ", 0), 0u) << line;
        }
        // With each name having used up one line, nothing may be left: there are as many warnings
        // as names.
        EXPECT_FALSE(std::getline(lines, line)) << line;
    }
}

// The warnings come first, then the one line of the failure.
TEST(Run, WarningsComeBeforeTheLineOfAFailure) {
    const kronvar::testing::TempDir dir;
    // The folder "missing" does not exist, so creating the file fails after the arguments have
    // been scanned and warned of.
    const Outcome o = runIn(dir, {"-Q", "-X", "missing/x.cmd", "b.cmd"});
    EXPECT_EQ(o.status, 99);
    EXPECT_EQ(o.console, banner + "ERROR: UNABLE TO CREATE FILE\n<missing/x.cmd>\n\n");
    const std::string warnings =
        "kronvar: warning: \"-X\" is read as the date separator \"X\"\n"
        "kronvar: warning: \"b.cmd\" is a second file name and is ignored; the script goes to "
        "\"missing/x.cmd\"\n";
    const std::string failure = "kronvar: cannot write \"missing/x.cmd\": ";
    // Only the start is compared, because the reason that follows is in the system's words and
    // differs between platforms.
    EXPECT_EQ(o.errors.substr(0, warnings.size() + failure.size()), warnings + failure);
    EXPECT_EQ(o.errors.find('\n', warnings.size()), o.errors.size() - 1) << "one line of the failure";
    EXPECT_EQ(dir.listing(), "");

    // The control character gets no warning of its own; the line of the failure tells of it.
    const Outcome separator = runIn(dir, {"-yesterday", "-\x01"});
    EXPECT_EQ(separator.status, 99);
    EXPECT_EQ(separator.errors,
              "kronvar: warning: \"-yesterday\" is read as \"-y\"; the rest is ignored\n"
              "kronvar: invalid separator: a control character\n");
}

TEST(Run, AFileThatCannotBeCreatedEndsWith99AndSaysWhyOnStandardError) {
    const kronvar::testing::TempDir dir;
    // A folder under this name gives a path that exists but cannot be written as a file.
    std::filesystem::create_directory(dir.path() / "sub");
    // The path as typed, and the reason: the system's words, or the program's.
    struct Case {
        // An empty reason means that only the start of the error line is compared.
        std::string path, reason;
    };
    const std::vector<Case> cases{
#ifdef _WIN32
        {"missing/KRONENV.CMD", ""},  // the system's words, which Wine's and Windows' differ in
#else
        {"missing/KRONENV.CMD", "No such file or directory"},
#endif
        {"sub", "it is a folder"},
        {"", "the path is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The empty path is still an argument, so that case goes on to the failure instead of
        // showing the usage, and the console names the path as "<>".
        const Outcome o = runIn(dir, {c.path});
        EXPECT_EQ(o.status, 99);
        EXPECT_EQ(o.console, banner + fixture("report-defaults.txt") + "ERROR: UNABLE TO CREATE FILE\n<" +
                                 c.path + ">\n\n");
        const std::string start = "kronvar: cannot write \"" + c.path + "\": ";
        EXPECT_EQ(o.errors.substr(0, start.size()), start);
        if (!c.reason.empty()) {
            EXPECT_EQ(o.errors, start + c.reason + "\n");
        }
        ASSERT_FALSE(o.errors.empty()) << "npos would pass for the one line's end below";
        EXPECT_EQ(o.errors.find('\n'), o.errors.size() - 1) << "one line";
        EXPECT_EQ(dir.listing(), "sub\n");

        const Outcome quiet = runIn(dir, {"-Q", c.path});
        EXPECT_EQ(quiet.status, 99);
        EXPECT_EQ(quiet.console, banner + "ERROR: UNABLE TO CREATE FILE\n<" + c.path + ">\n\n");
        EXPECT_EQ(quiet.errors, o.errors) << "quiet hides nothing of the error";
    }
    // The error stays one line whatever the path holds; the console shows it as typed.
    const Outcome controls = runIn(dir, {"-Q", "missing/a\nb\x01.cmd"});
    EXPECT_EQ(controls.console, banner + "ERROR: UNABLE TO CREATE FILE\n<missing/a\nb\x01.cmd>\n\n");
    // The expected start is 42 characters long. The line feed and the byte 0x01 each appear as one
    // "?", which keeps the error on one line.
    EXPECT_EQ(controls.errors.substr(0, 42), "kronvar: cannot write \"missing/a?b?.cmd\": ");
    ASSERT_FALSE(controls.errors.empty());
    EXPECT_EQ(controls.errors.find('\n'), controls.errors.size() - 1);
}

#ifndef _WIN32
// /dev/full can be opened but refuses what is written to it. This covers a failure after the
// opening, which a buffered stream may not notice until it is flushed or closed.
TEST(Run, AScriptThatCannotBeWrittenWholeEndsWith99) {
    const kronvar::testing::TempDir dir;
    const std::string full = dir.fromHere("/dev/full");
    const Outcome o = runIn(dir, {"-Q", full});
    EXPECT_EQ(o.status, 99);
    EXPECT_EQ(o.console, banner + "ERROR: UNABLE TO CREATE FILE\n<" + full + ">\n\n");
    EXPECT_EQ(o.errors, "kronvar: cannot write \"" + full + "\": No space left on device\n");
}
#endif

TEST(Run, AControlCharacterAsSeparatorIsRefusedBeforeAnyFileIsTouched) {
    for (const char separator : {'\x01', '\t', '\n', '\r', '\x1A', '\x1F', '\x7F'}) {
        // As a number, since the characters themselves would be invisible in the trace: 0x7F shows
        // as 127.
        SCOPED_TRACE(static_cast<int>(separator));
        const kronvar::testing::TempDir dir;
        // An older script stands in the way on purpose: its unchanged content shows that the file
        // was not even emptied.
        kronvar::testing::writeFile(dir.file("KRONENV.CMD"), "old");
        // The braces make a string of the two characters. Parentheses would take '-' as a count
        // and give 45 copies of the separator.
        const Outcome o = runIn(dir, {std::string{'-', separator}});
        EXPECT_EQ(o.status, 99);
        EXPECT_EQ(o.console,
                  banner + fixture("report-defaults.txt") + "ERROR: INVALID SEPARATOR CHARACTER\n\n");
        EXPECT_EQ(o.clockReadings, 0);
        EXPECT_EQ(o.errors, "kronvar: invalid separator: a control character\n");
        EXPECT_EQ(readFile(dir.file("KRONENV.CMD")), "old");

        const Outcome quiet = runIn(dir, {"-Q", std::string{'-', separator}, "new.cmd"});
        EXPECT_EQ(quiet.console, banner + "ERROR: INVALID SEPARATOR CHARACTER\n\n");
        EXPECT_EQ(dir.listing(), "KRONENV.CMD\n");
    }
    const kronvar::testing::TempDir dir;
    // The separator is judged after the whole scan, by its final value, so a later valid one
    // replaces the control character.
    EXPECT_EQ(runIn(dir, {"-\x01", "-."}).status, 0) << "only the last separator counts";
    // Refused in the layouts that write no separator too: a control
    // character on the command line is a mistake whatever the layout.
    for (const char* layout : {"-F7", "-F8", "-F9"}) {
        SCOPED_TRACE(layout);
        const kronvar::testing::TempDir empty;
        const Outcome o = runIn(empty, {"-Q", layout, "-\x01"});
        EXPECT_EQ(o.status, 99);
        EXPECT_EQ(o.console, banner + "ERROR: INVALID SEPARATOR CHARACTER\n\n");
        EXPECT_EQ(empty.listing(), "");
    }
}

TEST(Run, AClockThatCannotBeReadWritesNoScript) {
    const kronvar::testing::TempDir dir;
    const Outcome o = runIn(dir, {"-Q"}, false);
    EXPECT_EQ(o.status, 99);
    EXPECT_EQ(o.console, banner + "ERROR: UNABLE TO READ CLOCK\n\n");
    EXPECT_EQ(o.errors, "kronvar: cannot read the clock\n");
    // No empty script is left behind either, so a caller cannot take one for a result.
    EXPECT_EQ(dir.listing(), "");
}

}  // namespace
}  // namespace kronvar
