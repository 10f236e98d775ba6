/*
 * Cuts the folder out of a file name and shows a folder to the user, with the trace as the
 * fallback when OpenFolderOnDesktop returns false.
 */
#include "reveal.h"

#include <fbsdk/fbsdk.h>

#include "open_folder.h"

std::string FolderOfFile(const std::string& fileName) {
    const size_t cut = fileName.find_last_of("/\\");
    // "/x.txt" gives an empty folder, which RevealFolder then ignores.
    return cut == std::string::npos ? fileName : fileName.substr(0, cut);
}

void RevealFolder(const std::string& folder, const char* what) {
    if (folder.empty()) return;
    if (!OpenFolderOnDesktop(folder)) ORSDK2015::FBTrace("Verimast: %s %s\n", what, folder.c_str());
}
