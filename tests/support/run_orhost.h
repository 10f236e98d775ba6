// Runs the orhost program on a script, as a user at a terminal would: the
// script written to a file, standard error joined to the output.
#pragma once

#include <fstream>
#include <string>
#include <utility>

#include "run_command.h"

struct OrhostRun {
    int status = -1;  // the exit status, -1 when it did not exit normally
    std::string output;
};

struct OrhostCall {
    OrhostCall(std::string program_, std::string plugins_, std::string config_, std::string scriptPath_,
               std::string extra_ = "")
        : program(std::move(program_)),
          plugins(std::move(plugins_)),
          config(std::move(config_)),
          scriptPath(std::move(scriptPath_)),
          extra(std::move(extra_)) {}

    std::string program;          // the orhost executable
    std::string plugins;          // the folder whose plug-ins it loads
    std::string config;           // the user configuration folder
    std::string scriptPath;       // where the script is written
    std::string extra;            // more command-line words, quoted as the shell needs
    bool withoutDesktop = false;  // DISPLAY and WAYLAND_DISPLAY unset for the run
};

inline OrhostRun RunOrhost(const OrhostCall& call, const std::string& script) {
    std::ofstream(call.scriptPath) << script;
    std::string command = std::string(call.withoutDesktop ? "env -u DISPLAY -u WAYLAND_DISPLAY " : "") + "'" +
                          call.program + "' --quiet --config '" + call.config + "' --plugins '" + call.plugins +
                          "' --script '" + call.scriptPath + "' " + call.extra + " 2>&1";
    CommandRun run = RunCommand(command);
    OrhostRun r;
    r.status = run.status;
    r.output = run.output;
    return r;
}
