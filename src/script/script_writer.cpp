// SPDX-License-Identifier: MIT
#include "script/script_writer.h"

#include "script/script_variables.h"

namespace kronvar {

bool ScriptWriter::open(const std::string& path) { return file_.open(path); }

void ScriptWriter::writeScript(const Settings& s, const Date& day, const ClockReading& now) {
    writeLine("@ECHO OFF");
    // The returned vector lives until the loop ends, and writeSetLine copies both views into
    // script_, so nothing dangles afterwards.
    for (const Variable& v : scriptVariables(s, day, now)) writeSetLine(v.name, v.value);
}

void ScriptWriter::writeSetLine(std::string_view name, std::string_view value) {
    script_ += "SET ";
    script_ += name;
    script_ += '=';
    for (const char c : value) {
        // In a batch file a percent sign is escaped by doubling it, not by a caret, hence the
        // separate branch; the value 5%&1 is written as 5%%^&1.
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

}  // namespace kronvar
