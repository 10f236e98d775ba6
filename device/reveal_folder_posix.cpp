/*
 * Passes the folder part of a file name to the desktop's opener when a display variable is set and
 * not empty, and otherwise, or when the spawn fails, writes the folder to the host's trace.
 */
#include "device_logging.h"

#include <spawn.h>

#include <cstdlib>
#include <string>

#include <fbsdk/fbsdk.h>

using namespace ORSDK2015;

extern char** environ;

void RevealFolderOf(const char* fileName) {
    std::string name = fileName ? fileName : "";
    if (name.empty()) return;
    size_t cut = name.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? name : name.substr(0, cut);
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display && *display) || (wayland && *wayland)) {
        char opener[] = "xdg-open";
        char* argv[] = {opener, folder.data(), nullptr};
        pid_t pid = 0;
        // Zero says only that the process started; its exit status is not read.
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) return;
    }
    FBTrace("Verimast: log folder %s\n", folder.c_str());
}
