// The device's evaluation in the stand-in host: one host evaluation with a
// new packet waiting, against the link's own fetch of the same packet; and
// the same evaluation driving a crane model, against the one without.
#include <benchmark/benchmark.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <string>

#include "loopback.h"
#include "scene_files.h"
#include "ratio.h"
#include "verimast/datalink.h"
#include "wire_encoder.h"

using namespace ORSDK2015;

namespace {

struct Crane {
    explicit Crane(int port) : tx(port) {}
    void Send() {
        VerimastWire::WireFields f;
        f.packetNumber = ++number;
        f.frameWord = VerimastWire::TimeCodeWord(10, 0, (number / 25) % 60, number % 25);
        f.x = 1.0f + 0.001f * float(number % 1000);
        f.zoom = -35.0f;
        f.focus = -0.5f;
        Bytes p(64);
        VerimastWire::EncodeWirePacket(f, p.data());
        tx.Send(p);
    }
    UdpSender tx;
    uint32_t number = 0;
};

bool LoadPlugin() {
    static bool loaded = [] {
        std::string error;
        host::SetTraceToStderr(false);
        host::SetTraceFile("");
        return host::LoadPlugin(VERIMAST_PLUGIN, error);
    }();
    return loaded;
}

// A packet sent, then one host evaluation: the device fetches, converts and
// writes the camera's nine channels, which the host applies; with a crane
// preset, it also solves the rig and writes the crane's joints.
void EvaluateNewPacket(benchmark::State& state, const char* cranePreset) {
    if (!LoadPlugin()) return state.SkipWithError("cannot load the plug-in");
    host::ResetState();
    orhost::files::Install();
    std::string error;
    int port = FreeUdpPort();
    FBComponent* d = host::CreateObject("Browsing/Templates/Devices", "Verimast Device", "bench", error);
    if (!d) return state.SkipWithError(error.c_str());
    std::string e;
    d->PropertyList.Find("Auto Connect")->SetText("false", e);
    host::RunIdle();
    if (cranePreset) {
        d->PropertyList.Find("Camera Crane Presets")->SetText(cranePreset, e);
        host::RunIdle();
        if (!FBSystem::TheOne().Scene->FindComponent("Verimast:Model:jointHead"))
            return state.SkipWithError("the crane model did not load");
    }
    d->PropertyList.Find("Use UDP Communication")->SetText("true", e);
    d->PropertyList.Find("Network Port")->SetText(std::to_string(port).c_str(), e);
    d->PropertyList.Find("Active")->SetText("true", e);
    host::RunIdle();
    FBComponent* camera = FBSystem::TheOne().Scene->FindComponent("Verimast:Camera");
    if (!camera) return state.SkipWithError("no camera bound");
    FBProperty* translation = camera->PropertyList.Find("Lcl Translation");
    Crane crane(port);
    double value[3];
    for (auto _ : state) {
        crane.Send();
        host::Evaluate();
        translation->GetDoubles(value, 3);
        benchmark::DoNotOptimize(value[0]);
    }
    host::DeleteAllComponents();
    host::ResetState();
}
void BM_DeviceEvaluateNewPacket(benchmark::State& state) { EvaluateNewPacket(state, nullptr); }
void BM_DeviceEvaluateNewPacketWithCrane(benchmark::State& state) { EvaluateNewPacket(state, "Verimast VX-8 Compact"); }
BENCHMARK(BM_DeviceEvaluateNewPacket)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceEvaluateNewPacketWithCrane)->Unit(benchmark::kMicrosecond);

// The same packet through the link alone.
void BM_LinkFetchNewPacket(benchmark::State& state) {
    int port = FreeUdpPort();
    NVerimast::CVerimast_Hardware link;
    NVerimast::SOptions o;
    NVerimast::SetDefaultOptions(o);
    o.useUdp = true;
    o.port = port;
    link.Init(false, false, true);
    if (!link.Open(o)) return state.SkipWithError("cannot bind");
    Crane crane(port);
    NVerimast::SVerimast_Packet s;
    uint64_t count = 0;
    for (auto _ : state) {
        crane.Send();
        benchmark::DoNotOptimize(link.FetchDataPacket(s, 0, count, false));
    }
}
BENCHMARK(BM_LinkFetchNewPacket)->Unit(benchmark::kMicrosecond);

}  // namespace

VERIMAST_RATIO("BM_DeviceEvaluateNewPacket", "BM_LinkFetchNewPacket", "device evaluation / link fetch, new packet");
VERIMAST_RATIO("BM_DeviceEvaluateNewPacketWithCrane", "BM_DeviceEvaluateNewPacket",
               "device evaluation with a crane / without, new packet");
