#include "picture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// A PNG ends with its IEND chunk; a write cut short by a full disk does not.
bool IsWholePng(const std::vector<char>& bytes) {
    static const unsigned char kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    static const unsigned char kStart[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= sizeof kStart + sizeof kEnd && std::memcmp(bytes.data(), kStart, sizeof kStart) == 0 &&
           std::memcmp(bytes.data() + bytes.size() - sizeof kEnd, kEnd, sizeof kEnd) == 0;
}

}  // namespace

bool MakePictureDraft(const char* outPath, std::string& draft, std::string& error) {
    fs::path folder = fs::path(outPath).parent_path();
    if (folder.empty()) folder = ".";
#if defined(_WIN32)
    for (int i = 0; i < 100; ++i) {
        draft = (folder / (".verimast-plot-" + std::to_string(i) + ".png")).string();
        if (FILE* f = std::fopen(draft.c_str(), "wx")) {
            std::fclose(f);
            return true;
        }
    }
    error = std::string("cannot create a picture in the folder of '") + outPath + "': " + std::strerror(errno);
    return false;
#else
    std::string name = (folder / ".verimast-plot-XXXXXX").string();
    std::vector<char> text(name.begin(), name.end());
    text.push_back('\0');
    const int fd = mkstemp(text.data());
    if (fd < 0) {
        error = std::string("cannot create '") + outPath + "': " + std::strerror(errno);
        return false;
    }
    // mkstemp keeps the draft to its owner; the picture is a file like any
    // other the tool writes, so it takes the mode the umask gives.
    const mode_t mask = umask(0);
    umask(mask);
    const bool moded = fchmod(fd, 0666 & ~mask) == 0;
    const int code = errno;
    close(fd);
    draft = text.data();
    if (!moded) {
        std::remove(draft.c_str());
        error = std::string("cannot create '") + outPath + "': " + std::strerror(code);
        return false;
    }
    return true;
#endif
}

bool PlacePictureDraft(const std::string& draft, const char* outPath, std::string& error) {
    std::vector<char> bytes;
    {
        std::ifstream in(draft, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ec;
    if (!IsWholePng(bytes)) {
        fs::remove(draft, ec);
        error = std::string("writing '") + outPath + "' failed: the picture was not written whole (is the disk full?)";
        return false;
    }
    const fs::file_status target = fs::status(outPath, ec);
    if (fs::exists(target) && !fs::is_regular_file(target)) {
        // A device or a pipe keeps its place: the picture is written into it.
        fs::remove(draft, ec);
        FILE* out = std::fopen(outPath, "wb");
        bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        ok = out && std::fflush(out) == 0 && ok;
        const int code = errno;
        if (out) ok = std::fclose(out) == 0 && ok;
        if (!ok) error = std::string("writing '") + outPath + "' failed: " + std::strerror(code);
        return ok;
    }
    fs::rename(draft, outPath, ec);
    if (ec) {
        fs::remove(draft, ec);
        error = std::string("cannot put the picture at '") + outPath + "': " + ec.message();
        return false;
    }
    return true;
}
