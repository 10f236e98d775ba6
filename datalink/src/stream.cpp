// The flat interface: one process-wide link with fixed options and one
// process-wide sample that outlives it.
#include "verimast/stream.h"

#include <memory>

#include "hardware_impl.h"
#include "log.h"
#include "verimast/datalink.h"

using namespace NVerimast;

namespace {

std::unique_ptr<CVerimast_Hardware> g_stream;
SVerimast_Packet g_mapped;

}  // namespace

extern "C" {

int VERIMAST_CALL StartStream(bool useUdp, int value) {
    g_stream.reset();
    // The link itself cannot be made without memory; there is then no stream.
    return OrOutOfMemory("Open", 0, [&] {
        g_stream.reset(new CVerimast_Hardware);
        g_stream->Init(false, false, false);
        SOptions options;
        SetDefaultOptions(options);
        options.useUdp = useUdp;
        if (useUdp)
            options.port = value;
        else
            options.serialPort = value;
        g_stream->Open(options);
        g_stream->StartDataStream();
        return g_stream->IsReady() ? 1 : 0;
    });
}

int VERIMAST_CALL StopStream(void) {
    if (g_stream) {
        g_stream->StopDataStream();
        VERIMAST_LOG(kLogInfo, "[Close] Finish");
        g_stream.reset();
    }
    return 1;
}

void* VERIMAST_CALL MapPacket(void) {
    if (!g_stream) return nullptr;
    uint64_t count = 0;
    g_stream->FetchDataPacket(g_mapped, 1, count, false);
    return &g_mapped;
}

void VERIMAST_CALL UnMapPacket(void) {}

}  // extern "C"
