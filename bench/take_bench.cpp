// Rebuilding a take's camera curves from its recorded packets, against
// decoding the same packets alone and against the rebuild's floor: filling
// fresh memory with the keys of 16 curves. The device is built into the
// benchmark (not loaded) so that the rebuild can run on one held take again
// and again; the first rebuild of a take, into curves without keys, is the
// counter first_ms.
#include <benchmark/benchmark.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <chrono>
#include <memory>
#include <string>

#include <sys/mman.h>

#include "loopback.h"
#include "loopback_device.h"
#include "ratio.h"
#include "verimast/datalink.h"
#include "verimast_solver.h"
#include "wire_encoder.h"

using namespace ORSDK2015;

FBSDK_IMPLEMENT_CLASS(VerimastSolver)

namespace {

// Packet n of a take at 25 per second.
void TakePacket(int n, uint8_t* bytes) {
    VerimastWire::WireFields f;
    f.packetNumber = uint32_t(n);
    f.frameWord = VerimastWire::TimeCodeWord(n / 90000, (n / 1500) % 60, (n / 25) % 60, n % 25);
    f.x = 0.001f * float(n % 1000);
    f.zoom = -35.0f;
    f.focus = -0.5f;
    VerimastWire::EncodeWirePacket(f, bytes);
}

// A live device holding a take of `packets` packets at 25 per second.
struct HeldTake {
    explicit HeldTake(int packets) {
        int port = FreeUdpPort();
        device = NewLoopbackDevice(port, {{"Record Relative Time", "false"}});
        UdpSender tx(port);
        device->BeginTake();
        NVerimast::SVerimast_Packet s;
        uint64_t count = 0;
        // Batches the socket's buffer holds, each fetched before the next.
        for (int n = 0; n < packets;) {
            for (int b = 0; b < 100 && n < packets; ++b, ++n) {
                Bytes p(64);
                TakePacket(n, p.data());
                tx.Send(p);
            }
            Settle();
            device->Link().FetchDataPacket(s, 0, count, false);
        }
        device->EndTake();
        device->ClockTakeRecords();  // as the take's end does: the rebuild keys by the take clock
    }
    ~HeldTake() {
        host::DeleteAllComponents();
        host::ResetState();
    }
    VerimastSolver* device;
};

// Keys on the camera's translation X after a rebuild; a rebuild that made
// none would time an early return.
int RebuiltKeys(const VerimastSolver& pDevice) {
    FBAnimationNode* in = pDevice.State().nodes[kNodeTranslation];
    FBAnimationNode* record = in ? in->GetAnimationToRecord() : nullptr;
    FBFCurve* curve = record && record->Nodes.GetCount() > 0 ? record->Nodes[0]->FCurve : nullptr;
    return curve ? curve->KeyGetCount() : 0;
}

void BM_KeysFromCache(benchmark::State& state) {
    HeldTake take(int(state.range(0)));
    if (take.device->TakePacketCount() != state.range(0)) return state.SkipWithError("packets lost on loopback");
    auto start = std::chrono::steady_clock::now();
    take.device->KeysFromCache();
    state.counters["first_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (RebuiltKeys(*take.device) != state.range(0)) return state.SkipWithError("the rebuild made no keys");
    for (auto _ : state) take.device->KeysFromCache();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeysFromCache)->Arg(9000)->Arg(90000)->Arg(360000)->Unit(benchmark::kMillisecond);

// What the user meets: the first rebuild of a take just recorded, into
// curves without keys (one per run, on a take of its own).
void BM_KeysFromCacheFirst(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        HeldTake take(int(state.range(0)));
        state.ResumeTiming();
        if (take.device->TakePacketCount() != state.range(0)) return state.SkipWithError("packets lost on loopback");
        auto start = std::chrono::steady_clock::now();
        take.device->KeysFromCache();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (RebuiltKeys(*take.device) != state.range(0)) return state.SkipWithError("the rebuild made no keys");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeysFromCacheFirst)->Arg(360000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Its baseline the same way: the first decoding of packets just written
// into fresh memory.
void BM_DecodeTakeFirst(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        std::vector<uint8_t> packets(size_t(n) * 64);
        for (int k = 0; k < n; ++k) TakePacket(k, packets.data() + size_t(k) * 64);
        NVerimast::SVerimast_Packet s;
        auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < n; ++k) NVerimast::UnPackData(s, 25.0, packets.data() + size_t(k) * 64, false, true);
        benchmark::DoNotOptimize(s);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeTakeFirst)->Arg(360000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same packets as a take holds, decoded one after the other.
void BM_DecodeTake(benchmark::State& state) {
    const int n = int(state.range(0));
    std::vector<uint8_t> packets(size_t(n) * 64);
    for (int k = 0; k < n; ++k) TakePacket(k, packets.data() + size_t(k) * 64);
    NVerimast::SVerimast_Packet s;
    for (auto _ : state) {
        for (int k = 0; k < n; ++k) NVerimast::UnPackData(s, 25.0, packets.data() + size_t(k) * 64, false, true);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeTake)->Arg(9000)->Arg(90000)->Arg(360000)->Unit(benchmark::kMillisecond);

// The floor of a rebuild: 16 curves' keys written into memory mapped for
// them, as a rebuild's new curves are.
void BM_BareKeyFill(benchmark::State& state) {
    const size_t n = size_t(state.range(0)), bytes = n * sizeof(FBFCurveKey);
    for (auto _ : state) {
        for (int c = 0; c < 16; ++c) {
            void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED) return state.SkipWithError("mmap");
            auto* keys = static_cast<FBFCurveKey*>(p);
            for (size_t k = 0; k < n; ++k)
                keys[k] = {FBTime(int64_t(k) * 28224000), double(k) * 0.001, kFBInterpolationConstant,
                           kFBTangentModeAuto};
            benchmark::DoNotOptimize(keys);
            benchmark::ClobberMemory();
            munmap(p, bytes);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareKeyFill)->Arg(90000)->Arg(360000)->Unit(benchmark::kMillisecond);

}  // namespace

VERIMAST_RATIO("BM_KeysFromCache/90000", "BM_DecodeTake/90000", "one-hour take rebuild / decoding its packets");
VERIMAST_RATIO_AIM("BM_KeysFromCacheFirst/360000/iterations:3/manual_time",
                   "BM_DecodeTakeFirst/360000/iterations:3/manual_time",
                   "four-hour take's first rebuild / its packets' first decoding", "at most 80");
VERIMAST_RATIO("BM_KeysFromCache/360000", "BM_DecodeTake/360000",
               "four-hour take rebuild / decoding its packets (warm loop)");
VERIMAST_RATIO("BM_KeysFromCache/90000", "BM_KeysFromCache/9000", "rebuild of 90,000 packets / of 9,000 (linear: 10)");
VERIMAST_RATIO("BM_KeysFromCache/90000", "BM_BareKeyFill/90000",
               "one-hour take rebuild / bare fill of its keys (floor)");
VERIMAST_RATIO("BM_KeysFromCache/360000", "BM_BareKeyFill/360000",
               "four-hour take rebuild / bare fill of its keys (floor)");
