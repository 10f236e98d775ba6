// Scenes of production size: building and saving, and opening, a scene of
// crane-like groups (a null and nine meshes each) at 1x and 4x the models,
// and a take's auto-save (its camera and "Root" alone, selected) in an empty
// scene and in one of 18 500 other models. Linear work reads 4 between the
// sizes, and the same figure for the take whatever else the scene holds.
#include <benchmark/benchmark.h>

#include <scene_files.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench_folder.h"
#include "ratio.h"
#include "scene_builders.h"

using namespace ORSDK2015;

namespace {

const std::string& Folder() {
    static bench::BenchFolder folder("verimast-scale-bench");
    return folder.Path();
}

void Reset() { bench::ResetScene(); }

using bench::AddGroups;
using bench::kMeshesPerGroup;

void BM_BuildAndSaveModels(benchmark::State& state) {
    const std::string path = Folder() + "/models.fbx";
    std::string error;
    for (auto _ : state) {
        state.PauseTiming();
        Reset();
        state.ResumeTiming();
        AddGroups(int(state.range(0)));
        if (!orhost::files::SaveScene(path, nullptr, error)) state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * (kMeshesPerGroup + 1));
    Reset();
}
BENCHMARK(BM_BuildAndSaveModels)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_OpenModels(benchmark::State& state) {
    const std::string path = Folder() + "/open-" + std::to_string(state.range(0)) + ".fbx";
    std::string error;
    Reset();
    AddGroups(int(state.range(0)));
    if (!orhost::files::SaveScene(path, nullptr, error)) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        Reset();
        state.ResumeTiming();
        if (!orhost::files::OpenScene(path, false, error)) state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0) * (kMeshesPerGroup + 1));
    Reset();
}
BENCHMARK(BM_OpenModels)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// A one-minute take at 25 Hz on a camera under "Root", saved as the device
// saves it: the user's selection put aside, the two selected, a selected-only
// save, the selection put back.
void BM_TakeSaveInScene(benchmark::State& state) {
    FBCamera* camera = bench::BuildTakeAmong(int(state.range(0)));
    const std::string path = Folder() + "/take.fbx";
    for (auto _ : state)
        if (!bench::SaveTakeAsTheDeviceDoes(camera, path)) state.SkipWithError("save");
    Reset();
}
BENCHMARK(BM_TakeSaveInScene)->Arg(0)->Arg(18500)->Unit(benchmark::kMillisecond);

}  // namespace

// In one process the sizes meet each other's freed memory; the aims are held
// in fresh processes (scripts/bench-first-call.py).
VERIMAST_RATIO("BM_BuildAndSaveModels/2000", "BM_BuildAndSaveModels/500",
               "building and saving 20 000 models / 5 000 (linear: 4; warm loop)");
VERIMAST_RATIO("BM_OpenModels/2000", "BM_OpenModels/500", "opening 20 000 models / 5 000 (linear: 4; warm loop)");
VERIMAST_RATIO_AIM("BM_TakeSaveInScene/18500", "BM_TakeSaveInScene/0",
                   "a take's auto-save among 18 500 models / in an empty scene", "at most 2");
