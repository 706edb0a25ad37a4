// SPDX-License-Identifier: MIT
// Dates as YYYY-MM-DD text, both ways, and hashed.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <unordered_set>

#include "kronvar/date.h"

namespace kronvar {
namespace {

// Checks the text form of Date in both directions, together with stream input, stream output and
// hashing. Writing goes through the day number, so fields that name no real day come out as the
// day they count to, while reading accepts only one exact spelling of a day that existed. Years 1
// to 9999 take four digits without a sign, and later years take a plus sign and at least five
// digits.
TEST(DateText, PinnedToDayNumbers) {
    struct Row {
        const char* text;
        std::int32_t dayNumber;
    };
    const Row rows[] = {{"0001-01-01", 1},      {"1582-10-04", 577737}, {"1582-10-15", 577738},
                        {"1966-10-26", 718002}, {"2000-02-29", 730181}, {"1500-02-29", 547569},
                        {"9999-12-31", 3652061}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(Date(r.dayNumber).toString(), r.text);
        const auto read = Date::fromString(r.text);
        // An assertion that ends the test, because the next line dereferences the optional.
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->getDayNumber(), r.dayNumber);
    }
}

TEST(DateText, EveryDayOfYearsOneTo9999ReadsBack) {
    int mismatches = 0;
    // The loop relies on ++ keeping the year field up to date: it stops when the step from 31
    // December 9999 sets the year to 10000.
    for (Date d(1, 1, 1); d.year <= 9999; ++d) {
        const std::string text = d.toString();
        const auto read = Date::fromString(text);
        // The test for an empty result comes first, so read is dereferenced only when it holds a
        // date. Every mismatch is counted, but only the first five are printed.
        if ((!read || read->getDayNumber() != d.getDayNumber() || text.size() != 10) && ++mismatches <= 5) {
            ADD_FAILURE() << d.getDayNumber() << " gives " << text;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(DateText, TheTextIsThatOfTheDayTheDateStandsFor) {
    EXPECT_EQ(Date(2, 31, 2001).toString(), "2001-03-03");
    EXPECT_EQ(Date(10, 10, 1582).toString(), "1582-09-30") << "a dropped day: its count less the ten";
    EXPECT_EQ(Date(1, 1, 10000).toString(), "+10000-01-01");
    EXPECT_EQ(Date(12, 31, 5879610).toString(), "+5879610-12-31");
    // Day 0 is the day before 1 January of year 1, so it falls in year 0, which is written with a
    // sign and five digits.
    EXPECT_EQ(Date(0).toString(), "+00000-12-31");
    const std::string lowest = Date(std::numeric_limits<std::int32_t>::min()).toString();
    EXPECT_EQ(lowest.front(), '-');
    EXPECT_LE(lowest.size(), Date::maxTextLength);
    // The proleptic views and a reform's fields are text too, of any year.
    EXPECT_EQ(Date(std::numeric_limits<std::int32_t>::min()).julian().toString(), "-5879489-03-16");
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ((YearMonthDay{std::numeric_limits<std::int32_t>::min(), 1, 1}.toString()), "-2147483648-01-01");
    EXPECT_EQ((YearMonthDay{std::numeric_limits<std::int32_t>::max(), 12, 31}.toString()),
              "+2147483647-12-31");

    char buffer[Date::maxTextLength];
    const Date d(10, 26, 1966);
    // toChars reports a range that is too small with a null pointer, and otherwise returns the
    // position after the last character. Ten characters fit a range of exactly ten, so no room for
    // a terminator is needed.
    EXPECT_EQ(d.toChars(buffer, buffer + 9), nullptr) << "one short";
    EXPECT_EQ(d.toChars(buffer, buffer + 10), buffer + 10);
    EXPECT_EQ(Date(1, 1, 10000).toChars(buffer, buffer + 11), nullptr);
    EXPECT_EQ(Date(1, 1, 10000).toChars(buffer, buffer + 12), buffer + 12);
}

TEST(DateText, OnlyExactlyYYYYMMDDOfADayThatExistsIsRead) {
    for (const char* text :
         {"1582-10-05",  "1582-10-14",  "0000-01-01", "1500-02-30",  "1900-02-29",  "2001-02-29",
          "2001-13-01",  "2001-00-10",  "2001-04-31", "+2026-01-01", "-2026-01-01", " 2026-01-01",
          "2026-01-01 ", "2026-1-01",   "2026/01/01", "20260101",    "2026-01-0a",  "",
          "10000-01-01", "2026-01-01\n"}) {
        EXPECT_FALSE(Date::fromString(text).has_value()) << '"' << text << '"';
    }
    // Each rule of the form, by an input that breaks only it: the dashes,
    // both bounds of the digit test, the blanks, one form per year, and the
    // last day number.
    for (const char* text : {"2001x02-03",     "2001002-03",
                             "2001-02x03",     "2001-1/-03",
                             "2001-02-1/",     "a001-02-03",
                             "2026-01-0:",     " 2001-02-03",
                             "2001-02-03 ",    "+2001-01-01",
                             "-00000-01-01",   "-004712-01-01",
                             "+5879611-07-10", "+010000-01-01",
                             "+05000-01-01",   "+12345678-01-01",
                             "+1000-01-01",    "2001-2-3",
                             "2001-02-29",     "1582-10-10",
                             "+10000-02-30",   "+"}) {
        // In ASCII '/' comes just before '0' and ':' just after '9', so these inputs catch a digit
        // test that is off by one at either end. +05000 and +010000 are refused because each year
        // has a single spelling, and +5879611-07-10 is one day past the largest day number.
        EXPECT_FALSE(Date::fromString(text).has_value()) << '"' << text << '"';
    }
    // What toString writes from 10000 on reads back, to the last day number.
    for (const std::int32_t n : {3652062, 3652425, 123456789, std::numeric_limits<std::int32_t>::max() - 1,
                                 std::numeric_limits<std::int32_t>::max()}) {
        const std::string text = Date(n).toString();
        const auto read = Date::fromString(text);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(read->getDayNumber(), n) << text;
    }
    EXPECT_EQ(Date(std::numeric_limits<std::int32_t>::max()).toString(), "+5879611-07-09");
    // Reading an empty optional is not a constant expression, so this line also fails to compile
    // if the text is refused.
    static_assert(Date::fromString("+10000-01-01")->getDayNumber() == 3652062);
    EXPECT_TRUE(Date::fromString("1500-02-29").has_value()) << "1500 is a Julian leap year";
    EXPECT_TRUE(Date::fromString("1582-10-04").has_value());
    static_assert(Date::fromString("1966-10-26")->getDayNumber() == 718002);
}

TEST(DateText, Streams) {
    std::ostringstream out;
    out << Date(10, 26, 1966) << ' ' << Date(2, 31, 2001);
    EXPECT_EQ(out.str(), "1966-10-26 2001-03-03");

    std::istringstream in("  2026-12-23 1582-10-10 2026-12-24");
    Date d;
    ASSERT_TRUE(in >> d);
    EXPECT_EQ(d, Date(12, 23, 2026));
    // The refused date leaves the stream in a failed state, so the third date in the text is not
    // reached.
    EXPECT_FALSE(in >> d) << "a dropped day";
    EXPECT_EQ(d, Date(12, 23, 2026)) << "left as it was";
    // A fresh stream is used because the earlier one has already failed and would refuse any
    // further read.
    std::istringstream empty("");
    EXPECT_FALSE(empty >> d);
    EXPECT_EQ(d, Date(12, 23, 2026));
}

TEST(DateText, EqualDatesHashEqually) {
    const std::hash<Date> hash;
    // Equality goes by the day and not by the stored fields, so the hash must do the same. If it
    // mixed in month and day, equal dates could land in different buckets and the set below could
    // hold three entries instead of two.
    EXPECT_EQ(hash(Date(2, 31, 2001)), hash(Date(3, 3, 2001)));
    const std::unordered_set<Date> seen{Date(2, 31, 2001), Date(3, 3, 2001), Date(3, 4, 2001)};
    EXPECT_EQ(seen.size(), 2u);
    // 31 days of January, 28 of February and 3 of March make 62.
    EXPECT_TRUE(seen.contains(Date(62, 2001))) << "3 March 2001 as a day of the year";
}

}  // namespace
}  // namespace kronvar
