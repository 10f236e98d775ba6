// `cgi plot` of a take whose time code jumps at every record (20 000 marks)
// against the same take stepping one frame a record (no marks): the marks
// are grouped in one pass, so they add little to drawing the series.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "ratio.h"
#include "take_plot.h"
#include "take_timing.h"
#include "verimast/cgi_take.h"
#include "wire_encoder.h"

using namespace NVerimast;

namespace {

constexpr size_t kRecords = 20000;

// Frames of 25 a second from 10:00:00:00, `step` frames a record.
SCgiTake Take(unsigned step) {
    SCgiTake take;
    take.form = ECgiForm::kBinary;
    take.records.resize(kRecords);
    for (size_t n = 0; n < kRecords; ++n) {
        VerimastWire::WireFields f;
        const size_t frame = n * step;
        f.packetNumber = uint32_t(n + 1);
        f.frameWord = VerimastWire::TimeCodeWord(unsigned(10 + frame / 90000), unsigned(frame / 1500) % 60,
                                                 unsigned(frame / 25) % 60, unsigned(frame % 25));
        f.x = float(n % 500) * 0.01f, f.pan = float(n % 360), f.zoom = -35.0f, f.focus = -0.25f, f.iris = -2.8f;
        VerimastWire::EncodeWirePacket(f, take.records[n].data());
    }
    return take;
}

void Plot(benchmark::State& state, unsigned step) {
    const SCgiTake take = Take(step);
    const TakeTiming timing = TimeTake(take.records);
    const std::string out =
        (std::filesystem::temp_directory_path() / ("verimast-plot-bench-" + std::to_string(long(getpid())) + ".png"))
            .string();
    for (auto _ : state) {
        std::string error;
        if (!PlotTake(take, timing, 0, "bench.cgi", out.c_str(), error)) state.SkipWithError(error.c_str());
    }
    std::remove(out.c_str());
}

void BM_PlotSteadyTake(benchmark::State& state) { Plot(state, 1); }
void BM_PlotJumpingTake(benchmark::State& state) { Plot(state, 2); }

}  // namespace

BENCHMARK(BM_PlotSteadyTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotJumpingTake)->Unit(benchmark::kMillisecond);
VERIMAST_RATIO_AIM("BM_PlotJumpingTake", "BM_PlotSteadyTake",
                   "cgi plot: 20 000 time-code jumps marked against none", "below 2");
