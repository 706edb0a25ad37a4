// SPDX-License-Identifier: MIT
// The real program, run as a user runs it, in a scratch directory: exit
// status, console text, and which files it creates or changes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "program.h"
#include "test_support.h"

namespace kronvar {
namespace {

using kronvar::testing::fixture;
using kronvar::testing::readFile;
using kronvar::testing::TempDir;

using kronvar::testing::banner;
// The name that could not be created follows as "<name>\n\n", so an empty name shows as "<>".
const std::string createError = "ERROR: UNABLE TO CREATE FILE\n";

// The scratch directory becomes the working directory, so relative names in `args` and the default
// script name land there and show up in dir.listing().
kronvar::testing::ProgramResult kronvarIn(const TempDir& dir, const std::vector<std::string>& args,
                                          std::vector<std::string> environment = {}) {
    return kronvar::testing::runProgram(KRONVAR_PROGRAM, args, dir.path().string(), std::move(environment));
}

// The SET lines of a script as name -> value, after checking its frame.
std::map<std::string, std::string> variables(const std::string& script) {
    // Broken lines are reported as non-fatal failures and the map is still returned. A repeated
    // name keeps its last value and counts once in size().
    std::map<std::string, std::string> values;
    EXPECT_EQ(script.rfind("@ECHO OFF\r\n", 0), 0u) << script;
    // "@ECHO OFF" is 9 characters and CR LF two more, so the first SET line starts at 11.
    std::size_t at = script.find("\r\n") + 2;
    while (at < script.size()) {
        const std::size_t end = script.find("\r\n", at);
        // The loop must end here: npos + 2 wraps round to 1, and the script would be read again
        // from near its start.
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated last line";
            break;
        }
        const std::string line = script.substr(at, end - at);
        EXPECT_EQ(line.rfind("SET KV", 0), 0u) << line;
        // In "SET KVDATE=01/05/27" the first '=' is at 10, so the name is the 6 characters from 4
        // on. Splitting at the first '=' leaves later ones in the value, which matters when '='
        // itself is the date separator.
        const std::size_t equals = line.find('=');
        values[line.substr(4, equals - 4)] = line.substr(equals + 1);
        at = end + 2;
    }
    return values;
}

// strftime returns the length written, or 0 when the text does not fit, which gives an empty
// string. Month and day names follow this process's C locale, so it must stay "C" for the English
// names.
std::string formatted(const char* format, const std::tm& t) {
    char text[64];
    return {text, std::strftime(text, sizeof text, format, &t)};
}

// What the variables of -A -P must hold at instant `t` (UTC).
std::map<std::string, std::string> expectedAt(std::time_t t) {
    std::tm u{};
    gmtime_r(&t, &u);
    const int doy = u.tm_yday + 1;
    char fido[16];
    // Day 5 gives "005", and skipping the first character gives "05" for KVFDOY; day 123 gives
    // "123" and "23".
    std::snprintf(fido, sizeof fido, "%03d", doy);
    // The caller compares whole maps, so a missing or extra variable fails as surely as a wrong
    // value. Sunday, 0 in tm_wday, becomes 7 after Saturday's 6. With -P the hour is on the
    // 12-hour clock: 14:30 is "02" with "PM".
    return {{"KVDATE", formatted("%m/%d/%y", u)},
            {"KVMONTHL", formatted("%B", u)},
            {"KVMONTHS", formatted("%b", u)},
            {"KVDAYL", formatted("%A", u)},
            {"KVDAYS", formatted("%a", u)},
            {"KVDOW", std::to_string(u.tm_wday == 0 ? 7 : u.tm_wday)},
            {"KVDOY", std::to_string(doy)},
            {"KVFFDOY", fido},
            {"KVFDOY", fido + 1},
            {"KVDAY", std::to_string(u.tm_mday)},
            {"KVMONTH", std::to_string(u.tm_mon + 1)},
            {"KVYEAR", std::to_string(u.tm_year + 1900)},
            {"KVHOUR", formatted("%I", u)},
            {"KVMINUTE", formatted("%M", u)},
            {"KVSECONDS", formatted("%S", u)},
            {"KVAMPM", formatted("%p", u)}};
}

// Runs -A -P and checks every variable against the clock read just before
// and just after the run.
void expectVariablesOfTheRun(const std::vector<std::string>& environment) {
    const TempDir dir;
    const std::time_t before = std::time(nullptr);
    const auto result = kronvarIn(dir, {"-A", "-P", "-Q"}, environment);
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(result.status, 0);
    EXPECT_EQ(result.output, banner);
    const std::string script = readFile(dir.file("KRONENV.CMD"));
    const auto actual = variables(script);
    bool matched = false;
    // All values must fit one and the same second; a script that mixed two clock readings across a
    // change of minute would match none. The extra second past `after` allows for a program clock
    // that runs slightly ahead of std::time.
    for (std::time_t t = before; t <= after + 1 && !matched; ++t) matched = actual == expectedAt(t);
    EXPECT_TRUE(matched) << script;
}

TEST(Program, AllVariablesHoldTheTimeOfTheRun) { expectVariablesOfTheRun({}); }

TEST(Program, TheUsersLocaleDoesNotChangeTheValues) {
    // This call just probes whether the locale exists. The program gets it through its
    // environment, while this process returns to "C" before expectedAt formats the English names
    // to compare with.
    const bool installed = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    std::setlocale(LC_ALL, "C");
    if (!installed) GTEST_SKIP() << "the locale de_DE.UTF-8 is not installed here";
    expectVariablesOfTheRun({"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8", "LC_TIME=de_DE.UTF-8"});
}

TEST(Program, ConsoleStatusAndFiles) {
    struct Row {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string console;
        std::string files;  // the directory listing afterwards, besides "sub/"
    };
    const std::string report = fixture("report-defaults.txt");
    std::string withFormat3 = report;
    // The 15 characters are the whole searched text. If the fixture no longer held it, find would
    // give npos and replace would throw, rather than compare with an unchanged report.
    withFormat3.replace(withFormat3.find("Date Format : 0"), 15, "Date Format : 3");
    // Help wins wherever it stands and creates no file, the first of two file names is used, and
    // without -Q the report is printed before an error, as the empty argument shows.
    const Row rows[] = {
        {"no arguments", {}, 0, fixture("usage.txt"), ""},
        {"help last", {"-A", "x.cmd", "-?"}, 0, fixture("usage.txt"), ""},
        {"quiet", {"-Q"}, 0, banner, "KRONENV.CMD\n"},
        {"default name with report", {"-F3"}, 0, banner + withFormat3, "KRONENV.CMD\n"},
        {"two file names", {"one.cmd", "two.cmd", "-q"}, 0, banner, "one.cmd\n"},
        {"missing directory", {"-Q", "nowhere/x.cmd"}, 99, banner + createError + "<nowhere/x.cmd>\n\n", ""},
        {"directory as path", {"-Q", "sub"}, 99, banner + createError + "<sub>\n\n", ""},
        {"empty argument", {""}, 99, banner + report + createError + "<>\n\n", ""},
        {"control separator", {"-Q", "-\x1A"}, 99, banner + "ERROR: INVALID SEPARATOR CHARACTER\n\n", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh directory for each row keeps a script from one run out of the next row's
        // listing.
        const TempDir dir;
        std::filesystem::create_directory(dir.path() / "sub");
        const auto result = kronvarIn(dir, row.args);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.output, row.console);
        // The listing is compared as one string, so "sub" can simply be appended as long as a
        // row's file names sort before it.
        EXPECT_EQ(dir.listing(), row.files + "sub\n");
    }
}

TEST(Program, AFullDeviceEndsWith99) {
    const TempDir dir;
    // /dev/full opens normally but refuses the data, so this reaches a failure after the open,
    // which may surface as late as the flush or close. The path is made relative because a leading
    // "/" marks an option.
    const std::string full = dir.fromHere("/dev/full");
    const auto result = kronvarIn(dir, {"-A", "-Q", full});
    EXPECT_EQ(result.status, 99);
    EXPECT_EQ(result.output, banner + createError + "<" + full + ">\n\n");
    EXPECT_EQ(dir.listing(), "");
}

TEST(Program, AnExistingLongerScriptIsOverwrittenFromTheStart) {
    const TempDir dir;
    kronvar::testing::writeFile(dir.file("KRONENV.CMD"), std::string(5000, 'x'));
    ASSERT_EQ(kronvarIn(dir, {"-Q"}).status, 0);
    const std::string script = readFile(dir.file("KRONENV.CMD"));
    // The four default variables and the first line take at most 79 bytes, so any remainder of the
    // 5000 old ones would exceed the limit.
    EXPECT_LT(script.size(), 100u);
    EXPECT_EQ(variables(script).size(), 4u);
}

}  // namespace
}  // namespace kronvar

namespace kronvar {
namespace {

bool isOptionLetter(unsigned char c) {
    return std::string_view("?HhAaBbDdFfLlMmOoPpQqSsTtWwYy").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

// The form a separator takes in the script's raw text, which variables() does not decode.
// Unescaped, '&' would end the SET command and '%' could start a variable reference, so '&' is
// written "^&" and '%' is written "%%".
std::string escaped(char c) {
    if (std::string_view("&|<>^").find(c) != std::string_view::npos) return std::string{'^', c};
    if (c == '%') return "%%";
    return std::string{c};
}

TEST(HostileInput, EveryByteAsSeparator) {
    // Counting starts at 1 because a program argument cannot contain a NUL byte.
    for (int value = 1; value <= 0xFF; ++value) {
        const auto c = static_cast<unsigned char>(value);
        if (isOptionLetter(c)) continue;
        SCOPED_TRACE(value);
        const TempDir dir;
        const auto result = kronvarIn(dir, {"-Q", std::string{'-', static_cast<char>(c)}});
        // `c` is unsigned, so bytes from 0x80 up are not negative here and count as separators,
        // not as control characters.
        if (c < 0x20 || c == 0x7F) {
            EXPECT_EQ(result.status, 99);
            EXPECT_EQ(result.output, banner + "ERROR: INVALID SEPARATOR CHARACTER\n\n");
            EXPECT_EQ(dir.listing(), "");
            continue;
        }
        ASSERT_EQ(result.status, 0);
        const std::string script = readFile(dir.file("KRONENV.CMD"));
        auto values = variables(script);
        const auto twoDigits = [](const std::string& n) { return n.size() == 1 ? "0" + n : n; };
        // The expected date is built from the script's own variables, so no clock is read and
        // midnight cannot upset the test. KVMONTH and KVDAY have no leading zero but KVDATE has:
        // 1, 5 and 2027 with '&' give "01^&05^&27".
        const std::string expected = twoDigits(values["KVMONTH"]) + escaped(static_cast<char>(c)) +
                                     twoDigits(values["KVDAY"]) + escaped(static_cast<char>(c)) +
                                     values["KVYEAR"].substr(2);
        EXPECT_EQ(values["KVDATE"], expected);
        EXPECT_EQ(dir.listing(), "KRONENV.CMD\n");
    }
}

TEST(HostileInput, EveryByteAsAOneCharacterArgument) {
    for (int value = 1; value <= 0xFF; ++value) {
        const std::string arg(1, static_cast<char>(value));
        SCOPED_TRACE(value);
        const TempDir dir;
        const auto result = kronvarIn(dir, {"-Q", arg});
        if (arg == "-" || arg == "/") {  // ignored, so the default name is used
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(dir.listing(), "KRONENV.CMD\n");
        } else if (arg == ".") {  // the directory itself
            EXPECT_EQ(result.status, 99);
            EXPECT_EQ(result.output, banner + createError + "<.>\n\n");
            EXPECT_EQ(dir.listing(), "");
        } else {
            // Any other byte, control characters and those above 0x7F included, is a valid
            // one-character file name and must reach the file system unchanged.
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(dir.listing(), arg + "\n");
        }
    }
}

TEST(HostileInput, LongAndManyArguments) {
    const TempDir dir;
    // Far beyond what Linux accepts as a path, yet below its limit of 131072 bytes for one
    // argument with 4 KiB pages; a longer one would keep the program from starting at all.
    const std::string longPath(100000, 'p');
    auto result = kronvarIn(dir, {"-Q", longPath});
    EXPECT_EQ(result.status, 99);
    EXPECT_EQ(result.output, banner + createError + "<" + longPath + ">\n\n");

    // Repeating -A must add nothing: the script still has each variable once.
    std::vector<std::string> many(5000, "-A");
    many.push_back("many.cmd");
    many.push_back("-Q");
    result = kronvarIn(dir, many);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(variables(readFile(dir.file("many.cmd"))).size(), 15u) << "all but KVAMPM";

    // Help comes after a thousand options and a file name, and still prevents late.cmd, as the
    // listing at the end of this test confirms.
    std::vector<std::string> helpLast(1000, "-TS");
    helpLast.push_back("late.cmd");
    helpLast.push_back("/?");
    result = kronvarIn(dir, helpLast);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, fixture("usage.txt"));

    std::vector<std::string> longOptions{"-F" + std::string(100000, '7'), "-T" + std::string(100000, 's'),
                                         "-" + std::string(100000, '.'), "-Q", "opts.cmd"};
    result = kronvarIn(dir, longOptions);
    EXPECT_EQ(result.status, 0);
    // One directory serves all four runs, so this also shows that the overlong path and the help
    // run left nothing behind.
    EXPECT_EQ(dir.listing(), "many.cmd\nopts.cmd\n");
}

}  // namespace
}  // namespace kronvar

namespace kronvar {
namespace {

// The variable names of `text` when it is one whole script: "@ECHO OFF",
// then SET lines of capitals, digits and date characters, each ended by
// CR LF, and nothing after the last. Empty when it is not.
std::vector<std::string> namesOfWholeScript(const std::string& text) {
    // Empty text fails the first check. A file that was extended but not yet filled reads as NUL
    // bytes, which the second check catches.
    if (text.rfind("@ECHO OFF\r\n", 0) != 0 || text.find('\0') != std::string::npos) return {};
    std::vector<std::string> names;
    for (std::size_t at = 11; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        if (end == std::string::npos) return {};
        const std::string line = text.substr(at, end - at);
        const std::size_t equals = line.find('=');
        // A value must not be empty, so a line cut just after its '=' is refused too.
        if (line.rfind("SET KV", 0) != 0 || equals == std::string::npos || equals + 1 == line.size())
            return {};
        // The line ends at the first CR LF, so what this finds is a CR or LF standing alone.
        if (line.find_first_of("\r\n", 0) != std::string::npos) return {};
        names.push_back(line.substr(4, equals - 4));
        at = end + 2;
    }
    return names;
}

TEST(Replacement, ConcurrentRunsAndAReaderOnlyEverSeeWholeScripts) {
    // Two option sets whose scripts differ in length, so that a torn or
    // mixed file shows in its lines.
    const std::vector<std::string> shortRun{"-Q"}, longRun{"-Q", "-A", "-F9"};
    const std::vector<std::string> shortNames{"KVDATE", "KVDAY", "KVMONTH", "KVYEAR"};
    const std::vector<std::string> longNames{"KVDATE",  "KVMONTHL", "KVMONTHS", "KVDAYL",   "KVDAYS",
                                             "KVDOW",   "KVDOY",    "KVFFDOY",  "KVFDOY",   "KVDAY",
                                             "KVMONTH", "KVYEAR",   "KVHOUR",   "KVMINUTE", "KVSECONDS"};
    // The names must equal one of the two lists in order, so well-formed lines mixed from both
    // scripts count as torn as well.
    const auto whole = [&](const std::string& text) {
        const auto names = namesOfWholeScript(text);
        return names == shortNames || names == longNames;
    };
    constexpr int writers = 32, rounds = 50;

    const TempDir dir;
    const std::string path = dir.file("KRONENV.CMD");
    std::atomic<bool> writing{true};
    std::atomic<long> reads{0}, torn{0};
    std::string firstTorn;
    // Reads without pause to meet as many replacements as possible. Until join() the test must use
    // EXPECT_ and not ASSERT_: returning early would destroy a joinable thread, which calls
    // std::terminate.
    std::thread reader([&] {
        while (writing) {
            std::ifstream in(path, std::ios::binary);
            // Before the first script appears there is no file to open; that is neither a read nor
            // a torn one.
            if (!in) continue;
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            ++reads;
            // `firstTorn` needs no lock: this thread alone writes it, and the test reads it after
            // join().
            if (!whole(text) && torn++ == 0) firstTorn = text;
        }
    });

    const int devNull = open("/dev/null", O_WRONLY);
    int failedRuns = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<pid_t> children;
        // All 32 programs of a round are started before any is waited for, half with each option
        // set, so that their writes overlap.
        for (int i = 0; i < writers; ++i) {
            std::vector<std::string> args = i % 2 ? longRun : shortRun;
            args.push_back("KRONENV.CMD");  // relative: a path must not begin with "/"
            children.push_back(
                kronvar::testing::startProgram(KRONVAR_PROGRAM, args, dir.path().string(), devNull));
        }
        for (const pid_t child : children) {
            if (child < 0 || kronvar::testing::waitForExit(child) != 0) ++failedRuns;
        }
        // Either script may have come last, so both are accepted, but the file must be complete
        // and alone in the directory.
        EXPECT_TRUE(whole(readFile(path))) << "after round " << round << ":\n" << readFile(path);
        EXPECT_EQ(dir.listing(), "KRONENV.CMD\n") << "no temporary file is left";
    }
    close(devNull);
    writing = false;
    reader.join();
    EXPECT_EQ(failedRuns, 0);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads; the first:\n" << firstTorn;
    // The number of reads shows how much evidence stands behind a torn count of 0.
    std::printf("%d runs, %d at a time; the reader saw %ld whole scripts\n", writers * rounds, writers,
                reads.load());
}

TEST(Replacement, PermissionBitsAndSymbolicLinksAreKept) {
    const TempDir dir;
    const auto modeOf = [](const std::string& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        // The mask drops the file type. If stat fails, the zeroed structure gives mode 0, which
        // matches none of the expected modes.
        return st.st_mode & 07777;
    };
    const std::string script = "@ECHO OFF\r\n";

    kronvar::testing::writeFile(dir.file("private.cmd"), "old");
    // Set explicitly because the umask limits the mode at creation. Under a umask of 022 a newly
    // made file would get 0644, so 0640 shows that the old mode was carried over.
    chmod(dir.file("private.cmd").c_str(), 0640);
    ASSERT_EQ(kronvarIn(dir, {"-Q", "private.cmd"}).status, 0);
    EXPECT_EQ(modeOf(dir.file("private.cmd")), 0640u);
    EXPECT_EQ(readFile(dir.file("private.cmd")).rfind(script, 0), 0u);

    // The umask can be read only by setting it, so it is put back at once. The program inherits
    // it: 022 leaves 0644 of 0666.
    const mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(kronvarIn(dir, {"-Q", "new.cmd"}).status, 0);
    EXPECT_EQ(modeOf(dir.file("new.cmd")), 0666u & ~mask) << "a new file gets what the umask leaves";

    std::filesystem::create_directory(dir.path() / "real");
    kronvar::testing::writeFile(dir.file("real/target.cmd"), "old");
    std::filesystem::create_symlink("real/target.cmd", dir.path() / "link.cmd");
    // This link's target does not exist yet, so the program has to create real/later.cmd through
    // the link.
    std::filesystem::create_symlink("real/later.cmd", dir.path() / "dangling.cmd");
    ASSERT_EQ(kronvarIn(dir, {"-Q", "link.cmd"}).status, 0);
    ASSERT_EQ(kronvarIn(dir, {"-Q", "dangling.cmd"}).status, 0);
    // Renaming a new file over the link itself would leave a regular file here and the target
    // unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "link.cmd"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "dangling.cmd"));
    EXPECT_EQ(readFile(dir.file("real/target.cmd")).rfind(script, 0), 0u);
    EXPECT_EQ(readFile(dir.file("real/later.cmd")).rfind(script, 0), 0u);
    // Temporary files made beside the link's target would show up here, not in the outer
    // directory's listing.
    EXPECT_EQ(kronvar::testing::TempDir::listingOf(dir.path() / "real"), "later.cmd\ntarget.cmd\n");

    EXPECT_EQ(kronvarIn(dir, {"-Q", dir.fromHere("/dev/null")}).status, 0) << "a device is written directly";
    EXPECT_EQ(dir.listing(), "dangling.cmd\nlink.cmd\nnew.cmd\nprivate.cmd\nreal\n");
}

TEST(Replacement, AConsoleThatCannotBeWrittenDoesNotStopTheScript) {
    for (const bool closedPipe : {true, false}) {
        SCOPED_TRACE(closedPipe ? "a pipe nobody reads" : "a full device");
        const TempDir dir;
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        // With the read end closed before the program starts, its first write to the pipe raises
        // SIGPIPE, which ends a process that does not handle or ignore it.
        close(pipeFds[0]);  // nobody reads the console
        const int console = closedPipe ? pipeFds[1] : open("/dev/full", O_WRONLY);
        // Without -Q the program has a report to print, so it does meet the broken console before
        // the script is checked.
        const pid_t child =
            kronvar::testing::startProgram(KRONVAR_PROGRAM, {"-A", "x.cmd"}, dir.path().string(), console);
        close(pipeFds[1]);
        if (!closedPipe) close(console);
        ASSERT_GE(child, 0);
        EXPECT_EQ(kronvar::testing::waitForExit(child), 0)
            << "the run ended with a status other than 0, or by a signal";
        EXPECT_EQ(namesOfWholeScript(readFile(dir.file("x.cmd"))).size(), 15u);
    }
}

}  // namespace
}  // namespace kronvar
