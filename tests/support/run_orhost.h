// Runs the orhost program on a script, as a user at a terminal would: the
// script written to a file, standard error joined to the output.
#pragma once

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "run_program.h"

using OrhostRun = ProgramRun;

struct OrhostCall {
    OrhostCall(std::string program_, std::string plugins_, std::string config_, std::string scriptPath_,
               std::vector<std::string> extra_ = {})
        : program(std::move(program_)),
          plugins(std::move(plugins_)),
          config(std::move(config_)),
          scriptPath(std::move(scriptPath_)),
          extra(std::move(extra_)) {}

    std::string program;             // the orhost executable
    std::string plugins;             // the folder whose plug-ins it loads
    std::string config;              // the user configuration folder
    std::string scriptPath;          // where the script is written
    std::vector<std::string> extra;  // more command-line words
    bool withoutDesktop = false;     // DISPLAY and WAYLAND_DISPLAY unset for the run
};

inline OrhostRun RunOrhost(const OrhostCall& call, const std::string& script) {
    std::ofstream(call.scriptPath, std::ios::binary) << script;
    std::vector<std::string> words = {call.program, "--quiet",    "--config", call.config,
                                      "--plugins",  call.plugins, "--script", call.scriptPath};
    words.insert(words.end(), call.extra.begin(), call.extra.end());
    std::vector<std::string> unset;
    if (call.withoutDesktop) unset = {"DISPLAY", "WAYLAND_DISPLAY"};
    return RunProgram(words, unset);
}
