// A four-hour take at 100 Hz (1 440 000 packets, 92 MB) recorded packet by
// packet as the evaluation thread does, against appending into room reserved
// for the whole take up front (the cost of the copies alone). Each reports its
// worst single append: the longest the evaluation would stall on growth.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "hardware_impl.h"
#include "ratio.h"

using namespace NVerimast;

namespace {

constexpr size_t kFourHours = size_t(4) * 3600 * 100;

template <class Append>
void TimeEveryAppend(benchmark::State& state, Append&& append) {
    using Clock = std::chrono::steady_clock;
    uint8_t packet[kWirePacketSize] = {};
    double worst_us = 0;
    for (auto _ : state) {
        double total_s = 0;
        for (size_t n = 0; n < kFourHours; ++n) {
            std::memcpy(packet + kWirePacketNumber, &n, 4);
            auto t0 = Clock::now();
            append(packet);
            auto t1 = Clock::now();
            double s = std::chrono::duration<double>(t1 - t0).count();
            total_s += s;
            worst_us = std::max(worst_us, s * 1e6);
        }
        state.SetIterationTime(total_s);
        state.PauseTiming();
        append(nullptr);  // a new take
        state.ResumeTiming();
    }
    state.counters["worst_append_us"] = worst_us;
    state.counters["packets"] = double(kFourHours);
}

void BM_FourHourTakeRecorded(benchmark::State& state) {
    CVerimast_HardwareImpl link;
    link.recording = true;
    link.recorded.ReserveFirstBlock();
    TimeEveryAppend(state, [&](const uint8_t* p) {
        if (p)
            link.RecordPacket(p);
        else
            link.recorded.Clear();
    });
}
BENCHMARK(BM_FourHourTakeRecorded)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_FourHourTakePreallocated(benchmark::State& state) {
    std::vector<CVerimast_HardwareImpl::WirePacket> take;
    take.reserve(kFourHours);
    // Touch every page once, so the baseline pays for copies and nothing else.
    take.resize(kFourHours);
    take.clear();
    TimeEveryAppend(state, [&](const uint8_t* p) {
        if (!p) return take.clear();
        auto& slot = take.emplace_back();
        std::copy(p, p + kWirePacketSize, slot.begin());
    });
}
BENCHMARK(BM_FourHourTakePreallocated)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

VERIMAST_RATIO("BM_FourHourTakeRecorded/iterations:2/manual_time",
               "BM_FourHourTakePreallocated/iterations:2/manual_time", "4-hour take: recording vs preallocated");

}  // namespace
