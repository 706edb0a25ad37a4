// SPDX-License-Identifier: MIT
// Dates as text: the input as the text to read, and its first bytes as a
// day number to write and a reform of one's own. Whatever fromString
// accepts, in Date's own calendar, in Britain's and in that reform's, is
// the text toString or format writes of the day read; toChars fits exactly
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

// Whether `text` is one of the forms the calendar writes `date` in: its
// toString(), or its day (with or without a leading zero), month and year
// as format's %L writes them, that is, as the registers wrote them.
bool writtenSo(const kronvar::Date& date, const kronvar::Reform& reform, std::string_view text) {
    if (reform.toString(date) == text) return true;
    const std::string words = kronvar::format(date, reform, " %B %L");
    return std::to_string(reform.fields(date).day) + words == text ||
           kronvar::format(date, reform, "%d") + words == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using kronvar::Date;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<Date> read = Date::fromString(text)) {
        if (!Date::fromYearMonthDay(read->year, read->month, read->day))
            fail("read a day that does not exist", text);
        if (!writtenSo(*read, kronvar::Reform::pope(), text))
            fail("read back as other text", read->toString());
    }
    // Britain's legal year from 25 March, and one from 1 March of one's own
    // up to a legal year the fuzzer picks, after a reform it picks.
    const kronvar::Reform britain = kronvar::Reform::britain();
    if (const std::optional<Date> read = britain.fromString(text)) {
        if (!writtenSo(*read, britain, text)) fail("read back as other text in Britain's calendar", text);
    }
    if (size >= 8) {
        std::int32_t lastLegalYear = 0;
        std::memcpy(&lastLegalYear, data + 4, sizeof lastLegalYear);
        const std::optional<kronvar::Reform> own =
            kronvar::Reform::at(1582 + (data[0] & 0x7F), 1 + data[1] % 12, 1 + data[2] % 28);
        if (own) {
            const kronvar::Reform marchYears = *own->withYearStart(3, 1, lastLegalYear);
            if (const std::optional<Date> read = marchYears.fromString(text)) {
                if (!writtenSo(*read, marchYears, text))
                    fail("read back as other text in a reform of one's own", text);
            }
            const Date day(static_cast<std::int32_t>(data[3]) * 4999 + 500000);
            const std::string written =
                std::to_string(marchYears.fields(day).day) + kronvar::format(day, marchYears, " %B %L");
            if (marchYears.fromString(written) != day) fail("a reform's own text not read back", written);
        }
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
