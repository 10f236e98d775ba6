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

using namespace ORSDK2015;

namespace {

constexpr int kMeshesPerGroup = 9;

const std::string& Folder() {
    static bench::BenchFolder folder("verimast-scale-bench");
    return folder.Path();
}

void Reset() {
    host::SetTraceToStderr(false);
    host::SetTraceFile("");
    host::ResetState();
    orhost::files::Install();
}

// A unit cube, shared by every mesh model.
std::shared_ptr<const FBModelMesh> Cube() {
    static const std::shared_ptr<const FBModelMesh> cube = [] {
        auto m = std::make_shared<FBModelMesh>();
        for (int i = 0; i < 8; ++i) m->vertices.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1);
        m->triangles = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                        2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};
        m->color = FBColor(0.6, 0.6, 0.6);
        return m;
    }();
    return cube;
}

// `groups` groups of a null and its meshes: ten models each.
void AddGroups(int groups) {
    for (int g = 0; g < groups; ++g) {
        std::string name = "Crane " + std::to_string(g);
        auto* root = new FBModelNull((name + ":Base").c_str());
        root->Translation = FBVector3d(g % 100 * 10.0, 0, g / 100 * 10.0);
        for (int k = 0; k < kMeshesPerGroup; ++k) {
            auto* part = new FBModel((name + ":Part " + std::to_string(k)).c_str());
            part->Parent = root;
            part->Translation = FBVector3d(0, k, 0);
            part->SetMesh(Cube());
        }
    }
}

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
    Reset();
    FBPlayerControl::TheOne().SetTransportFps(kFBTimeMode25Frames);
    AddGroups(int(state.range(0)) / (kMeshesPerGroup + 1));
    auto* root = new FBModelNull("Root");
    auto* camera = new FBCamera("Verimast:Camera");
    camera->Parent = root;
    for (FBProperty* p : {static_cast<FBProperty*>(&camera->Translation), static_cast<FBProperty*>(&camera->Rotation),
                          static_cast<FBProperty*>(&camera->FieldOfView)}) {
        p->SetAnimated(true);
        FBAnimationNode* node = p->GetAnimationNode();
        for (int c = 0; c < (node->FCurve ? 1 : node->Nodes.GetCount()); ++c) {
            FBFCurve* curve = node->FCurve ? node->FCurve : node->Nodes[c]->FCurve;
            curve->EditBegin(1500);
            for (int k = 0; k < 1500; ++k) {
                FBTime t;
                t.SetFrame(k, kFBTimeMode25Frames);
                curve->KeyAdd(t, 30 + 20 * std::sin(0.01 * k + c));
            }
            curve->EditEnd();
        }
    }
    const std::string path = Folder() + "/take.fbx";
    for (auto _ : state) {
        FBModelList* selection = FBCreateModelList();
        FBGetSelectedModels(*selection);
        camera->Selected = true;
        root->Selected = true;
        FBFbxOptions options(false);
        options.SaveSelectedModelsOnly = true;
        options.Models = kFBElementActionSave;
        options.Cameras = kFBElementActionSave;
        options.Takes = kFBElementActionSave;
        if (!FBApplication::TheOne().FileSave(path.c_str(), &options)) state.SkipWithError("save");
        camera->Selected = false;
        root->Selected = false;
        FBDestroyModelList(selection);
    }
    Reset();
}
BENCHMARK(BM_TakeSaveInScene)->Arg(0)->Arg(18500)->Unit(benchmark::kMillisecond);

}  // namespace

VERIMAST_RATIO_AIM("BM_BuildAndSaveModels/2000", "BM_BuildAndSaveModels/500",
                   "building and saving 20 000 models / 5 000 (linear: 4)", "at most 5");
VERIMAST_RATIO_AIM("BM_OpenModels/2000", "BM_OpenModels/500", "opening 20 000 models / 5 000 (linear: 4)",
                   "at most 5");
VERIMAST_RATIO_AIM("BM_TakeSaveInScene/18500", "BM_TakeSaveInScene/0",
                   "a take's auto-save among 18 500 models / in an empty scene", "at most 2");
