// Showing the user a folder: in the desktop's file browser where there is a
// desktop, else on the host's trace.
#pragma once

#include <string>

// The folder of a file name: the name cut at the later of its last '/' and
// '\' (the whole name when it has neither).
std::string FolderOfFile(const std::string& fileName);

// Opens folder in the desktop's file browser; without a desktop session, or
// where the browser cannot be started, writes "Verimast: <what> <folder>" to
// the trace instead. An empty folder does nothing.
void RevealFolder(const std::string& folder, const char* what);
