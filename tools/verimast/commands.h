// Subcommands of the verimast tool. Each returns the process exit code:
// 0 success, 1 failure at run time, 2 bad usage.
#pragma once

int CmdSend(int argc, char** argv);
int CmdMonitor(int argc, char** argv);
int CmdRecord(int argc, char** argv);
int CmdCgi(int argc, char** argv);
int CmdPorts(int argc, char** argv);
int CmdDecode(int argc, char** argv);
