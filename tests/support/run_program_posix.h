// Starting programs with posix_spawn, their output through a pipe.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace run_program_detail {

inline std::vector<char*> Argv(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

// The environment without the named variables.
inline std::vector<char*> Environment(const std::vector<std::string>& unset) {
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        bool keep = true;
        for (const std::string& name : unset)
            if (std::strncmp(*e, name.c_str(), name.size()) == 0 && (*e)[name.size()] == '=') keep = false;
        if (keep) env.push_back(*e);
    }
    env.push_back(nullptr);
    return env;
}

inline int Status(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

}  // namespace run_program_detail

inline ProgramRun RunProgram(const std::vector<std::string>& words, const std::vector<std::string>& unset) {
    ProgramRun r;
    std::vector<std::string> copy = words;
    std::vector<char*> argv = run_program_detail::Argv(copy);
    std::vector<char*> env = run_program_detail::Environment(unset);
    int fds[2];
    if (pipe(fds) != 0) return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t pid = 0;
    int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) != 0;) {
        if (n > 0)
            r.output.append(buf, size_t(n));
        else if (errno != EINTR)
            break;
    }
    close(fds[0]);
    if (started != 0) return r;
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
    r.status = run_program_detail::Status(raw);
    return r;
}

struct BackgroundProgram::Handle {
    pid_t pid = 0;
};

inline BackgroundProgram::BackgroundProgram(const std::vector<std::string>& words) {
    std::vector<std::string> copy = words;
    std::vector<char*> argv = run_program_detail::Argv(copy);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0) m_handle = new Handle{pid};
}

inline BackgroundProgram::~BackgroundProgram() {
    if (!m_handle) return;
    kill(m_handle->pid, SIGTERM);
    int status;
    waitpid(m_handle->pid, &status, 0);
    delete m_handle;
}

inline bool BackgroundProgram::Running() const { return m_handle != nullptr; }
