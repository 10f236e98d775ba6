// Rebuilding a take's camera curves from its recorded packets, against
// decoding the same packets alone. The device is built into the benchmark
// (not loaded) so that the rebuild can run on one held take again and again.
#include <benchmark/benchmark.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <memory>
#include <string>

#include "loopback.h"
#include "loopback_device.h"
#include "ratio.h"
#include "verimast/datalink.h"
#include "verimast_solver.h"
#include "wire_encoder.h"

using namespace ORSDK2015;

FBSDK_IMPLEMENT_CLASS(VerimastSolver)

namespace {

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
                VerimastWire::WireFields f;
                f.packetNumber = uint32_t(n);
                f.frameWord = VerimastWire::TimeCodeWord(n / 90000, (n / 1500) % 60, (n / 25) % 60, n % 25);
                f.x = 0.001f * float(n % 1000);
                f.zoom = -35.0f;
                f.focus = -0.5f;
                Bytes p(64);
                VerimastWire::EncodeWirePacket(f, p.data());
                tx.Send(p);
            }
            Settle();
            device->Link().FetchDataPacket(s, 0, count, false);
        }
        device->EndTake();
    }
    ~HeldTake() {
        host::DeleteAllComponents();
        host::ResetState();
    }
    VerimastSolver* device;
};

void BM_KeysFromCache(benchmark::State& state) {
    HeldTake take(int(state.range(0)));
    if (take.device->TakePacketCount() != state.range(0)) return state.SkipWithError("packets lost on loopback");
    for (auto _ : state) take.device->KeysFromCache();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeysFromCache)->Arg(9000)->Arg(90000)->Unit(benchmark::kMillisecond);

void BM_DecodeTake(benchmark::State& state) {
    HeldTake take(int(state.range(0)));
    NVerimast::CVerimast_Hardware& link = take.device->Link();
    const int n = take.device->TakePacketCount();
    NVerimast::SVerimast_Packet s;
    for (auto _ : state) {
        for (int k = 0; k < n; ++k) NVerimast::UnPackData(s, 25.0, link.GetRawPacketData(k), false, true);
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeTake)->Arg(9000)->Arg(90000)->Unit(benchmark::kMillisecond);

}  // namespace

VERIMAST_RATIO("BM_KeysFromCache/90000", "BM_DecodeTake/90000", "one-hour take rebuild / decoding its packets");
VERIMAST_RATIO("BM_KeysFromCache/90000", "BM_KeysFromCache/9000", "rebuild of 90,000 packets / of 9,000 (linear: 10)");
