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

// 64 Ki packets, with a garbage byte after every 100th (about 4 MiB), or
// with a third of the bytes garbage: a run of 32 after every packet, sync
// fragments and stray first sync bytes among them.
std::vector<uint8_t> MakeStream(bool thirdGarbage) {
    std::vector<uint8_t> b;
    uint32_t noise = 12345;
    for (uint32_t n = 0; n < 65536; ++n) {
        VerimastWire::WireFields f;
        f.packetNumber = n;
        f.frameWord = VerimastWire::TimeCodeWord(1, 2, 3, n % 25);
        f.x = float(n) * 0.01f;
        f.zoom = -35.0f;
        uint8_t p[64];
        VerimastWire::EncodeWirePacket(f, p);
        b.insert(b.end(), p, p + 64);
        if (!thirdGarbage) {
            if (n % 100 == 99) b.push_back(0x55);
            continue;
        }
        for (int i = 0; i < 32; ++i) {
            noise = noise * 1103515245u + 12345u;
            uint8_t byte = uint8_t(noise >> 16);
            b.push_back(i % 11 == 3 ? 0xA5 : i % 11 == 4 ? 0x5A : byte);
        }
    }
    return b;
}

const std::vector<uint8_t>& Stream() {
    static std::vector<uint8_t> bytes = MakeStream(false);
    return bytes;
}

const std::vector<uint8_t>& GarbageStream() {
    static std::vector<uint8_t> bytes = MakeStream(true);
    return bytes;
}

// The baseline: what copying the same bytes once costs.
void Copy(benchmark::State& state, const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
void BM_Memcpy(benchmark::State& s) { Copy(s, Stream()); }
void BM_MemcpyThirdGarbage(benchmark::State& s) { Copy(s, GarbageStream()); }
BENCHMARK(BM_Memcpy);
BENCHMARK(BM_MemcpyThirdGarbage);

// Drained the way a fetch does: 300 bytes per read, the cache emptied each
// call; by the bulk path, or byte by byte by the reference rule.
void Frame(benchmark::State& state, const std::vector<uint8_t>& in, bool reference) {
    CReadingMemory stream;
    stream.SetReferenceFraming(reference);
    for (auto _ : state) {
        stream.SetData(in.data(), in.size());
        stream.SetChunking(CStreamReading::kMaxChunk, 16);
        while (stream.Remaining()) {
            stream.ProcessStream();
            stream.ClearWaiting();
        }
        benchmark::DoNotOptimize(stream.GetReceptionStatus().completePackets);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
void BM_ProcessStream(benchmark::State& s) { Frame(s, Stream(), false); }
void BM_ProcessStreamReference(benchmark::State& s) { Frame(s, Stream(), true); }
void BM_ProcessStreamThirdGarbage(benchmark::State& s) { Frame(s, GarbageStream(), false); }
BENCHMARK(BM_ProcessStream);
BENCHMARK(BM_ProcessStreamReference);
BENCHMARK(BM_ProcessStreamThirdGarbage);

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

VERIMAST_RATIO_AIM("BM_ProcessStream", "BM_Memcpy", "framing / memcpy of the same bytes", "at most 10");
VERIMAST_RATIO("BM_ProcessStreamReference", "BM_Memcpy", "byte-wise reference framing / memcpy");
VERIMAST_RATIO_AIM("BM_ProcessStreamThirdGarbage", "BM_MemcpyThirdGarbage", "framing a third garbage / memcpy",
                   "at most 40");
