// SPDX-License-Identifier: MIT
// Runs the real program as a user would: its own process, its own working
// directory and environment, standard output and standard error captured.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kronvar::testing {

struct ProgramResult {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string output;
    std::string errors;  // standard error
};

// Runs `program` with `args` in `directory`. `environment` entries
// ("NAME=value") are added to a clean environment that pins TZ to UTC
// unless they name a TZ of their own.
inline ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::string& directory, std::vector<std::string> environment = {}) {
    const bool zoned = std::any_of(environment.begin(), environment.end(),
                                   [](const std::string& e) { return e.rfind("TZ=", 0) == 0; });
    if (!zoned) environment.insert(environment.begin(), "TZ=UTC");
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

    // Standard error goes to a file, so that a child writing much there
    // never waits for a reader while this process reads standard output.
    FILE* errorFile = std::tmpfile();
    if (errorFile == nullptr) return {};
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        std::fclose(errorFile);
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        dup2(fileno(errorFile), STDERR_FILENO);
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
    std::rewind(errorFile);
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, errorFile)) > 0;)
        result.errors.append(buffer, n);
    std::fclose(errorFile);
    return result;
}

// Starts `program` with `args` in `directory` without waiting for it, with
// standard output on `stdoutFd` (closed in the parent by the caller) and
// this process's environment. The child's pid, or -1.
inline pid_t startProgram(const std::string& program, const std::vector<std::string>& args,
                          const std::string& directory, int stdoutFd) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// The exit status of a started child, or -1 when it did not exit normally.
inline int waitForExit(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kronvar::testing
