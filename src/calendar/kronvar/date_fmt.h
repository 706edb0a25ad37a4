// SPDX-License-Identifier: MIT
// Dates in fmt's format strings, for programs that use the fmt library
// (version 9 or later); optional: kronvar/date.h needs nothing of it, and
// a program that includes this header links fmt itself.
//
//   fmt::format("{:%A %e %B %Y}", Date(9, 14, 1752));  // "Thursday 14 September 1752"
//   fmt::format("{}", Date(1, 1, 10000));             // "+10000-01-01": toString()
//   fmt::format("{:%G-W%V-%u}", Date(12, 29, 2025));  // "2026-W01-1"
//
// The spec after the ':' is kronvar::format()'s, with the same conversions
// and the same text, in Date's own calendar; an empty one writes
// toString(). A spec format() would refuse is refused as fmt refuses one:
// a compile error in a format string fmt checks when it is compiled, and
// fmt::format_error for one given at run time (fmt::runtime). A '}' ends
// the spec, so it cannot hold one.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "kronvar/date.h"
#include "kronvar/detail/text.h"

template <>
struct fmt::formatter<kronvar::Date> {
    template <typename ParseContext>
    constexpr auto parse(ParseContext& ctx) -> decltype(ctx.begin()) {
        auto it = ctx.begin();
        const auto end = ctx.end();
        std::size_t length = 0;
        for (; it != end && *it != '}'; ++it) ++length;
        if (length != 0) spec_ = std::string_view(&*ctx.begin(), length);
        if (!kronvar::detail::isDateFormat(spec_))
            throw fmt::format_error(
                "a kronvar::Date spec holds a conversion kronvar::format() does not know");
        return it;
    }

    template <typename FormatContext>
    auto format(const kronvar::Date& date, FormatContext& ctx) const -> decltype(ctx.out()) {
        const std::string text = kronvar::format(date, spec_);
        return std::copy(text.begin(), text.end(), ctx.out());
    }

private:
    std::string_view spec_ = "%F";
};
