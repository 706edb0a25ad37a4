#include "script/script_writer.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "script/calendar_lines.h"
#include "script/date_format.h"

namespace kronvar {

bool ScriptWriter::open(const std::string& path) {
    // Binary mode: the CR LF below reaches the file unchanged on every
    // platform. An existing script is overwritten in place and cut to length
    // at close rather than truncated first: when the new script is as long
    // as the old, as it is from one run to the next, the file system has no
    // blocks to free and allocate again, which costs more than the whole
    // run. Anything but a regular file (a device, a pipe) is opened as usual.
    std::error_code notThere;
    if (std::filesystem::is_regular_file(path, notThere)) {
        file_.open(path, std::ios::in | std::ios::out | std::ios::binary);
        if (file_.is_open()) {
            pathToCut_ = path;
            return true;
        }
    }
    file_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    return file_.is_open();
}

void ScriptWriter::writeScript(const Settings& s, const std::tm& now) {
    writeLine("@ECHO OFF");
    writeTimeLine("KVDATE", buildDateFormat(s.dateFormat, s.separator).c_str(), now);
    if (s.monthNames && s.longNames) writeTimeLine("KVMONTHL", "%B", now);
    if (s.monthNames && s.shortNames) writeTimeLine("KVMONTHS", "%b", now);
    if (s.dayNames && s.longNames) writeTimeLine("KVDAYL", "%A", now);
    if (s.dayNames && s.shortNames) writeTimeLine("KVDAYS", "%a", now);
    writeCalendarLines(*this, s, now);
    if (s.timeOfDay) {
        writeTimeLine("KVHOUR", s.twelveHour ? "%I" : "%H", now);
        writeTimeLine("KVMINUTE", "%M", now);
        if (s.seconds) writeTimeLine("KVSECONDS", "%S", now);
        if (s.twelveHour) writeTimeLine("KVAMPM", "%p", now);
    }
}

void ScriptWriter::writeSetLine(std::string_view name, std::string_view value) {
    // Gathered in a buffer and handed to the stream a line at a time (a
    // value of any length passes in more than one piece). The stream is not
    // flushed per line: the whole script reaches the file in one write when
    // it is closed, and close() reports whether it did.
    std::array<char, 256> buffer;
    std::size_t used = 0;
    const auto put = [&](char c) {
        if (used == buffer.size()) {
            file_.write(buffer.data(), static_cast<std::streamsize>(used));
            used = 0;
        }
        buffer[used++] = c;
    };
    for (const char c : std::string_view("SET ")) put(c);
    for (const char c : name) put(c);
    put('=');
    for (const char c : value) {
        if (c == '%') {
            put('%');
        } else if (std::string_view("&|<>^").find(c) != std::string_view::npos) {
            put('^');
        }
        put(c);
    }
    put('\r');
    put('\n');
    file_.write(buffer.data(), static_cast<std::streamsize>(used));
}

bool ScriptWriter::close() {
    bool whole = true;
    if (!pathToCut_.empty()) {
        const std::streamoff length = file_.flush().tellp();
        std::error_code failed;
        if (file_.good() && length >= 0) {
            std::filesystem::resize_file(pathToCut_, static_cast<std::uintmax_t>(length), failed);
        }
        whole = file_.good() && length >= 0 && !failed;
    }
    file_.close();
    return whole && !file_.fail();
}

void ScriptWriter::writeLine(std::string_view text) { file_ << text << "\r\n"; }

void ScriptWriter::writeTimeLine(std::string_view name, const char* format, const std::tm& now) {
    // The program never calls setlocale, so strftime formats in the "C"
    // locale: English names and AM/PM whatever the user's LANG says.
    std::array<char, 128> value{};
    const std::size_t length = std::strftime(value.data(), 70, format, &now);
    writeSetLine(name, std::string_view(value.data(), length));
}

}  // namespace kronvar
