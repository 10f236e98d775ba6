// A device of the benchmarks: made in the stand-in host and activated on a
// loopback UDP port, with any further settings given as display name and text.
#pragma once

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <string>
#include <utility>
#include <vector>

#include "verimast_solver.h"

inline VerimastSolver* NewLoopbackDevice(int port, std::vector<std::pair<const char*, std::string>> settings) {
    ORSDK2015::host::SetTraceToStderr(false);
    ORSDK2015::host::SetTraceFile("");
    ORSDK2015::host::ResetState();
    auto* device = new VerimastSolver("bench");
    device->FBCreate();
    settings.insert(
        settings.begin(),
        {{"Auto Connect", "false"}, {"Use UDP Communication", "true"}, {"Network Port", std::to_string(port)}});
    settings.push_back({"Active", "true"});
    std::string e;
    for (auto& [name, value] : settings) device->PropertyList.Find(name)->SetText(value.c_str(), e);
    ORSDK2015::host::RunIdle();
    ORSDK2015::host::RunIdle();
    return device;
}
