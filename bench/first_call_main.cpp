// One call as a user meets it: in a fresh process, into memory nothing has
// touched before. `verimast_first_call WHAT ARGS` prints the call's own time
// and the process's peak resident memory on one line:
//   call_ms=12.3 peak_mb=45.6
// WHAT:
//   make-take FILE HOURS      writes a camera keyed for HOURS hours at 25 Hz
//   make-models FILE GROUPS   writes GROUPS groups of a null and nine meshes
//   open FILE                 opens FILE in the host (the scene replaced)
//   assimp FILE               Assimp's ReadFile of FILE, no post-processing
//   build-save FILE GROUPS    builds GROUPS groups and saves the scene
//   take-save FILE MODELS     a one-minute take's save among MODELS models
//   open-one-thread FILE      the open on one thread
//   make-cgi FILE FORM        writes the one-hour take at 100 Hz, FORM 0 binary, 1 text
//   read-cgi FILE             reads a take file (either form)
//   read-bytes FILE           reads FILE's bytes into memory mapped for them
//   strtof FILE, sscanf FILE  a plain line parser over fgets of a text take
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <host_threads.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <sys/resource.h>

#include "file_bytes.h"
#include "scene_builders.h"
#include "take_lines.h"

namespace {

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

int Timed(const std::function<bool(std::string&)>& pCall) {
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = pCall(error);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "verimast_first_call: %s\n", error.c_str());
        return 1;
    }
    std::printf("call_ms=%.3f peak_mb=%.1f\n", ms, PeakMegabytes());
    return 0;
}

bool Save(const std::string& pPath, std::string& pError) { return orhost::files::SaveScene(pPath, nullptr, pError); }

// The take files' calls; -1 when WHAT is none of them.
int TakeCall(const std::string& pWhat, const std::string& pFile, int pN) {
    if (pWhat == "make-cgi") {
        const auto records = bench::TakeRecords(bench::kTakeRecords);
        return Timed([&](std::string& e) {
            int err = 0;
            const auto form = pN ? NVerimast::ECgiForm::kText : NVerimast::ECgiForm::kBinary;
            e = "the take was not written";
            return NVerimast::WriteCgiTake(pFile.c_str(), records.data(), records.size(), form, err) ==
                   NVerimast::ECgiWriteError::kNone;
        });
    }
    if (pWhat == "read-cgi")
        return Timed([&](std::string& e) {
            NVerimast::SCgiTake take;
            return NVerimast::ReadCgiTake(pFile.c_str(), take, e) && take.records.size() == bench::kTakeRecords;
        });
    if (pWhat == "read-bytes")
        return Timed([&](std::string& e) {
            e = "short read";
            return bench::ReadIntoFreshMemory(pFile, bench::FileSize(pFile));
        });
    if (pWhat == "strtof" || pWhat == "sscanf")
        return Timed([&](std::string& e) {
            std::vector<bench::Sample> samples;
            const bool ok = pWhat == "strtof" ? bench::ParseLines<bench::StrtofLine>(pFile.c_str(), samples)
                                              : bench::ParseLines<bench::SscanfLine>(pFile.c_str(), samples);
            e = "lines not read";
            return ok && samples.size() == bench::kTakeRecords;
        });
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: verimast_first_call WHAT FILE [N]\n");
        return 2;
    }
    const std::string what = argv[1], file = argv[2];
    const int n = argc > 3 ? std::atoi(argv[3]) : 0;
    if (const int taken = TakeCall(what, file, n); taken >= 0) return taken;
    if (what == "make-take")
        return Timed([&](std::string& e) {
            bench::BuildTakeScene(n * 90000);
            return Save(file, e);
        });
    if (what == "make-models")
        return Timed([&](std::string& e) {
            bench::ResetScene();
            bench::AddGroups(n);
            return Save(file, e);
        });
    if (what == "open" || what == "open-one-thread") {
        bench::ResetScene();
        if (what == "open-one-thread") orhost::fbx::LimitThreads(1);
        return Timed([&](std::string& e) { return orhost::files::OpenScene(file, false, e); });
    }
    if (what == "assimp")
        return Timed([&](std::string& e) {
            Assimp::Importer importer;
            const aiScene* scene = importer.ReadFile(file, 0);
            if (!scene) e = importer.GetErrorString();
            return scene != nullptr;
        });
    if (what == "build-save") {
        bench::ResetScene();
        return Timed([&](std::string& e) {
            bench::AddGroups(n);
            return Save(file, e);
        });
    }
    if (what == "take-save") {
        ORSDK2015::FBCamera* camera = bench::BuildTakeAmong(n);
        return Timed([&](std::string& e) {
            e = "the save failed";
            return bench::SaveTakeAsTheDeviceDoes(camera, file);
        });
    }
    std::fprintf(stderr, "verimast_first_call: unknown call \"%s\"\n", what.c_str());
    return 2;
}
