// SPDX-License-Identifier: MIT
// Dates as text: the input as the text to read, and its first four bytes as
// a day number to write. Whatever fromString accepts, toString writes back
// the same, in Date's own calendar and in Britain's; toChars fits exactly
// the buffers it says it fits, and what it writes for every day number
// reads back as the same day.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "kronvar/date.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail) {
    std::fprintf(stderr, "invariant broken: %s: %.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kronvar::Date;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<Date> read = Date::fromString(text)) {
        if (!Date::fromYearMonthDay(read->year, read->month, read->day))
            fail("read a day that does not exist", text);
        if (read->toString() != text) fail("read back as other text", read->toString());
    }
    const kronvar::Reform britain = kronvar::Reform::britain();
    if (const std::optional<Date> read = britain.fromString(text)) {
        if (britain.toString(*read) != text) fail("read back as other text in Britain's calendar", text);
    }

    if (size < 4) return 0;
    std::int32_t n = 0;
    std::memcpy(&n, data, sizeof n);
    const Date date(n);
    char buffer[Date::maxTextLength];
    char* const end = date.toChars(buffer, buffer + sizeof buffer);
    if (end == nullptr) fail("no room in maxTextLength", text);
    for (std::size_t length = 0; length <= sizeof buffer; ++length) {
        const bool fits = date.toChars(buffer, buffer + length) != nullptr;
        if (fits != (static_cast<std::ptrdiff_t>(length) >= end - buffer))
            fail("toChars and its room disagree", text);
    }
    const std::string written = date.toString();
    const std::optional<Date> back = Date::fromString(written);
    if (!back) fail("not read back", written);
    if (back && back->getDayNumber() != n) fail("read back as another day", written);
    return 0;
}
