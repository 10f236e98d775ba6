// Saving and opening a scene with one camera keyed at 25 Hz for an hour
// (90 000 keys on each of 18 channels), against writing and reading the same
// number of bytes plainly.
#include <benchmark/benchmark.h>

#include <scene_files.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "ratio.h"

using namespace ORSDK2015;

namespace {

constexpr int kKeys = 90000;

// A private folder for the run, removed at exit.
struct BenchFolder {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("verimast-scene-bench-" + std::to_string(long(getpid())))).string();
  BenchFolder() { std::filesystem::create_directories(path); }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::string& Folder() {
  static BenchFolder folder;
  return folder.path;
}

// Translation, rotation, field of view, seven numbers and the time code: 18 channels.
void BuildScene() {
  host::SetTraceToStderr(false);
  host::SetTraceFile("");
  host::ResetState();
  orhost::files::Install();
  FBPlayerControl::TheOne().SetTransportFps(kFBTimeMode25Frames);
  auto* cam = new FBCamera("Verimast:Camera");
  std::vector<FBProperty*> props = {&cam->Translation, &cam->Rotation, &cam->FieldOfView};
  for (const char* n : {"Zoom", "Focus", "Iris", "TrackPos", "Packet Number", "Specific Distance", "Frame"})
    props.push_back(cam->PropertyCreate(n, kFBPT_double, "Number", true, false));
  props.push_back(cam->PropertyCreate("TimeCode", kFBPT_Vector4D, "Vector4D", true, false));
  for (FBProperty* p : props) {
    p->SetAnimated(true);
    FBAnimationNode* node = p->GetAnimationNode();
    for (int c = 0; c < (node->FCurve ? 1 : node->Nodes.GetCount()); ++c) {
      FBFCurve* curve = node->FCurve ? node->FCurve : node->Nodes[c]->FCurve;
      curve->EditBegin(kKeys);
      for (int k = 0; k < kKeys; ++k) {
        FBTime t;
        t.SetFrame(k, kFBTimeMode25Frames);
        curve->KeyAdd(t, 30 + 20 * std::sin(0.001 * k + c));
      }
      curve->EditEnd();
    }
  }
}

const std::string& ScenePath() {
  static std::string path = [] {
    BuildScene();
    std::string p = Folder() + "/hour.fbx", error;
    orhost::files::SaveScene(p, nullptr, error);
    return p;
  }();
  return path;
}

std::size_t SceneBytes() { return std::filesystem::file_size(ScenePath()); }

void BM_PlainWriteSceneBytes(benchmark::State& state) {
  std::string bytes(SceneBytes(), 'x');
  std::string path = Folder() + "/plain.bin";
  for (auto _ : state) {
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_SaveHourScene(benchmark::State& state) {
  ScenePath();
  BuildScene();
  std::string path = Folder() + "/save.fbx", error;
  for (auto _ : state)
    if (!orhost::files::SaveScene(path, nullptr, error)) state.SkipWithError(error.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SceneBytes()));
}

void BM_PlainReadSceneBytes(benchmark::State& state) {
  const std::string& path = ScenePath();
  std::size_t size = SceneBytes();
  for (auto _ : state) {
    std::unique_ptr<char[]> bytes(new char[size]);
    FILE* f = std::fopen(path.c_str(), "rb");
    std::size_t got = std::fread(bytes.get(), 1, size, f);
    std::fclose(f);
    benchmark::DoNotOptimize(bytes.get());
    if (got != size) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_OpenHourScene(benchmark::State& state) {
  const std::string& path = ScenePath();
  std::string error;
  for (auto _ : state)
    if (!orhost::files::OpenScene(path, false, error)) state.SkipWithError(error.c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SceneBytes()));
}

BENCHMARK(BM_PlainWriteSceneBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveHourScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadSceneBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHourScene)->Unit(benchmark::kMillisecond);

}  // namespace

VERIMAST_RATIO("BM_SaveHourScene", "BM_PlainWriteSceneBytes", "hour scene save / plain write of its bytes");
VERIMAST_RATIO("BM_OpenHourScene", "BM_PlainReadSceneBytes", "hour scene open / plain read of its bytes");
