// The crane simulator (`verimast send` on loopback UDP), sending until the
// test ends. The test target defines VERIMAST_TOOL, the tool's path.
#pragma once

#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

extern char** environ;

class Sender {
public:
    // More options for `send` in `extra` ("--frames", "--period", "40", …).
    explicit Sender(int port, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {VERIMAST_TOOL, "send", "--udp",  "127.0.0.1:" + std::to_string(port),
                                         "--seconds",   "60",   "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, VERIMAST_TOOL, nullptr, nullptr, argv.data(), environ) != 0) m_pid = 0;
    }
    ~Sender() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        int status;
        waitpid(m_pid, &status, 0);
    }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    bool Running() const { return m_pid > 0; }

private:
    pid_t m_pid = 0;
};
