// SPDX-License-Identifier: MIT
// The whole run in process: the input, split on NUL bytes, is the argument
// vector; the instant is fixed and the working directory a scratch one.
// Checks the exit status, the console lines, the form of the script and that
// the same input gives the same bytes again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "front/options.h"
#include "front/run.h"
#include "support/rules.h"
#include "support/script_reader.h"

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "invariant broken: %s\n%.*s\n", what, static_cast<int>(detail.size()),
                 detail.data());
    std::abort();
}

// Every run starts in the same empty directory, made once per process and
// removed when it ends. Only the runs stand in it: libFuzzer reads and
// writes its corpus between them, relative to the folder it started in.
class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kronvar-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a scratch directory");
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& scratch() {
    static const Scratch dir;
    return dir.path();
}

// Stands in the empty scratch directory while it lives.
class InScratch {
public:
    InScratch() : before_(std::filesystem::current_path()) {
        for (const auto& entry : std::filesystem::directory_iterator(scratch())) {
            std::filesystem::remove_all(entry.path());
        }
        std::filesystem::current_path(scratch());
    }
    ~InScratch() { std::filesystem::current_path(before_); }
    InScratch(const InScratch&) = delete;
    InScratch& operator=(const InScratch&) = delete;

private:
    std::filesystem::path before_;
};

// "@ECHO OFF" and then only "SET KV<NAME>=<value>" lines, each ended by
// CR LF, with every special character of the command processor escaped.
void checkScript(const std::string& text) {
    const kronvar::testing::ReadScript script = kronvar::testing::readScript(text);
    if (!script.whole()) fail(script.fault.c_str(), text);
    for (const kronvar::testing::ScriptLine& line : script.lines) {
        if (!kronvar::testing::isCmdEscaped(line.value)) fail("a value not escaped for cmd", line.value);
    }
}

struct Outcome {
    int status;
    std::string console;
    std::optional<std::string> script;
    std::string errors;
    bool operator==(const Outcome&) const = default;
};

Outcome runOnce(const std::vector<std::string>& args) {
    const InScratch here;
    std::vector<const char*> argv{"kronvar"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::tm now{};
    now.tm_year = 100;
    now.tm_mon = 1;
    now.tm_mday = 29;
    now.tm_hour = 13;
    now.tm_min = 5;
    now.tm_sec = 9;
    now.tm_wday = 2;
    now.tm_yday = 59;
    std::ostringstream console, errors;
    const int status = kronvar::run(static_cast<int>(argv.size()), argv.data(), console, errors, [&] {
        return std::optional(kronvar::ClockReading{now, 42, 20700});
    });

    // The script, if any, is the only file in the directory or below it.
    std::optional<std::string> script;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch())) {
        if (!entry.is_regular_file()) continue;
        if (script) fail("more than one file written");
        std::ifstream in(entry.path(), std::ios::binary);
        script.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return {status, console.str(), script, errors.str()};
}

// Standard error: at most one warning line per argument, then, only when
// the run failed, the one line that says why; nothing at all with the usage
// text. Every line is one line, whatever the arguments hold.
void checkErrors(const Outcome& run, std::size_t arguments) {
    std::ostringstream usage;
    kronvar::printUsage(usage);
    if (run.console == usage.str() && !run.errors.empty())
        fail("standard error beside the usage text", run.errors);
    if (!run.errors.empty() && run.errors.back() != '\n')
        fail("standard error ends inside a line", run.errors);
    std::size_t warnings = 0;
    bool failure = false;
    for (std::size_t start = 0; start < run.errors.size();) {
        const std::size_t end = run.errors.find('\n', start);
        const std::string_view line = std::string_view(run.errors).substr(start, end - start);
        for (const char c : line) {
            if (kronvar::testing::isControlCharacter(static_cast<unsigned char>(c)))
                fail("a control character on standard error", run.errors);
        }
        if (failure) fail("a line after the failure's", run.errors);
        if (line.starts_with(kronvar::testing::warningStart)) {
            ++warnings;
        } else if (line.starts_with("kronvar: ")) {
            failure = true;
        } else {
            fail("a line on standard error that is neither a warning nor a failure", run.errors);
        }
        start = end + 1;
    }
    if (warnings > arguments) fail("more warnings than arguments", run.errors);
    if (failure != (run.status == 99))
        fail("a failure without its line, or a line without a failure", run.errors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The arguments after the program name; an empty input has none.
    std::vector<std::string> args(size == 0 ? 0 : 1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    // A path that climbs out of the scratch directory would let the fuzzer
    // write anywhere; such inputs are not run.
    for (const std::string& a : args) {
        const bool option = !a.empty() && (a[0] == '-' || a[0] == '/');
        if (!option && a.find("..") != std::string::npos) return -1;
    }

    const Outcome first = runOnce(args);
    if (first.status != 0 && first.status != 99) fail("exit status");
    if (!first.console.empty() && first.console.back() != '\n')
        fail("console ends inside a line", first.console);
    checkErrors(first, args.size());
    if (first.script) {
        // Nothing here can fail after the file is open, so a failed run has
        // created no file at all.
        if (first.status == 99) fail("a failed run left a file", *first.script);
        checkScript(*first.script);
    }
    if (!(runOnce(args) == first)) fail("the same input gave other bytes", first.console);
    return 0;
}
