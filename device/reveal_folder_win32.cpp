/*
 * Converts the folder part of a file name from UTF-8 to UTF-16 for the shell to open, and traces
 * the folder when the shell reports failure.
 */
#include "device_logging.h"

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>
#include <shellapi.h>

#include <string>

#include <fbsdk/fbsdk.h>

using namespace ORSDK2015;

void RevealFolderOf(const char* fileName) {
    std::string name = fileName ? fileName : "";
    if (name.empty()) return;
    size_t cut = name.find_last_of("/\\");
    std::string folder = cut == std::string::npos ? name : name.substr(0, cut);
    // A length of -1 makes the count include the closing zero, so the buffer has room for it; a
    // failed conversion gives 0 and leaves an empty wide string.
    int n = MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, &wide[0], n);
    // The shell's own folder window; ShellExecute answers above 32 when it started one.
    auto started = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"explore", wide.c_str(), nullptr, nullptr,
                                                           SW_SHOWNORMAL));
    if (started > 32) return;
    FBTrace("Verimast: log folder %s\n", folder.c_str());
}
