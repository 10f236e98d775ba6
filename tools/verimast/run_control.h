// How a long-running subcommand waits and stops: the stop signals, sleeping,
// a monotonic clock, whether a stream is a terminal.
#pragma once

#include <cstdio>

// Set by SIGINT or SIGTERM once InstallStopSignals ran.
bool StopRequested();
void InstallStopSignals();
void SleepSeconds(double seconds);
bool IsTerminal(FILE* stream);  // for refreshing a line in place
// The width of the terminal `stream` writes to; 0 when it is none or does not say.
int TerminalColumns(FILE* stream);
double NowSeconds();  // monotonic
