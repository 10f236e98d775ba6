#include "open_folder.h"

#include <windows.h>
#include <shellapi.h>

bool OpenFolderOnDesktop(const std::string& folder) {
    int n = MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, nullptr, 0);
    if (n <= 0) return false;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, folder.c_str(), -1, &wide[0], n);
    // Only a folder: the shell would run a program's file given in its place.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    // The shell opens its own folder window; no process of ours is left to
    // wait for. ShellExecute answers above 32 when it started one.
    const auto started =
        reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"explore", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return started > 32;
}
