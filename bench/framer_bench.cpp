// Framing throughput against memcpy of the same bytes, and decode cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ratio.h"
#include "reading_memory.h"
#include "verimast/datalink.h"
#include "wire_encoder.h"

using namespace NVerimast;

namespace {

// 64 Ki packets, with a garbage byte after every 100th: about 4 MiB.
const std::vector<uint8_t>& Stream() {
    static std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b;
        for (uint32_t n = 0; n < 65536; ++n) {
            VerimastWire::WireFields f;
            f.packetNumber = n;
            f.frameWord = VerimastWire::TimeCodeWord(1, 2, 3, n % 25);
            f.x = float(n) * 0.01f;
            f.zoom = -35.0f;
            uint8_t p[64];
            VerimastWire::EncodeWirePacket(f, p);
            b.insert(b.end(), p, p + 64);
            if (n % 100 == 99) b.push_back(0x55);
        }
        return b;
    }();
    return bytes;
}

void BM_Memcpy(benchmark::State& state) {
    const std::vector<uint8_t>& in = Stream();
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_Memcpy);

void BM_ProcessStream(benchmark::State& state) {
    const std::vector<uint8_t>& in = Stream();
    CReadingMemory stream;
    for (auto _ : state) {
        stream.SetData(in.data(), in.size());
        // Drained the way a fetch does: 300 bytes per read, cache emptied each call.
        stream.SetChunking(CStreamReading::kMaxChunk, 16);
        while (stream.Remaining()) {
            stream.ProcessStream();
            stream.ClearWaiting();
        }
        benchmark::DoNotOptimize(stream.GetReceptionStatus().completePackets);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(BM_ProcessStream);

void BM_UnPackData(benchmark::State& state) {
    const std::vector<uint8_t>& in = Stream();
    SVerimast_Packet sample;
    size_t offset = 0;
    for (auto _ : state) {
        UnPackData(sample, 0.0, in.data() + offset, false, true);
        benchmark::DoNotOptimize(sample);
        offset = (offset + 64) % (64 * 99);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_UnPackData);

}  // namespace

VERIMAST_RATIO("BM_ProcessStream", "BM_Memcpy", "framing / memcpy of the same bytes");
