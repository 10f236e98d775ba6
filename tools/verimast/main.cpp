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
    {"decode", CmdDecode, "frame and decode a file of raw wire bytes; print samples and counters"},
    {"synth", CmdSynth, "write a file of wire packets from a scripted crane move"},
};

void Usage(FILE* out) {
    std::fprintf(out, "usage: verimast COMMAND [options]   (verimast COMMAND --help for its options)\n\ncommands:\n");
    for (const Command& c : kCommands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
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
