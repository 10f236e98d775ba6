// Arbitrary bytes through the framer, split into reads of a size the input
// chooses. Properties, not outputs: every delivered packet checks out and the
// counters never claim more packets than the bytes could hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "reading_memory.h"

using namespace NVerimast;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    int chunk = 1 + data[0] % CStreamReading::kMaxChunk;
    CReadingMemory stream(data + 1, size - 1);
    stream.SetChunking(chunk, 1 + data[0] / 64);
    uint64_t delivered = 0;
    while (stream.Remaining()) {
        stream.ProcessStream();
        for (uint64_t i = 0; i < stream.GetWaitingCount(); ++i) {
            const uint8_t* p = stream.GetCachedPacket(int(i));
            if (LoadWireWord(p) != 0) std::abort();
            if (ComputeChecksum(p) != LoadWireWord(p + kWireChecksum)) std::abort();
        }
        delivered += stream.GetWaitingCount();
        stream.ClearWaiting();
    }
    const dataReceptionStatus& st = stream.GetReceptionStatus();
    if (st.totalCharsRead != size - 1) std::abort();
    if (uint64_t(st.completePackets) + st.checkSumErrors > st.totalCharsRead / 64) std::abort();
    if (delivered > st.completePackets) std::abort();
    return 0;
}
