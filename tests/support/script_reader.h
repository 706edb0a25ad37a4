// SPDX-License-Identifier: MIT
// A command script read back the way the command processor will meet it,
// for the tests and the fuzz targets alike (no test framework here).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kronvar::testing {

struct ScriptLine {
    std::string name;   // "KVDATE"
    std::string value;  // as it stands in the file, still escaped
};

struct ReadScript {
    std::vector<ScriptLine> lines;  // the SET lines, in file order
    std::string fault;              // what makes the text no whole script; empty when it is one

    bool whole() const { return fault.empty(); }
    std::vector<std::string> names() const {
        std::vector<std::string> all;
        for (const ScriptLine& line : lines) all.push_back(line.name);
        return all;
    }
    std::map<std::string, std::string> values() const {
        std::map<std::string, std::string> all;
        for (const ScriptLine& line : lines) all[line.name] = line.value;
        return all;
    }
};

// A whole script is "@ECHO OFF", then lines "SET KV<capitals>=<value>" with
// a value that is not empty, every line ended by CR LF, nothing after the
// last and no NUL anywhere. A text that is not whole is read as far as it
// goes, and `fault` says where it stops.
inline ReadScript readScript(std::string_view text) {
    ReadScript script;
    constexpr std::string_view first = "@ECHO OFF\r\n";
    if (text.substr(0, first.size()) != first) {
        script.fault = "the first line is not @ECHO OFF";
        return script;
    }
    if (text.find('\0') != std::string_view::npos) {
        script.fault = "a NUL byte";
        return script;
    }
    for (std::size_t at = first.size(); at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        const std::string_view line = text.substr(at, end == std::string_view::npos ? end : end - at);
        if (end == std::string_view::npos) {
            script.fault = "an unterminated last line: " + std::string(line);
            return script;
        }
        std::size_t i = 6;
        while (i < line.size() && line[i] >= 'A' && line[i] <= 'Z') ++i;
        if (line.substr(0, 6) != "SET KV" || i == 6 || i + 1 >= line.size() || line[i] != '=' ||
            line.find_first_of("\r\n") != std::string_view::npos) {
            script.fault = "not a SET KV line with a value: " + std::string(line);
            return script;
        }
        script.lines.push_back({std::string(line.substr(4, i - 4)), std::string(line.substr(i + 1))});
        at = end + 2;
    }
    return script;
}

}  // namespace kronvar::testing
