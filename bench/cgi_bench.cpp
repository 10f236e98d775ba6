// Reading a one-hour take at 100 Hz (360 000 records) in both forms, against
// a plain read of the same file's bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "ratio.h"
#include "verimast/cgi_take.h"
#include "wire_encoder.h"

using namespace NVerimast;

namespace {

constexpr size_t kRecords = 360000;

struct TakeFiles {
    std::string binary, text;
    TakeFiles() {
        std::filesystem::path folder = std::filesystem::temp_directory_path();
        std::string stem = (folder / ("verimast-bench-" + std::to_string(long(getpid())))).string();
        binary = stem + ".cgi";
        text = stem + ".txt";
        std::vector<CgiRecord> records(kRecords);
        for (size_t n = 0; n < kRecords; ++n) {
            VerimastWire::WireFields f;
            double t = double(n) / 100.0;
            f.packetNumber = uint32_t(n + 1);
            f.frameWord = VerimastWire::TimeCodeWord(unsigned(t / 3600), unsigned(t / 60) % 60, unsigned(t) % 60,
                                                     unsigned(n / 4) % 25);
            f.x = float(2 + 3 * std::cos(0.1 * t)), f.y = float(3 * std::sin(0.1 * t)), f.z = float(1.5 + std::sin(t));
            f.pan = float(40 * std::sin(0.1 * t)), f.tilt = float(-5 + 10 * std::sin(0.13 * t)), f.roll = 0.5f;
            f.zoom = float(-(24 + 23 * (1 - std::cos(0.05 * t)))), f.focus = float(-1 / (2 + std::sin(0.07 * t)));
            f.iris = -2.8f, f.track = float(t * 0.01);
            VerimastWire::EncodeWirePacket(f, records[n].data());
            std::fill(records[n].begin(), records[n].begin() + 4, 0);
        }
        int err = 0;
        WriteCgiTake(binary.c_str(), records.data(), records.size(), ECgiForm::kBinary, err);
        WriteCgiTake(text.c_str(), records.data(), records.size(), ECgiForm::kText, err);
    }
    ~TakeFiles() {
        std::remove(binary.c_str());
        std::remove(text.c_str());
    }
};

const TakeFiles& Files() {
    static TakeFiles files;
    return files;
}

// What any program pays to have the file's bytes in memory.
void PlainRead(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        FILE* f = std::fopen(path.c_str(), "rb");
        size_t size = size_t(std::filesystem::file_size(path));
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
        size_t got = std::fread(bytes.get(), 1, size, f);
        std::fclose(f);
        benchmark::DoNotOptimize(bytes.get());
        if (got != size) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecords));
}

void ReadTake(benchmark::State& state, const std::string& path) {
    SCgiTake take;
    std::string error;
    for (auto _ : state) {
        if (!ReadCgiTake(path.c_str(), take, error) || take.records.size() != kRecords) state.SkipWithError("read");
        benchmark::DoNotOptimize(take.records.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecords));
}

void BM_PlainReadBinaryTake(benchmark::State& s) { PlainRead(s, Files().binary); }
void BM_ReadCgiBinary(benchmark::State& s) { ReadTake(s, Files().binary); }
void BM_PlainReadTextTake(benchmark::State& s) { PlainRead(s, Files().text); }
void BM_ReadCgiText(benchmark::State& s) { ReadTake(s, Files().text); }

BENCHMARK(BM_PlainReadBinaryTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCgiBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadTextTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCgiText)->Unit(benchmark::kMillisecond);

}  // namespace

VERIMAST_RATIO("BM_ReadCgiBinary", "BM_PlainReadBinaryTake", "binary take read / plain read of its bytes");
VERIMAST_RATIO("BM_ReadCgiText", "BM_PlainReadTextTake", "text take read / plain read of its bytes");
