// verimast: command-line tools around the crane data link.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* summary;
};

const Command kCommands[] = {
    {"send", CmdSend, "simulate a crane: send wire packets over UDP or a serial line (or into a file)"},
    {"monitor", CmdMonitor, "open the link like the device and show what arrives, live"},
    {"record", CmdRecord, "record what arrives into a binary CGI take file"},
    {"cgi", CmdCgi, "inspect a CGI take (info) or convert it (text, csv)"},
    {"ports", CmdPorts, "list the serial ports, as the device lists them"},
    {"decode", CmdDecode, "frame and decode a file of raw wire bytes; print samples and counters"},
};

void Usage(FILE* out) {
    std::fprintf(out, "usage: verimast COMMAND [options]   (verimast COMMAND --help for its options)\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
    std::fprintf(out, "\nexit status: 0 done, 1 failed at run time, 2 bad usage (a wrong command, option or value)\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        Usage(stdout);
        return 0;
    }
    for (const Command& c : kCommands)
        if (!std::strcmp(argv[1], c.name)) return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "verimast: unknown command '%s' (try verimast --help)\n", argv[1]);
    return 2;
}
