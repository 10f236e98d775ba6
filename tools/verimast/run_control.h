// How a long-running subcommand waits and stops: the stop signals, sleeping,
// a monotonic clock, whether a stream is a terminal.
#pragma once

#include <cstdio>

// Set by SIGINT or SIGTERM once InstallStopSignals ran.
bool StopRequested();
void InstallStopSignals();
void SleepSeconds(double seconds);
bool IsTerminal(FILE* stream);  // for refreshing a line in place
double NowSeconds();            // monotonic
