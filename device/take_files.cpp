#include "take_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "verimast/file_names.h"

using namespace ORSDK2015;

namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

constexpr int kMaxTakesOfOneName = 9999;

// Creates `path` empty, failing where anything of that name exists.
int CreateExclusive(const std::string& path) {
    const int fd = NVerimast::CreateNewFile(path);
    const int error = fd >= 0 ? 0 : errno;
#if defined(_WIN32)
    if (fd >= 0) _close(fd);
#else
    if (fd >= 0) close(fd);
#endif
    return error;
}

}  // namespace

FBTimeMode TakeTimeMode(double frameRate) {
    struct RateMode {
        double rate;
        FBTimeMode mode;
    };
    static const RateMode kModes[] = {
        {25.0, kFBTimeMode25Frames},    {23.976, kFBTimeMode23976Frames}, {24.0, kFBTimeMode24Frames},
        {29.97, kFBTimeMode2997Frames}, {30.0, kFBTimeMode30Frames},      {50.0, kFBTimeMode50Frames},
        {60.0, kFBTimeMode60Frames},
    };
    for (const RateMode& m : kModes)
        if (frameRate == m.rate) return m.mode;
    return kFBTimeModeDefault;
}

std::string TakeFileName(const FBTime& start, FBTimeMode mode, const char* extension) {
    std::string name = start.GetTimeString(mode, kFBTimeStringTimecode).str();
    name += extension;
    for (char& c : name)
        if (c == ':' || c == '*') c = '_';
    return name;
}

bool JoinStoragePath(const std::string& folder, const std::string& name, std::string& path) {
    if (folder.empty()) return false;
    path = folder;
    if (path.back() != '/' && path.back() != kSeparator) path += kSeparator;
    path += name;
    return true;
}

bool ReserveTakeFiles(const std::string& folder, const std::string& base, const char* firstExtension,
                      const char* secondExtension, std::string paths[2], std::string& problem) {
    for (int n = 1; n <= kMaxTakesOfOneName; ++n) {
        const std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        std::string first, second;
        if (!JoinStoragePath(folder, name + firstExtension, first) ||
            !JoinStoragePath(folder, name + secondExtension, second)) {
            problem = "\"Storage Path\" is empty";
            return false;
        }
        int error = CreateExclusive(first);
        if (error == EEXIST) continue;
        if (error == 0) {
            error = CreateExclusive(second);
            if (error == EEXIST) {
                NVerimast::RemoveFile(first);
                continue;
            }
            if (error != 0) NVerimast::RemoveFile(first);
        }
        if (error != 0) {
            problem = std::strerror(error);
            paths[0] = first;
            paths[1] = second;
            return false;
        }
        paths[0] = first;
        paths[1] = second;
        return true;
    }
    problem = "every name of " + base + " up to -" + std::to_string(kMaxTakesOfOneName) + " is taken";
    return false;
}

std::string LongPathProblem(const std::string& path, size_t temporarySuffix) {
    const size_t cut = path.find_last_of(kSeparator == '/' ? "/" : "/\\");
    const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut ? cut : 1);
    const size_t name = path.size() - (cut == std::string::npos ? 0 : cut + 1);
#if defined(_WIN32)
    (void)folder;
    const size_t longestPath = 259, longestName = 255;  // MAX_PATH less its NUL
#else
    // The limits the folder's file system gives, else the usual ones.
    const long pathMax = pathconf(folder.c_str(), _PC_PATH_MAX), nameMax = pathconf(folder.c_str(), _PC_NAME_MAX);
    const size_t longestPath = pathMax > 0 ? size_t(pathMax) - 1 : 4095,
                 longestName = nameMax > 0 ? size_t(nameMax) : 255;
#endif
    if (path.size() + temporarySuffix > longestPath)
        return "the path is too long: " + std::to_string(path.size() + temporarySuffix) +
               " characters with the temporary file it is written through, " + std::to_string(longestPath) + " at most";
    if (name + temporarySuffix > longestName)
        return "the file name is too long: " + std::to_string(name + temporarySuffix) +
               " characters with the temporary file it is written through, " + std::to_string(longestName) + " at most";
    return {};
}

void ReleaseTakeFile(const std::string& path) {
    uint64_t size = 0;
    if (NVerimast::KindOf(path, &size) == NVerimast::EPathKind::kRegular && size == 0) NVerimast::RemoveFile(path);
}
