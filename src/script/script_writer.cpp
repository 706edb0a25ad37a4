// SPDX-License-Identifier: MIT
#include "script/script_writer.h"

#include <array>

#include "script/calendar_lines.h"
#include "script/date_format.h"

namespace kronvar {

bool ScriptWriter::open(const std::string& path) { return file_.open(path); }

void ScriptWriter::writeScript(const Settings& s, const Date& day, const std::tm& now) {
    writeLine("@ECHO OFF");
    writeSetLine("KVDATE", formatDate(s.dateFormat, s.separator, day));
    if (s.monthNames && s.longNames) writeSetLine("KVMONTHL", monthName(day, true));
    if (s.monthNames && s.shortNames) writeSetLine("KVMONTHS", monthName(day, false));
    if (s.dayNames && s.longNames) writeSetLine("KVDAYL", weekdayName(day, true));
    if (s.dayNames && s.shortNames) writeSetLine("KVDAYS", weekdayName(day, false));
    writeCalendarLines(*this, s, day);
    if (s.timeOfDay) {
        writeTimeLine("KVHOUR", s.twelveHour ? "%I" : "%H", now);
        writeTimeLine("KVMINUTE", "%M", now);
        if (s.seconds) writeTimeLine("KVSECONDS", "%S", now);
        if (s.twelveHour) writeTimeLine("KVAMPM", "%p", now);
    }
}

void ScriptWriter::writeSetLine(std::string_view name, std::string_view value) {
    script_ += "SET ";
    script_ += name;
    script_ += '=';
    for (const char c : value) {
        if (c == '%') {
            script_ += '%';
        } else if (std::string_view("&|<>^").find(c) != std::string_view::npos) {
            script_ += '^';
        }
        script_ += c;
    }
    script_ += "\r\n";
}

bool ScriptWriter::close() { return file_.commit(script_); }

void ScriptWriter::writeLine(std::string_view text) {
    script_ += text;
    script_ += "\r\n";
}

void ScriptWriter::writeTimeLine(std::string_view name, const char* format, const std::tm& now) {
    // The program never calls setlocale, so strftime formats in the "C"
    // locale: English names and AM/PM whatever the user's LANG says.
    std::array<char, 128> value{};
    const std::size_t length = std::strftime(value.data(), 70, format, &now);
    writeSetLine(name, std::string_view(value.data(), length));
}

}  // namespace kronvar
