// Saving and opening a scene with one camera keyed at 25 Hz for an hour
// (90 000 keys on each of 18 channels), against the file operation each does
// (a new file written beside the old and renamed over it; the file read into
// fresh memory), against the save as zlib made it, and against Assimp reading
// the same file.
#include <benchmark/benchmark.h>

#include <host_threads.h>
#include <scene_files.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "file_bytes.h"
#include "bench_folder.h"
#include "ratio.h"
#include "scene_builders.h"

using namespace ORSDK2015;

namespace {

constexpr int kKeys = 90000;

const std::string& Folder() {
    static bench::BenchFolder folder("verimast-scene-bench");
    return folder.Path();
}

void BuildScene() { bench::BuildTakeScene(kKeys); }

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

std::string SceneFileBytes() {
    std::string bytes(SceneBytes(), '\0');
    if (!bench::ReadWhole(ScenePath(), &bytes[0], bytes.size())) bytes.clear();
    return bytes;
}

// The save's own file operation: a new file beside the target, renamed over it.
void BM_WriteSceneBytesNewFileOver(benchmark::State& state) {
    std::string bytes = SceneFileBytes(), path = Folder() + "/plain.bin";
    for (auto _ : state)
        if (!bench::WriteNewFileOver(path, bytes)) state.SkipWithError("write");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The limit: a new file of that size, no file replaced.
void BM_WriteSceneBytesNewFile(benchmark::State& state) {
    std::string bytes = SceneFileBytes(), path = Folder() + "/new.bin";
    for (auto _ : state)
        if (!bench::WriteNewFile(path, bytes)) state.SkipWithError("write");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void Save(benchmark::State& state, orhost::fbx::Deflater deflater) {
    ScenePath();
    BuildScene();
    std::string path = Folder() + "/save.fbx", error;
    for (auto _ : state)
        if (!orhost::files::SaveScene(path, nullptr, error, deflater)) state.SkipWithError(error.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SceneBytes()));
}
void BM_SaveHourScene(benchmark::State& s) { Save(s, orhost::fbx::Deflater::kLibdeflate); }
// The save as it was: the arrays deflated by zlib at its fastest level.
void BM_SaveHourSceneZlib(benchmark::State& s) { Save(s, orhost::fbx::Deflater::kZlib); }

// The open's own file operation: the whole file read into new memory.
void BM_ReadSceneBytesFresh(benchmark::State& state) {
    const std::string& path = ScenePath();
    std::size_t size = SceneBytes();
    for (auto _ : state)
        if (!bench::ReadIntoFreshMemory(path, size)) state.SkipWithError("short read");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// The limit: the file read into a buffer already there.
void BM_ReadSceneBytesReused(benchmark::State& state) {
    const std::string& path = ScenePath();
    std::vector<char> buffer(SceneBytes(), 1);
    for (auto _ : state) {
        if (!bench::ReadIntoBuffer(path, buffer)) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

void BM_OpenHourScene(benchmark::State& state) {
    const std::string& path = ScenePath();
    std::string error;
    for (auto _ : state)
        if (!orhost::files::OpenScene(path, false, error)) state.SkipWithError(error.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SceneBytes()));
}

// The same open on one thread: what the helpers' threads buy.
void BM_OpenHourSceneOneThread(benchmark::State& state) {
    const std::string& path = ScenePath();
    std::string error;
    orhost::fbx::LimitThreads(1);
    for (auto _ : state)
        if (!orhost::files::OpenScene(path, false, error)) state.SkipWithError(error.c_str());
    orhost::fbx::LimitThreads(0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SceneBytes()));
}

// The nearest peer: Assimp reading the same file, no post-processing asked.
void BM_AssimpReadHourScene(benchmark::State& state) {
    const std::string& path = ScenePath();
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (!scene || scene->mNumAnimations == 0) state.SkipWithError(importer.GetErrorString());
        benchmark::DoNotOptimize(scene);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(SceneBytes()));
}

BENCHMARK(BM_WriteSceneBytesNewFileOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSceneBytesNewFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveHourScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveHourSceneZlib)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSceneBytesFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSceneBytesReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHourScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenHourSceneOneThread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AssimpReadHourScene)->Unit(benchmark::kMillisecond);

}  // namespace

VERIMAST_RATIO("BM_SaveHourScene", "BM_WriteSceneBytesNewFileOver",
               "hour scene save / a new file of its bytes renamed over the old");
VERIMAST_RATIO("BM_SaveHourScene", "BM_WriteSceneBytesNewFile", "hour scene save / a new file of its bytes (limit)");
VERIMAST_RATIO_AIM("BM_SaveHourScene", "BM_SaveHourSceneZlib", "hour scene save / the save with zlib's deflate",
                   "at most 0.55");
VERIMAST_RATIO("BM_OpenHourScene", "BM_ReadSceneBytesFresh", "hour scene open / its bytes read into fresh memory");
VERIMAST_RATIO("BM_OpenHourScene", "BM_ReadSceneBytesReused",
               "hour scene open / its bytes read into a reused buffer (limit)");
// Both in a warm loop; the aim (at most 0.8) is held in fresh processes
// (scripts/bench-first-call.py).
VERIMAST_RATIO("BM_OpenHourScene", "BM_AssimpReadHourScene",
               "hour scene open / Assimp ReadFile of the same file (warm loop)");
VERIMAST_RATIO("BM_OpenHourSceneOneThread", "BM_OpenHourScene", "hour scene open on one thread / on the allowed cores");
VERIMAST_RATIO("BM_OpenHourSceneOneThread", "BM_AssimpReadHourScene",
               "hour scene open on one thread / Assimp ReadFile of the same file");
