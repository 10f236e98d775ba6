// Arbitrary bytes as the presets file. Properties, not outputs: the reader
// never fails the process, every text field it fills is terminated inside its
// field and was cut only at a character boundary, and each trace line it
// writes is bounded and ends with a line feed.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "preset_library.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void TraceLine(const char* line) {
    size_t n = std::strlen(line);
    // Bounded and ended; a name may itself hold a line feed, so only the end is checked.
    Check(n > 0 && n < 512 && line[n - 1] == '\n');
}

// The reader takes a path: one private file, rewritten for each input.
const std::string& InputPath() {
    static std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string templ = std::string(dir && *dir ? dir : "/tmp") + "/verimast-presets-fuzz-XXXXXX";
        int fd = mkstemp(templ.data());
        Check(fd >= 0);
        close(fd);
        std::atexit([] { std::remove(InputPath().c_str()); });
        return templ;
    }();
    return path;
}

template <size_t N>
void CheckField(const char (&field)[N]) {
    const char* end = static_cast<const char*>(std::memchr(field, '\0', N));
    Check(end != nullptr);
    // A cut never leaves half of a multi-byte character at the end.
    size_t len = size_t(end - field);
    size_t lead = len;
    while (lead > 0 && (static_cast<unsigned char>(field[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0 && len == N - 1) {
        unsigned char c = static_cast<unsigned char>(field[lead - 1]);
        size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        Check(len - (lead - 1) <= need);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = InputPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr);
    Check(std::fwrite(data, 1, size, f) == size);
    Check(std::fclose(f) == 0);

    PresetLibrary library;
    LoadPresets(library, path, TraceLine);
    Check(library.defaultRateIndex >= -1 && library.defaultRateIndex < int(library.cameraRates.size()));
    for (size_t i = 0; i < library.cranePresets.size(); ++i) {
        const CranePreset& c = library.cranePresets[i];
        CheckField(c.name);
        CheckField(c.modelPath);
        Check(library.GetCranePreset(int(i)) == &c);
    }
    Check(library.GetCranePreset(-1) == nullptr);
    Check(library.GetCranePreset(int(library.cranePresets.size())) == nullptr);
    return 0;
}
