// SPDX-License-Identifier: MIT
#include <iostream>

#include "front/run.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <streambuf>
#include <string>
#include <vector>

#include "script/wide_path.h"
#else
#include <csignal>
#endif

#ifdef _WIN32
namespace {

// Standard output or standard error for the program's UTF-8 text: a console gets it as UTF-16,
// whatever its code page, and a file or a pipe gets the UTF-8 bytes. Each
// line goes out when the stream is flushed at its end.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(DWORD stream) : out_(GetStdHandle(stream)) {
        DWORD mode = 0;
        console_ = GetConsoleMode(out_, &mode) != 0;
    }
    ~ConsoleBuffer() override { sync(); }

protected:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) pending_ += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        pending_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override {
        if (pending_.empty()) return 0;
        DWORD done = 0;
        bool ok;
        if (console_) {
            const std::wstring wide = kronvar::widen(pending_);
            ok = WriteConsoleW(out_, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr) != 0;
        } else {
            ok = WriteFile(out_, pending_.data(), static_cast<DWORD>(pending_.size()), &done, nullptr) != 0;
        }
        pending_.clear();
        return ok ? 0 : -1;
    }

private:
    HANDLE out_;
    bool console_ = false;
    std::string pending_;
};

}  // namespace

// The wide command line, so that a file name keeps every character Windows
// can name: it goes on as UTF-8. An option keeps the bytes of the ANSI code
// page that the narrow command line has always given it, so a separator
// character means what it meant before.
int wmain(int argc, wchar_t** wargv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const std::wstring arg = wargv[i];
        const bool option = i > 0 && (arg.rfind(L'-', 0) == 0 || arg.rfind(L'/', 0) == 0);
        arguments.push_back(option ? kronvar::toAnsi(arg) : kronvar::toUtf8(arg));
    }
    std::vector<const char*> argv;
    for (const std::string& a : arguments) argv.push_back(a.c_str());
    argv.push_back(nullptr);

    ConsoleBuffer output(STD_OUTPUT_HANDLE), error(STD_ERROR_HANDLE);
    std::ostream console(&output), errors(&error);
    return kronvar::run(argc, argv.data(), console, errors, kronvar::readLocalClock);
}
#else
int main(int argc, char** argv) {
    // A console that has gone away (a closed pipe) must not end the run
    // before the script is written: its writes fail and are let go. A
    // write past the file-size limit fails too, instead of ending the run.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return kronvar::run(argc, argv, std::cout, std::cerr, kronvar::readLocalClock);
}
#endif
