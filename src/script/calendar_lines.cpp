// SPDX-License-Identifier: MIT
#include "script/calendar_lines.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "kronvar/date.h"
#include "script/script_writer.h"

namespace kronvar {
namespace {

// A number as plain decimal text: no leading zeros, a sign only when negative.
class Decimal {
public:
    explicit Decimal(std::int32_t value) noexcept
        : length_(static_cast<std::size_t>(
              std::to_chars(text_.data(), text_.data() + text_.size(), value).ptr - text_.data())) {}
    std::string_view view() const noexcept { return {text_.data(), length_}; }

private:
    std::array<char, 12> text_{};  // "-2147483648" is the longest
    std::size_t length_;
};

}  // namespace

void writeCalendarLines(ScriptWriter& writer, const Settings& s, const Date& date) {
    if (s.weekdayNumber) writer.writeSetLine("KVDOW", Decimal(date.dayOfWeek()).view());
    const Decimal dayOfYear(date.dayOfYear());
    if (s.dayOfYearNumber) writer.writeSetLine("KVDOY", dayOfYear.view());
    if (s.fidoDayOfYear) {
        // Padded to three digits; the short form drops the first of them.
        std::array<char, 16> fido{'0', '0'};
        const std::string_view digits = dayOfYear.view();
        const std::size_t pad = digits.size() < 3 ? 3 - digits.size() : 0;
        digits.copy(fido.data() + pad, digits.size());
        const std::string_view full(fido.data(), pad + digits.size());
        writer.writeSetLine("KVFFDOY", full);
        writer.writeSetLine("KVFDOY", full.substr(1));
    }
    writer.writeSetLine("KVDAY", Decimal(date.day).view());
    writer.writeSetLine("KVMONTH", Decimal(date.month).view());
    writer.writeSetLine("KVYEAR", Decimal(date.year).view());
}

}  // namespace kronvar
