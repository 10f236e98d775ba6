// Subcommands of the verimast tool. Each returns the process exit code:
// 0 success, 1 failure at run time, 2 bad usage.
#pragma once

int CmdDecode(int argc, char** argv);
int CmdSynth(int argc, char** argv);
