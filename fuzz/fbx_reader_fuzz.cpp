// Arbitrary bytes as a binary scene file: the reader either refuses them or
// gives elements that write back and read again, and a scene made of them
// can be built and torn down. Properties, not outputs.
#include <fbx_binary.h>
#include <fbx_scene.h>

#include <fbsdk/fbhost.h>

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace orhost::fbx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        ORSDK2015::host::SetTraceToStderr(false);
        ORSDK2015::host::SetTraceFile("");
        return true;
    }();
    (void)quiet;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<Node> top;
    std::string error;
    if (!ReadBinary(bytes, top, error)) {
        if (error.empty() || !top.empty()) std::abort();
        return 0;
    }
    std::string again;
    std::vector<Node> back;
    if (WriteBinary(top, again, error) && !ReadBinary(again, back, error)) std::abort();
    if (!back.empty() && back.size() != top.size()) std::abort();
    ScenePlanPtr plan;
    if (PlanScene(std::move(top), plan, error)) {
        std::vector<ORSDK2015::FBComponent*> created;
        std::vector<std::string> warnings;
        ApplyScene(*plan, true, created, warnings);
    }
    ORSDK2015::host::ResetState();
    return 0;
}
