// The few operating-system calls the tests make, for POSIX and Windows alike.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// The separator the plug-in joins its Storage Path with.
#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// A path as the host's scene files print it: "\\" read as "/".
inline std::string WithSlashes(std::string pPath) {
    for (char& c : pPath)
        if (c == '\\') c = '/';
    return pPath;
}

inline void SetEnvironmentValue(const char* pName, const char* pValue) {
#if defined(_WIN32)
    _putenv_s(pName, pValue);
#else
    setenv(pName, pValue, 1);
#endif
}

inline void ClearEnvironmentValue(const char* pName) {
#if defined(_WIN32)
    _putenv_s(pName, "");  // an empty value removes the variable
#else
    unsetenv(pName);
#endif
}

// A function of a library the process has loaded already; null otherwise.
inline void* LoadedLibraryFunction(const char* pPath, const char* pName) {
#if defined(_WIN32)
    HMODULE m = GetModuleHandleA(pPath);
    return m ? reinterpret_cast<void*>(GetProcAddress(m, pName)) : nullptr;
#else
    void* library = dlopen(pPath, RTLD_NOW | RTLD_NOLOAD);
    if (!library) return nullptr;
    void* f = dlsym(library, pName);
    dlclose(library);  // the host still holds it
    return f;
#endif
}

// A copy of a program of the build in another folder, under `name` (the
// system's program suffix added), runnable there: on Windows the libraries
// beside it go with it, as the loader looks beside the program.
inline std::string CopyProgram(const std::string& pProgram, const std::string& pFolder, const std::string& pName) {
    namespace fs = std::filesystem;
#if defined(_WIN32)
    const std::string suffix = ".exe";
#else
    const std::string suffix;
#endif
    std::string copy = (fs::path(pFolder) / (pName + suffix)).string();
    fs::copy_file(pProgram, copy);
    fs::permissions(copy, fs::perms::owner_all);
#if defined(_WIN32)
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(pProgram).parent_path(), ec))
        if (e.path().extension() == ".dll") fs::copy_file(e.path(), fs::path(pFolder) / e.path().filename(), ec);
#endif
    return copy;
}
