// The HUD: one frame of the overlay manipulator (toolkit frame and GL render
// of the live panel with a message) against the viewer's redraw of the same
// 800 x 600 pane without it, in the same context.
#include <benchmark/benchmark.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <orhost/viewer.h>

#include <GL/gl.h>

#include <string>

#include "hud_message_queue.h"
#include "loopback.h"
#include "loopback_device.h"
#include "ratio.h"
#include "verimast_manip.h"
#include "verimast_solver.h"
#include "wire_encoder.h"

using namespace ORSDK2015;
namespace viewer = orhost::viewer;

FBSDK_IMPLEMENT_CLASS(VerimastManip)

namespace {

// A device receiving on loopback (so the panel shows its live view), its HUD
// manipulator, and the viewer open.
struct HudScene {
    HudScene() {
        int port = FreeUdpPort();
        device = NewLoopbackDevice(port, {{"Show HUD Message Duration", "100000"}});
        UdpSender tx(port);
        FBTime step;
        step.SetSecondDouble(0.04);
        for (uint32_t n = 0; n < 60; ++n) {
            VerimastWire::WireFields f;
            f.packetNumber = n;
            f.frameWord = VerimastWire::TimeCodeWord(10, 0, n / 25, n % 25);
            f.zoom = -35.0f;
            f.focus = -0.5f;
            Bytes p(64);
            VerimastWire::EncodeWirePacket(f, p.data());
            tx.Send(p);
            Settle();
            host::AdvanceTime(step);
            host::Evaluate();
        }
        manip = static_cast<VerimastManip*>(FBGetFBObject(VerimastManip::Create(nullptr, "Verimast Manip", nullptr)));
        ok = manip && viewer::Open(800, 600, error) && viewer::Redraw(error);
        if (ok && device->State().measuredRate <= 0.0) {
            ok = false;
            error = "the device measured no samples";
        }
    }
    ~HudScene() {
        viewer::Close();
        host::DeleteAllComponents();
        host::ResetState();
    }
    VerimastSolver* device = nullptr;
    VerimastManip* manip = nullptr;
    bool ok = false;
    std::string error;
};

// `pFinishEach`: each frame finished (glFinish), as a user sees it drawn;
// else the frames queued and finished once at the end (the warm loop).
void HudFrames(benchmark::State& state, bool pFinishEach) {
    HudScene scene;
    if (!scene.ok) return state.SkipWithError(scene.error.c_str());
    PostHudMessage("Connected on port UDP 15246");
    scene.manip->ViewExpose();  // takes the message: every frame below draws it
    for (auto _ : state) {
        scene.manip->ViewExpose();
        if (pFinishEach) glFinish();
    }
    glFinish();
}

void RedrawsWithoutHud(benchmark::State& state, bool pFinishEach) {
    HudScene scene;
    if (!scene.ok) return state.SkipWithError(scene.error.c_str());
    scene.manip->Active = false;
    std::string error;
    for (auto _ : state) {
        if (!viewer::Redraw(error)) return state.SkipWithError(error.c_str());
        if (pFinishEach) glFinish();
    }
    glFinish();
}

void BM_HudFrame(benchmark::State& state) { HudFrames(state, true); }
void BM_HudFrameQueued(benchmark::State& state) { HudFrames(state, false); }
void BM_RedrawWithoutHud(benchmark::State& state) { RedrawsWithoutHud(state, true); }
void BM_RedrawWithoutHudQueued(benchmark::State& state) { RedrawsWithoutHud(state, false); }
BENCHMARK(BM_HudFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HudFrameQueued)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawWithoutHud)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawWithoutHudQueued)->Unit(benchmark::kMillisecond);

VERIMAST_RATIO_AIM("BM_HudFrame", "BM_RedrawWithoutHud",
                   "one HUD frame vs the viewer's redraw without it, each finished (glFinish)", "at most 0.3");
VERIMAST_RATIO("BM_HudFrameQueued", "BM_RedrawWithoutHudQueued",
               "the same, frames queued and finished once (warm loop)");

}  // namespace
