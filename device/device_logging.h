// The device's diagnostic logs: the link's log lines and the packet log.
#pragma once

// The link's process-wide log callback: each line to the host trace as
// "%s\n". A device's own communication log file gets its link's lines through
// that link's sink.
void LinkLogLine(const char* text, int level);

// Shows the folder of a file in the desktop's file browser. The folder is the
// name cut at the later of its last '/' and '\' (the whole name when it has
// neither); an empty name does nothing. With a desktop the folder opens with
// its opener (run directly, never through a shell), else it goes to the trace.
void RevealFolderOf(const char* fileName);
