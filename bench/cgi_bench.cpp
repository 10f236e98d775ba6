// Reading a one-hour take at 100 Hz (360 000 records) in both forms, against
// the file read into fresh memory (what the reader's own read costs) and into
// a reused buffer (the limit), and the text form against the plain line
// parsers a program would write: strtof and sscanf over fgets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "file_bytes.h"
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

// What any program pays to have the file's bytes in new memory.
void FreshRead(benchmark::State& state, const std::string& path) {
    const std::size_t size = bench::FileSize(path);
    for (auto _ : state)
        if (!bench::ReadIntoFreshMemory(path, size)) state.SkipWithError("short read");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecords));
}

// The limit: the same bytes into a buffer that is already there.
void ReusedRead(benchmark::State& state, const std::string& path) {
    std::vector<char> buffer(bench::FileSize(path), 1);
    for (auto _ : state) {
        if (!bench::ReadIntoBuffer(path, buffer)) state.SkipWithError("short read");
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRecords));
}

// The thirteen numbers of a text line, as a plain parser keeps them.
struct Sample {
    float frame, values[9], track;
    int word;
    char type;
};

// A line at a time by fgets, each number by strtof / strtol.
bool StrtofLine(const char* p, Sample& s) {
    char* end;
    s.type = *p++;
    s.frame = std::strtof(p, &end);
    for (float& v : s.values) {
        if (*end != ',') return false;
        v = std::strtof(end + 1, &end);
    }
    if (*end != ',') return false;
    s.word = int(std::strtol(end + 1, &end, 10));
    if (*end != ',') return false;
    s.track = std::strtof(end + 1, &end);
    return end != p;
}

bool SscanfLine(const char* p, Sample& s) {
    float* v = s.values;
    return std::sscanf(p, "%c%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%d,%f", &s.type, &s.frame, &v[0], &v[1], &v[2], &v[3], &v[4],
                       &v[5], &v[6], &v[7], &v[8], &s.word, &s.track) == 13;
}

template <bool (*Parse)(const char*, Sample&)>
void LineParser(benchmark::State& state) {
    const std::string& path = Files().text;
    std::vector<Sample> samples;
    char line[kCgiMaxLine + 2];
    for (auto _ : state) {
        samples.clear();
        FILE* f = std::fopen(path.c_str(), "rb");
        Sample s;
        while (std::fgets(line, sizeof line, f))
            if (Parse(line, s)) samples.push_back(s);
        std::fclose(f);
        if (samples.size() != kRecords) state.SkipWithError("lines not read");
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bench::FileSize(path)));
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

void BM_FreshReadBinaryTake(benchmark::State& s) { FreshRead(s, Files().binary); }
void BM_ReusedReadBinaryTake(benchmark::State& s) { ReusedRead(s, Files().binary); }
void BM_ReadCgiBinary(benchmark::State& s) { ReadTake(s, Files().binary); }
void BM_FreshReadTextTake(benchmark::State& s) { FreshRead(s, Files().text); }
void BM_ReusedReadTextTake(benchmark::State& s) { ReusedRead(s, Files().text); }
void BM_ReadCgiText(benchmark::State& s) { ReadTake(s, Files().text); }
void BM_StrtofTextTake(benchmark::State& s) { LineParser<StrtofLine>(s); }
void BM_SscanfTextTake(benchmark::State& s) { LineParser<SscanfLine>(s); }

BENCHMARK(BM_FreshReadBinaryTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReusedReadBinaryTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCgiBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshReadTextTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReusedReadTextTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCgiText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrtofTextTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SscanfTextTake)->Unit(benchmark::kMillisecond);

}  // namespace

VERIMAST_RATIO("BM_ReadCgiBinary", "BM_FreshReadBinaryTake", "binary take read / its bytes read into fresh memory");
VERIMAST_RATIO_AIM("BM_ReadCgiBinary", "BM_ReusedReadBinaryTake", "binary take read / into a reused buffer (limit)",
                   "at most 1.5");
VERIMAST_RATIO("BM_ReadCgiText", "BM_FreshReadTextTake", "text take read / its bytes read into fresh memory");
VERIMAST_RATIO("BM_ReadCgiText", "BM_ReusedReadTextTake", "text take read / into a reused buffer (limit)");
VERIMAST_RATIO("BM_StrtofTextTake", "BM_ReadCgiText", "strtof line parser / text take read (times ours)");
VERIMAST_RATIO("BM_SscanfTextTake", "BM_ReadCgiText", "sscanf line parser / text take read (times ours)");
