// What forwarding one crane sample costs (the bridge's path), against
// decoding it: into the stage frame, FreeD D1, an OpenTrackIO document as
// JSON and as CBOR with its header.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "ratio.h"
#include "verimast/freed.h"
#include "verimast/opentrackio.h"
#include "verimast/stage_sample.h"
#include "wire_encoder.h"

using namespace NVerimast;

namespace {

struct Wire {
    uint8_t bytes[64];
    Wire() {
        VerimastWire::WireFields f;
        f.packetNumber = 1234;
        f.frameWord = VerimastWire::TimeCodeWord(10, 20, 30, 12);
        f.x = 1.25f, f.y = -0.5f, f.z = 2.75f;
        f.pan = 12.5f, f.tilt = -3.25f, f.roll = 0.5f;
        f.zoom = -35.0f, f.focus = -0.4f, f.iris = -2.8f;
        VerimastWire::EncodeWirePacket(f, bytes);
    }
};

const SLensRanges kRanges;

void BM_StageSample(benchmark::State& state) {
    const Wire w;
    for (auto _ : state) benchmark::DoNotOptimize(ToStageSample(w.bytes, kRanges));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_StageSample);

void BM_FreeDD1(benchmark::State& state) {
    const Wire w;
    uint8_t message[kFreeDD1Size];
    for (auto _ : state) {
        EncodeFreeDD1(ToStageSample(w.bytes, kRanges), 1, message);
        benchmark::DoNotOptimize(message);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_FreeDD1);

bool Take(void* context, const uint8_t* datagram, size_t size) {
    *static_cast<size_t*>(context) += size + datagram[0];
    return true;
}

void OpenTrackIO(benchmark::State& state, EOpenTrackIOEncoding encoding) {
    const Wire w;
    COpenTrackIOStream stream(1);
    SOpenTrackIOFrame frame;
    frame.sampleRate = {25, 1};
    frame.timeCodeRate = {25, 1};
    size_t taken = 0;
    for (auto _ : state) {
        stream.Send(ToStageSample(w.bytes, kRanges), frame, encoding, kOpenTrackIODefaultSegment, Take, &taken);
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
void BM_OpenTrackIOJson(benchmark::State& s) { OpenTrackIO(s, EOpenTrackIOEncoding::kJson); }
void BM_OpenTrackIOCbor(benchmark::State& s) { OpenTrackIO(s, EOpenTrackIOEncoding::kCbor); }
BENCHMARK(BM_OpenTrackIOJson);
BENCHMARK(BM_OpenTrackIOCbor);

}  // namespace

VERIMAST_RATIO("BM_StageSample", "BM_UnPackData", "a wire packet into the stage frame / decoding it");
VERIMAST_RATIO("BM_FreeDD1", "BM_UnPackData", "a FreeD D1 message from a wire packet / decoding it");
VERIMAST_RATIO("BM_OpenTrackIOJson", "BM_UnPackData", "an OpenTrackIO JSON datagram / decoding the packet");
VERIMAST_RATIO("BM_OpenTrackIOCbor", "BM_UnPackData", "an OpenTrackIO CBOR datagram / decoding the packet");
