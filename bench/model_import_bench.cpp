// Importing model files into a namespace, and deleting it again, against
// Assimp parsing the same file alone: glTF files of many flat nodes (every
// node a new object of the scene, named and listed) and an OBJ file of one
// face of 100 000 corners. Time per object must not grow with the objects.
#include <benchmark/benchmark.h>

#include <scene_files.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ratio.h"
#include "temp_folder.h"

using namespace ORSDK2015;

namespace {

// A private folder for the run, removed at exit.
const std::string& Folder() {
    static TempFolder folder;
    return folder.Path();
}

// Nodes all named "node": each new one finds its name taken.
std::string FlatGltf(int nodes) {
    std::string path = Folder() + "/flat" + std::to_string(nodes) + ".gltf";
    if (std::filesystem::exists(path)) return path;
    std::string list, roots;
    for (int i = 0; i < nodes; ++i) {
        list += i ? ",{\"name\":\"node\"}" : "{\"name\":\"node\"}";
        roots += (i ? "," : "") + std::to_string(i);
    }
    std::ofstream(path) << "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" << roots
                        << "]}],\"nodes\":[" << list << "]}";
    return path;
}

std::string ObjFace(int corners) {
    std::string path = Folder() + "/face" + std::to_string(corners) + ".obj";
    if (std::filesystem::exists(path)) return path;
    std::ofstream out(path);
    for (int i = 0; i < corners; ++i) out << "v " << i % 317 << " 0 " << i / 317 << "\n";
    out << "f";
    for (int i = 1; i <= corners; ++i) out << " " << i;
    out << "\n";
    return path;
}

void Parse(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        Assimp::Importer importer;
        if (!importer.ReadFile(path, 0)) state.SkipWithError(importer.GetErrorString());
    }
}

void ImportAndDelete(benchmark::State& state, const std::string& path) {
    host::SetTraceToStderr(false);
    host::SetTraceFile("");
    host::ResetState();
    orhost::files::Install();
    std::string error;
    for (auto _ : state) {
        if (!orhost::files::ImportModel("Bench", path, error)) state.SkipWithError(error.c_str());
        FBScene::TheOne().NamespaceDelete("Bench");
    }
}

void BM_ParseFlatGltf(benchmark::State& state) { Parse(state, FlatGltf(int(state.range(0)))); }
void BM_ImportFlatGltf(benchmark::State& state) { ImportAndDelete(state, FlatGltf(int(state.range(0)))); }
void BM_ParseObjFace(benchmark::State& state) { Parse(state, ObjFace(100000)); }
void BM_ImportObjFace(benchmark::State& state) { ImportAndDelete(state, ObjFace(100000)); }

BENCHMARK(BM_ParseFlatGltf)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFlatGltf)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseObjFace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportObjFace)->Unit(benchmark::kMillisecond);

}  // namespace

VERIMAST_RATIO("BM_ImportFlatGltf/10000", "BM_ParseFlatGltf/10000", "10 000 glTF nodes imported / parsed");
VERIMAST_RATIO("BM_ImportFlatGltf/40000", "BM_ParseFlatGltf/40000", "40 000 glTF nodes imported / parsed");
VERIMAST_RATIO("BM_ImportObjFace", "BM_ParseObjFace", "OBJ face of 100 000 corners imported / parsed");
