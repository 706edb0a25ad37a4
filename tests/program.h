// SPDX-License-Identifier: MIT
// Runs the real program as a user would: its own process, its own working
// directory and environment, standard output captured.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kronvar::testing {

struct ProgramResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string output;
};

// Runs `program` with `args` in `directory`. `environment` entries
// ("NAME=value") are added to a clean environment that pins TZ to UTC.
inline ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& directory, std::vector<std::string> environment = {}) {
    environment.insert(environment.begin(), "TZ=UTC");
    if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);
    // Sanitizer settings reach the child so that it fails the same way.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        if (chdir(directory.c_str()) != 0) _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    ProgramResult result;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace kronvar::testing
