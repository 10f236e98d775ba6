// Runs the orhost program on a script with the test plug-in loaded.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

struct ProcessRun {
  int status;
  std::string output;
};

// Runs orhost on a script with the test plug-in; standard error joins the output.
inline ProcessRun RunOrhost(const std::string& folder, const std::string& script, const std::string& extra = "") {
  std::string path = folder + "/script.txt";
  std::ofstream(path) << script;
  std::string command = std::string("'") + ORHOST_PATH + "' --quiet --config '" + folder + "' --plugins '" +
                        TESTPLUGIN_DIR + "' --script '" + path + "' " + extra + " 2>&1";
  ProcessRun r{-1, ""};
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}
