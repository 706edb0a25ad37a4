// SPDX-License-Identifier: MIT
// Years as they were written where the legal year began on another day than
// 1 January: %L, and the text of a date read back, under Britain's legal
// year from 25 March and under one of one's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "kronvar/date.h"

namespace kronvar {
namespace {

// The date as a register wrote it: the day without a leading zero, the
// month's name and the year as %L writes it.
std::string asWritten(const Date& date, const Reform& reform) {
    return std::to_string(reform.fields(date).day) + format(date, reform, " %B %L");
}

// The text %L writes for a day of a reform's fields; the legal year of a
// January year before the start is written by hand here, as a register did.
std::string legalYear(const Reform& reform, const YearMonthDay& f) {
    const bool beforeStart = f.month < reform.yearStartMonth() ||
                             (f.month == reform.yearStartMonth() && f.day < reform.yearStartDay());
    if (!beforeStart || f.year > std::int64_t{reform.lastLegalYear()} + 1) return std::to_string(f.year);
    const std::string after = std::to_string(f.year);
    return std::to_string(f.year - 1) + '/' + after.substr(after.size() - 2);
}

TEST(LegalYear, EveryDayOf1600To1760InBritainAsWrittenAndReadBack) {
    const Reform britain = Reform::britain();
    int mismatches = 0;
    for (Date d = *britain.fromFields(1600, 1, 1); d < *britain.fromFields(1761, 1, 1); ++d) {
        const YearMonthDay f = britain.fields(d);
        const std::string year = format(d, britain, "%L");
        const std::string text = asWritten(d, britain);
        const std::optional<Date> read = britain.fromString(text);
        const std::optional<Date> padded = britain.fromString(format(d, britain, "%d %B %L"));
        const std::optional<Date> iso = britain.fromString(britain.toString(d));
        if ((year != legalYear(britain, f) || format(d, britain, "%Y") != std::to_string(f.year) ||
             read != d || padded != d || iso != d) &&
            ++mismatches <= 5) {
            ADD_FAILURE() << britain.toString(d) << ": %L " << year << ", read back from " << text << " as "
                          << (read ? britain.toString(*read) : "nothing");
        }
        // A day dated twice is never read with one year, nor any other
        // day with two.
        const std::string other =
            std::to_string(f.day) + format(d, britain, " %B ") +
            (britain.isDualDated(d) ? std::to_string(f.year)
                                    : std::to_string(f.year - 1) + '/' + year.substr(2));
        if (britain.fromString(other).has_value() && ++mismatches <= 5) ADD_FAILURE() << "read " << other;
    }
    EXPECT_EQ(mismatches, 0);

    struct Row {
        YearMonthDay fields;  // Britain's own
        const char* written;
    };
    const Row rows[] = {
        {{1715, 3, 24}, "24 March 1714/15"},    {{1715, 3, 25}, "25 March 1715"},
        {{1716, 2, 12}, "12 February 1715/16"}, {{1700, 1, 1}, "1 January 1699/00"},
        {{1700, 2, 29}, "29 February 1699/00"}, {{1751, 3, 24}, "24 March 1750/51"},
        {{1751, 3, 25}, "25 March 1751"},       {{1752, 1, 1}, "1 January 1752"},
        {{1752, 3, 24}, "24 March 1752"},       {{1752, 9, 2}, "2 September 1752"},
        {{1752, 9, 14}, "14 September 1752"},   {{1066, 10, 14}, "14 October 1066"},
        {{999, 2, 1}, "1 February 0998/99"},    {{0, 1, 1}, "1 January -0001/00"},
        {{-44, 3, 15}, "15 March -0045/56"},
    };
    for (const Row& r : rows) {
        const Date d = *britain.fromFields(r.fields.year, r.fields.month, r.fields.day);
        EXPECT_EQ(asWritten(d, britain), r.written);
        EXPECT_EQ(britain.fromString(r.written), d) << r.written;
    }
}

TEST(LegalYear, OnlyAYearOfTheDualPeriodIsWrittenTwiceAndThenOnlyTwice) {
    const Reform britain = Reform::britain();
    for (const char* text : {"12 February 1715/17",
                             "12 February 1715/15",
                             "12 February 1751/52",
                             "12 February 1716",
                             "12 April 1715/16",
                             "1 January 1752/53",
                             "24 March 1751",
                             "12 February 1715/6",
                             "12 February 1715/016",
                             "12 february 1715/16",
                             "12 Feb 1715/16",
                             "12  February 1715/16",
                             " 12 February 1715/16",
                             "12 February 1715/16 ",
                             "012 February 1715/16",
                             "0 March 1751",
                             "30 February 1715/16",
                             "5 September 1752",
                             "25 March 751",
                             "25 March 01751",
                             "25 March +1751",
                             "15 March -0000",
                             "25 March",
                             "March 1751",
                             "25 March 1751/",
                             "1 January -0000/01",
                             "25 March 1751-03-25",
                             "25 March 1234567890"}) {
        EXPECT_FALSE(britain.fromString(text).has_value()) << '"' << text << '"';
    }
    // Date's own calendar counts every year from 1 January: one year, always.
    EXPECT_EQ(Date::fromString("12 February 1716"), Date(2, 12, 1716));
    EXPECT_EQ(Date::fromString("01 January 2000"), Date(1, 1, 2000));
    EXPECT_EQ(Date::fromString("10 October 1582"), std::nullopt) << "a day the reform dropped";
    EXPECT_EQ(Date::fromString("12 February 1715/16"), std::nullopt);
    EXPECT_EQ(format(Date(2, 12, 1716), "%L"), "1716");
    EXPECT_FALSE(Reform::pope().isDualDated(Date(2, 12, 1716)));
    static_assert(Reform::britain().fromString("24 March 1750/51") == Date::fromJulian(1751, 3, 24));
}

TEST(LegalYear, AReformOfOnesOwnWithAStartOfItsOwn) {
    // A legal year from 1 March, up to the legal year 1796, under the Pope's
    // calendar: February 1797 was the last month written twice.
    const Reform marchYears = *Reform::pope().withYearStart(3, 1, 1796);
    EXPECT_EQ(marchYears.firstGregorianDay(), Reform::pope().firstGregorianDay());
    EXPECT_NE(marchYears, Reform::pope());
    EXPECT_EQ(marchYears, Reform::pope().withYearStart(3, 1, 1796));
    EXPECT_NE(marchYears, Reform::pope().withYearStart(3, 1, 1795));
    EXPECT_NE(marchYears, Reform::pope().withYearStart(3, 2, 1796));
    struct Row {
        YearMonthDay fields;
        const char* written;
    };
    const Row rows[] = {{{1797, 2, 28}, "28 February 1796/97"}, {{1797, 3, 1}, "1 March 1797"},
                        {{1798, 2, 28}, "28 February 1798"},    {{1600, 2, 29}, "29 February 1599/00"},
                        {{1582, 2, 28}, "28 February 1581/82"}, {{1582, 10, 15}, "15 October 1582"}};
    for (const Row& r : rows) {
        const Date d = *marchYears.fromFields(r.fields.year, r.fields.month, r.fields.day);
        EXPECT_EQ(asWritten(d, marchYears), r.written);
        EXPECT_EQ(marchYears.fromString(r.written), d) << r.written;
        EXPECT_EQ(format(d, marchYears, "%Y %j"), format(d, "%Y %j")) << "the days count as ever";
    }
    EXPECT_FALSE(marchYears.fromString("25 March 1714/15").has_value()) << "Britain's, not this one's";

    // A start that is not a day of every year is refused; one on 1 January
    // is no legal year of its own, whatever its last year.
    for (const auto& [month, day] : {std::pair{2, 29}, std::pair{0, 1}, std::pair{13, 1}, std::pair{4, 31},
                                     std::pair{1, 0}, std::pair{3, 32}}) {
        EXPECT_FALSE(Reform::pope().withYearStart(month, day, 1750).has_value()) << month << '/' << day;
    }
    EXPECT_EQ(Reform::britain().withYearStart(1, 1, 1750), Reform::at(1752, 9, 14));
    EXPECT_EQ(Reform::pope().withYearStart(1, 1, 2000), Reform::pope());
    EXPECT_EQ(Reform::britain().withYearStart(3, 25, 1750), Reform::britain());
    EXPECT_NE(Reform::britain(), Reform::at(1752, 9, 14)) << "equal days, other years";
    // The last legal year at the end of the ints dates every year twice.
    const Reform always = *Reform::pope().withYearStart(3, 25, std::numeric_limits<int>::max());
    EXPECT_EQ(format(Date(3, 24, 5879611), always, "%L"), "5879610/11");
}

}  // namespace
}  // namespace kronvar
