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
#include "take_lines.h"
#include "verimast/cgi_take.h"

using namespace NVerimast;

namespace {

constexpr size_t kRecords = bench::kTakeRecords;

struct TakeFiles {
    std::string binary, text;
    TakeFiles() {
        std::filesystem::path folder = std::filesystem::temp_directory_path();
        std::string stem = (folder / ("verimast-bench-" + std::to_string(long(getpid())))).string();
        binary = stem + ".cgi";
        text = stem + ".txt";
        std::vector<CgiRecord> records = bench::TakeRecords(kRecords);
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

template <bool (*Parse)(const char*, bench::Sample&)>
void LineParser(benchmark::State& state) {
    const std::string& path = Files().text;
    std::vector<bench::Sample> samples;
    for (auto _ : state) {
        samples.clear();
        if (!bench::ParseLines<Parse>(path.c_str(), samples) || samples.size() != kRecords)
            state.SkipWithError("lines not read");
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
void BM_StrtofTextTake(benchmark::State& s) { LineParser<bench::StrtofLine>(s); }
void BM_SscanfTextTake(benchmark::State& s) { LineParser<bench::SscanfLine>(s); }

BENCHMARK(BM_FreshReadBinaryTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReusedReadBinaryTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCgiBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreshReadTextTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReusedReadTextTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadCgiText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StrtofTextTake)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SscanfTextTake)->Unit(benchmark::kMillisecond);

}  // namespace

// Ours keeps its take from read to read here, so every row is a warm loop;
// scripts/bench-first-call.py holds the reads in fresh processes.
VERIMAST_RATIO("BM_ReadCgiBinary", "BM_FreshReadBinaryTake",
               "binary take read / its bytes read into fresh memory (warm loop)");
VERIMAST_RATIO("BM_ReadCgiBinary", "BM_ReusedReadBinaryTake", "binary take read / into a reused buffer (warm loop)");
VERIMAST_RATIO("BM_ReadCgiText", "BM_FreshReadTextTake", "text take read / its bytes read into fresh memory (warm loop)");
VERIMAST_RATIO("BM_ReadCgiText", "BM_ReusedReadTextTake", "text take read / into a reused buffer (warm loop)");
VERIMAST_RATIO("BM_StrtofTextTake", "BM_ReadCgiText", "strtof line parser / text take read (warm loop)");
VERIMAST_RATIO("BM_SscanfTextTake", "BM_ReadCgiText", "sscanf line parser / text take read (warm loop)");
