// verimast: command-line tools around the crane data link.
#include <csignal>

#include "commands.h"
#include "options.h"

int main(int argc, char** argv) {
#if defined(SIGXFSZ)
    // A file-size limit fails the write that reaches it (reported, nothing
    // half-written left) instead of ending the tool.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    CLI::App tool("Command-line tools around the crane data link; 'verimast COMMAND --help' for the options of each.",
                  "verimast");
    tool.set_help_flag("-h,--help", "show this help and exit")->group("options");
    tool.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->group("options");
    tool.footer("exit status: 0 done, 1 failed at run time, 2 bad usage (a wrong command, option or value)");
    AddSend(tool);
    AddMonitor(tool);
    AddRecord(tool);
    AddCgi(tool);
    AddPorts(tool);
    AddDecode(tool);
    AddBridge(tool);
    return RunTool(tool, argc, argv);
}
