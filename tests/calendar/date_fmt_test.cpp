// SPDX-License-Identifier: MIT
// Dates in fmt's format strings: the text of kronvar::format() for the same
// spec, checked when compiled and refused at run time as fmt refuses.
#include "kronvar/date_fmt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "kronvar/date.h"

namespace kronvar {
namespace {

TEST(DateFmt, WritesWhatFormatWrites) {
    EXPECT_EQ(fmt::format("{:%A %e %B %Y}", Date(9, 14, 1752)), "Thursday 14 September 1752");
    EXPECT_EQ(fmt::format("{:%d %B %Y}", Date(10, 26, 1966)), "26 October 1966");
    EXPECT_EQ(fmt::format("{} and {:%G-W%V-%u}", Date(1, 1, 10000), Date(12, 29, 2025)),
              "+10000-01-01 and 2026-W01-1");
    EXPECT_EQ(fmt::format("[{:%%%n%t}]", Date()), "[%\n\t]");
    // Every conversion on days of every era, the year 0 and below too.
    const std::string spec =
        "%Y|%C|%y|%m|%d|%e|%j|%F|%D|%x|%B|%b|%h|%A|%a|%u|%w|%G|%g|%V|%U|%W|%n|%t|%%|%L|"
        "%EC|%Ex|%Ey|%EY|%Od|%Oe|%Om|%Ou|%OU|%OV|%Ow|%OW|%Oy|";
    const std::string pattern = "{:" + spec + "}";
    std::mt19937 random(37);
    std::uniform_int_distribution<std::int32_t> days(-2000000, 4000000);
    for (int i = 0; i < 2000; ++i) {
        const Date date(days(random));
        ASSERT_EQ(fmt::format(fmt::runtime(pattern), date), format(date, spec)) << date;
    }
}

TEST(DateFmt, ASpecFormatRefusesIsAFormatError) {
    for (const char* pattern : {"{:%c}", "{:%H}", "{:%}", "{:%Ed}", "{:%Y%}", "{:%-d}"}) {
        EXPECT_THROW((void)fmt::format(fmt::runtime(pattern), Date()), fmt::format_error) << pattern;
    }
}

}  // namespace
}  // namespace kronvar
