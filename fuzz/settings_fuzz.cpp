// Arbitrary bytes as the host's configuration file, the one the device keeps
// its settings in. Properties, not outputs: reading never fails the process;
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
    const std::string path = fuzz_input::Write("settings", data, size);

    FBConfigFile file(path.c_str());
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

    FBConfigFile again(path.c_str());
    Check(Get(again, "Settings", "Show HUD") == value);
    Check(Get(again, "Network", "Port") == port);
    host::ResetState();
    return 0;
}
