// Runs a shell command line and collects what it writes, as a user at a
// terminal would see it (callers add 2>&1 for both streams).
#pragma once

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include <cstdio>
#include <string>

struct CommandRun {
    int status = -1;  // the exit status, -1 when it did not exit normally
    std::string output;
};

inline CommandRun RunCommand(const std::string& command) {
    CommandRun r;
#if defined(_WIN32)
    // cmd.exe runs the line; its status is the program's own.
    FILE* p = _popen(command.c_str(), "rb");
#else
    FILE* p = popen(command.c_str(), "r");
#endif
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.output.append(buf, n);
#if defined(_WIN32)
    r.status = _pclose(p);
#else
    int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    return r;
}
