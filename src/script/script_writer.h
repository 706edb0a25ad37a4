// The command script: "@ECHO OFF" and one SET line per variable, each line
// ended by CR LF whatever the platform's text files use.
#pragma once

#include <ctime>
#include <fstream>
#include <string>
#include <string_view>

#include "front/settings.h"

namespace kronvar {

class ScriptWriter {
public:
    // Creates `path`, or opens it to be overwritten if it exists; false when
    // it cannot.
    bool open(const std::string& path);

    // Writes every line the settings ask for, in their fixed order, with the
    // values of the one instant `now`.
    void writeScript(const Settings& settings, const std::tm& now);

    // Writes "SET name=value". The value is escaped for the command
    // processor (^& ^| ^< ^> ^^ and %%), so that the variable holds exactly
    // `value`; names are never escaped.
    void writeSetLine(std::string_view name, std::string_view value);

    // Cuts an existing file to the length of the new script and closes it.
    // False when any line, the cut or the close failed, so a script that is
    // not whole on disk is never reported as written.
    bool close();

private:
    void writeLine(std::string_view text);
    void writeTimeLine(std::string_view name, const char* format, const std::tm& now);

    std::fstream file_;
    std::string pathToCut_;  // an existing regular file, overwritten in place
};

}  // namespace kronvar
