// Arbitrary bytes as the host's configuration file, the one the device keeps
// its settings in. Properties, not outputs: reading never fails the process;
// a file it refuses (not UTF-8 text) is neither read nor written;
// a value stored is the value read back, by the same object and by a fresh
// reader of the file; storing one key leaves another key's value as it was.
#include <fbsdk/fbapp.h>
#include <fbsdk/fbhost.h>

#include "input_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace ORSDK2015;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

std::string Slurp(const char* path) {
    std::string bytes;
    FILE* f = std::fopen(path, "rb");
    Check(f != nullptr);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
    std::fclose(f);
    return bytes;
}

std::optional<std::string> Get(FBConfigFile& file, const char* section, const char* key) {
    const char* v = file.Get(section, key);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        host::SetTraceToStderr(false);
        host::SetTraceFile("");
        return true;
    }();
    (void)quiet;
    const char* path = fuzz_input::Write("settings", data, size);

    FBConfigFile file(path);
    if (!file.RefusedBecause().empty()) {
        // A file the host cannot read as text is left as it is.
        Check(!file.Get("Network", "Port") && !file.Set("Settings", "Show HUD", "1", "Show HUD"));
        Check(Slurp(path) == std::string(reinterpret_cast<const char*>(data), size));
        host::ResetState();
        return 0;
    }
    const std::optional<std::string> port = Get(file, "Network", "Port");
    Get(file, "Crane Preview", "Amount Of Tracks");
    // The value a device would store: its text depends on the input, so
    // values of every length and of odd bytes are stored too.
    std::string value = size ? std::string(reinterpret_cast<const char*>(data), size % 24) : "1";
    for (char& c : value)
        if (c == '\n' || c == '\r' || c == '\0') c = '_';
    Check(file.Set("Settings", "Show HUD", value.c_str(), "Show HUD"));
    Check(Get(file, "Settings", "Show HUD") == value);
    Check(Get(file, "Network", "Port") == port);

    FBConfigFile again(path);
    Check(Get(again, "Settings", "Show HUD") == value);
    Check(Get(again, "Network", "Port") == port);
    host::ResetState();
    return 0;
}
