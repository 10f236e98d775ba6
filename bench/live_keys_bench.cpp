// Live keys: a take recorded for eight hours at 25 Hz, a key a frame on each
// of 18 curves (the camera's channels), as the host keys them while it
// records. Each step adds the frame's 18 keys; the worst step is what one
// evaluation may wait for, the mean what evaluations cost on the whole.
#include <benchmark/benchmark.h>

#include <fbsdk/fbsdk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "ratio.h"

using namespace ORSDK2015;

namespace {

constexpr int kCurves = 18;
constexpr int kFrames = 8 * 3600 * 25;

struct Steps {
    double worstSeconds = 0;
    double meanSeconds = 0;
};

Steps RecordLive() {
    std::vector<std::unique_ptr<FBFCurve>> curves;
    for (int c = 0; c < kCurves; ++c) curves.push_back(std::make_unique<FBFCurve>());
    using Clock = std::chrono::steady_clock;
    Steps s;
    const Clock::time_point begin = Clock::now();
    for (int k = 0; k < kFrames; ++k) {
        FBTime t;
        t.SetFrame(k, kFBTimeMode25Frames);
        const Clock::time_point a = Clock::now();
        for (int c = 0; c < kCurves; ++c) curves[c]->KeyAdd(t, std::sin(0.001 * k + c));
        s.worstSeconds = std::max(s.worstSeconds, std::chrono::duration<double>(Clock::now() - a).count());
    }
    s.meanSeconds = std::chrono::duration<double>(Clock::now() - begin).count() / kFrames;
    return s;
}

const Steps& Recorded() {
    static const Steps steps = RecordLive();
    return steps;
}

void Report(benchmark::State& state, double seconds) {
    for (auto _ : state) state.SetIterationTime(seconds);
    state.counters["worst_ms"] = Recorded().worstSeconds * 1e3;
    state.counters["mean_us"] = Recorded().meanSeconds * 1e6;
}

void BM_LiveKeysWorstStep(benchmark::State& state) { Report(state, Recorded().worstSeconds); }
void BM_LiveKeysMeanStep(benchmark::State& state) { Report(state, Recorded().meanSeconds); }
BENCHMARK(BM_LiveKeysWorstStep)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveKeysMeanStep)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace

VERIMAST_RATIO("BM_LiveKeysWorstStep/iterations:1/manual_time", "BM_LiveKeysMeanStep/iterations:1/manual_time",
               "worst / mean step of an 8-hour live take, 18 curves (worst_ms: aim at most 5)");
