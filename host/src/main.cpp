// orhost: loads plug-ins into the stand-in host and runs a script.
#include "script.h"

#include <orhost/viewer.h>
#include <scene_files.h>

#include <fbsdk/fbhost.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "arguments.h"

using namespace ORSDK2015;

namespace {
void PrintHelp(std::ostream& out) {
  out << "usage: orhost [--plugins DIR]... [--script FILE] [--config DIR] [--trace-file FILE] [--quiet]\n"
         "              [--viewer]\n"
         "\n"
         "Loads every *.so plug-in of each DIR, then runs the script FILE (standard input\n"
         "without --script): one command a line, # comments, arguments with spaces in\n"
         "double quotes. Stops at the first failing line and exits with status 1.\n"
         "At a terminal (no --script) it prompts for each line, and a failing line\n"
         "prints its error and the session goes on, until the input ends (Ctrl-D).\n"
         "\n"
         "  --config DIR      per-user configuration folder (default $ORHOST_CONFIG_DIR,\n"
         "                    else $XDG_CONFIG_HOME/orhost, else ~/.config/orhost)\n"
         "  --trace-file FILE trace file (default trace.txt in the configuration folder)\n"
         "  --quiet           no trace on standard error but its error lines\n"
         "  --viewer          redraw the viewer after every evaluation (the viewer\n"
         "                    command does the same and sets the pane size)\n"
         "\n"
         "Commands:\n";
  for (const orhost::Command& c : orhost::Commands()) {
    std::string head = std::string(c.name) + " " + c.arguments;
    out << "  " << head;
    for (std::size_t i = head.size(); i < 36; ++i) out << ' ';
    out << " " << c.help << "\n";
  }
}
// A person at a terminal: a prompt before each line, and a mistyped line
// costs only its error, not the scene built so far. Ends with the input
// (Ctrl-D).
void RunAtTerminal(orhost::ScriptRunner& pRunner) {
  std::cerr << "orhost: one command a line (the list: orhost --help); Ctrl-D ends\n";
  std::string line;
  for (int number = 1;; ++number) {
    std::cout << "orhost> " << std::flush;
    if (!std::getline(std::cin, line)) break;
    std::string error;
    bool ok = pRunner.RunLine(line, error);
    std::cout.flush();
    if (!ok) std::cerr << "orhost: line " << number << ": " << error << "\n";
  }
  std::cout << "\n";
}
}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = orhost::Utf8Arguments(argc, argv);
  argc = static_cast<int>(args.size());
#if defined(SIGXFSZ)
  // A file-size limit fails the write that reaches it, which every saver
  // reports and cleans up after, instead of ending the host mid-save.
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  std::vector<std::string> pluginDirs;
  std::string script;
  for (int i = 1; i < argc; ++i) {
    std::string a = args[static_cast<std::size_t>(i)];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::cerr << "orhost: " << a << " needs a value\n";
        return false;
      }
      into = args[static_cast<std::size_t>(++i)];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      PrintHelp(std::cout);
      return 0;
    } else if (a == "--plugins") {
      if (!value(v)) return 2;
      pluginDirs.push_back(v);
    } else if (a == "--script") {
      if (!value(script)) return 2;
    } else if (a == "--config") {
      if (!value(v)) return 2;
      host::SetConfigFolder(v);
    } else if (a == "--trace-file") {
      if (!value(v)) return 2;
      host::SetTraceFile(v);
    } else if (a == "--quiet") {
      host::SetTraceToStderr(false);
      host::SetErrorTraceToStderr(true);
    } else if (a == "--viewer") {
      orhost::viewer::SetRedrawOnEvaluate(true);
    } else {
      std::cerr << "orhost: unknown option " << a << " (see --help)\n";
      return 2;
    }
  }

  orhost::files::Install();
  for (const std::string& dir : pluginDirs) {
    std::string error;
    host::LoadPluginFolder(dir, error);
    if (!error.empty()) std::cerr << "orhost: " << error << "\n";
  }

  orhost::ScriptRunner runner(std::cout);
  std::string error;
  bool ok;
  if (script.empty() && orhost::InputIsTerminal()) {
    RunAtTerminal(runner);
    ok = true;
  } else if (script.empty()) {
    ok = runner.Run(std::cin, "stdin", error);
  } else {
    std::ifstream in(std::filesystem::u8path(script));
    if (!in) {
      std::cerr << "orhost: cannot open the script " << script << ": " << std::strerror(errno) << "\n";
      host::UnloadAllPlugins();
      return 2;
    }
    ok = runner.Run(in, script, error);
  }
  std::cout.flush();
  if (!ok) std::cerr << "orhost: " << error << "\n";
  host::UnloadAllPlugins();
  orhost::viewer::Close();
  return ok ? 0 : 1;
}
