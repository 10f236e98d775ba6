// Runs the orhost program on a script with the test plug-in loaded.
#pragma once

#include <string>
#include <vector>

#include "run_orhost.h"
#include "test_platform.h"

using ProcessRun = OrhostRun;

// The configuration in `folder`, the script beside it; `extra` more words for the command line.
inline ProcessRun RunOrhost(const std::string& folder, const std::string& script,
                            const std::vector<std::string>& extra = {}) {
  return RunOrhost(OrhostCall(ORHOST_PATH, TESTPLUGIN_DIR, folder, folder + kPathSeparator + "script.txt", extra),
                   script);
}
