// One rig solve against one forward pass of the same crane; the solve is
// four to six passes plus the swing, tilt and neck geometry.
#include <benchmark/benchmark.h>

#include <cmath>

#include "ratio.h"
#include "rig_fixture.h"

namespace {

const rig::Mat4 kIdentity;

// A target circling in front of the crane, so every solve has work to do.
rig::Vec3 Target(int step) {
    double t = step * 0.04;
    return {300 * std::sin(t), 260 + 80 * std::sin(0.7 * t), -600 + 150 * std::cos(t)};
}

void BM_CraneEvaluateJoints(benchmark::State& state) {
    CraneRig rig = rigtest::BoundRig(2);
    for (auto _ : state) {
        rig::Mat4 head = rig.EvaluateJoints(kIdentity);
        benchmark::DoNotOptimize(head);
    }
}

void BM_CraneSolvePose(benchmark::State& state) {
    CraneRig rig = rigtest::BoundRig(2);
    rig.stabilize = true;
    int step = 0;
    for (auto _ : state) {
        rig.SolveCranePose(kIdentity, Target(step++), kIdentity, 20, 5, 1);
        benchmark::DoNotOptimize(rig.global[kJointHead]);
    }
}

}  // namespace

BENCHMARK(BM_CraneEvaluateJoints);
BENCHMARK(BM_CraneSolvePose);

VERIMAST_RATIO("BM_CraneSolvePose", "BM_CraneEvaluateJoints", "crane solve / one forward pass of 13 joints");
