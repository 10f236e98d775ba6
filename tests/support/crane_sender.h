// The crane simulator (`verimast send` on loopback UDP), sending until the
// test ends. The test target defines VERIMAST_TOOL, the tool's path.
#pragma once

#include <string>
#include <vector>

#include "run_program.h"

class Sender {
public:
    // More options for `send` in `extra` ("--frames", "--period", "40", …).
    explicit Sender(int port, std::vector<std::string> extra = {}) : m_program(Words(port, extra)) {}
    bool Running() const { return m_program.Running(); }

private:
    static std::vector<std::string> Words(int port, const std::vector<std::string>& extra) {
        std::vector<std::string> words = {VERIMAST_TOOL, "send", "--udp",  "127.0.0.1:" + std::to_string(port),
                                          "--seconds",   "60",   "--quiet"};
        words.insert(words.end(), extra.begin(), extra.end());
        return words;
    }
    BackgroundProgram m_program;
};
