// SPDX-License-Identifier: MIT
// The real program given every byte and very long or many arguments: it
// ends with 0 or 99, writes a whole script or none, and each separator
// stands escaped as itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program/program_test.h"
#include "support/rules.h"
#include "support/script_reader.h"

namespace kronvar {
namespace {

using kronvar::testing::banner;
using kronvar::testing::createError;
using kronvar::testing::fixture;
using kronvar::testing::kronvarIn;
using kronvar::testing::readFile;
using kronvar::testing::TempDir;
// Two tests walk through the byte values, one placing each byte after "-" and the other passing it
// as a whole argument. Each byte has its own scratch directory, so the listing shows what that one
// run created. The last test makes four runs with oversized command lines in a single directory,
// and its final listing answers for all of them.
TEST(HostileInput, EveryByteAsSeparator) {
    // Byte 0 is left out because it would end the argument. The counter is an int since an
    // unsigned char would wrap from 255 to 0 and the loop would never end.
    for (int value = 1; value <= 0xFF; ++value) {
        const auto c = static_cast<unsigned char>(value);
        // These bytes would be read as options, not as separators.
        if (kronvar::testing::isOptionLetter(c)) continue;
        SCOPED_TRACE(value);
        const TempDir dir;
        const auto result = kronvarIn(dir, {"-Q", std::string{'-', static_cast<char>(c)}});
        if (kronvar::testing::isControlCharacter(c)) {
            EXPECT_EQ(result.status, 99);
            EXPECT_EQ(result.output, banner + "ERROR: INVALID SEPARATOR CHARACTER\n\n");
            EXPECT_EQ(result.errors, "kronvar: invalid separator: a control character\n") << "and no warning";
            EXPECT_EQ(dir.listing(), "");
            continue;
        }
        ASSERT_EQ(result.status, 0);
        // A letter, a digit or a byte beyond ASCII is warned of, in one line.
        if (kronvar::testing::isWarnedSeparator(c)) {
            // rfind from position 0 can only match at the start, so this asks whether the text
            // begins with the warning.
            EXPECT_EQ(result.errors.rfind(kronvar::testing::warningStart, 0), 0u) << result.errors;
            // The first newline must be the last character, so there is exactly one line. Empty
            // text would pass here, as both sides would be npos; the check above catches that.
            EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << result.errors;
        } else {
            EXPECT_EQ(result.errors, "");
        }
        const std::string script = readFile(dir.file("KRONENV.CMD"));
        const auto read = kronvar::testing::readScript(script);
        ASSERT_TRUE(read.whole()) << read.fault;
        auto values = read.values();
        const std::string separator = kronvar::testing::cmdEscaped(std::string{static_cast<char>(c)});
        const auto twoDigits = [](const std::string& n) { return n.size() == 1 ? "0" + n : n; };
        // The date is rebuilt from the run's own variables, so no clock is read and midnight
        // cannot upset it. Month 3, day 7 and year 2031 with the separator "." give "03.07.31".
        const std::string expected = twoDigits(values["KVMONTH"]) + separator + twoDigits(values["KVDAY"]) +
                                     separator + values["KVYEAR"].substr(2);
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
        if (arg == "-" || arg == "/") {  // ignored, so the default name is used, and warned of
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(dir.listing(), "KRONENV.CMD\n");
            EXPECT_EQ(result.errors, std::string(kronvar::testing::warningStart) + "\"" + arg +
                                         "\" does nothing: an option letter or a separator must follow it\n");
        } else if (arg == ".") {  // the directory itself
            EXPECT_EQ(result.status, 99);
            EXPECT_EQ(result.output, banner + createError + "<.>\n\n");
            EXPECT_EQ(dir.listing(), "");
        } else {
            EXPECT_EQ(result.status, 0);
            // Any other byte is a file name just as it stands, even a newline or a byte beyond
            // ASCII.
            EXPECT_EQ(dir.listing(), arg + "\n");
            EXPECT_EQ(result.errors, "");
        }
    }
}

TEST(HostileInput, LongAndManyArguments) {
    const TempDir dir;
    // Longer than Linux allows for a path, yet below its limit of 128 KiB for one argument, so the
    // program does start and must report the failure itself, with the path uncut.
    const std::string longPath(100000, 'p');
    auto result = kronvarIn(dir, {"-Q", longPath});
    EXPECT_EQ(result.status, 99);
    EXPECT_EQ(result.output, banner + createError + "<" + longPath + ">\n\n");

    std::vector<std::string> many(5000, "-A");
    many.push_back("many.cmd");
    many.push_back("-Q");
    result = kronvarIn(dir, many);
    EXPECT_EQ(result.status, 0);
    // Repeating -A does not repeat its variables, which would make 75,000 lines.
    EXPECT_EQ(kronvar::testing::readScript(readFile(dir.file("many.cmd"))).lines.size(), 15u)
        << "all but KVAMPM";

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
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 3)
        << "a warning for each long option";
    // Neither the overlong path nor late.cmd, named before the help option, has left a file.
    EXPECT_EQ(dir.listing(), "many.cmd\nopts.cmd\n");
}

}  // namespace
}  // namespace kronvar
