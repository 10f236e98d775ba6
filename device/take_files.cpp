#include "take_files.h"

using namespace ORSDK2015;

namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

}  // namespace

FBTimeMode TakeTimeMode(double frameRate) {
    struct RateMode {
        double rate;
        FBTimeMode mode;
    };
    static const RateMode kModes[] = {
        {25.0, kFBTimeMode25Frames},  {23.976, kFBTimeMode23976Frames}, {24.0, kFBTimeMode24Frames},
        {29.97, kFBTimeMode2997Frames}, {30.0, kFBTimeMode30Frames},    {50.0, kFBTimeMode50Frames},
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
