// The device's diagnostic logs: the link's log lines and the packet log.
#pragma once

// The link's process-wide log callback: each line to the host trace as
// "%s\n". A device's own communication log file gets its link's lines through
// that link's sink.
void LinkLogLine(const char* text, int level);
