// The platform's way of opening a folder in the desktop's file browser.
#pragma once

#include <string>

// Starts the desktop's opener on folder, never through a shell, and leaves
// nothing behind for the host to wait for. False, with nothing running, when
// there is no desktop session or the opener could not be started.
bool OpenFolderOnDesktop(const std::string& folder);
