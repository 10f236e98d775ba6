/*
 * Runs the registered benchmarks and then prints each registered pair as a time ratio. Pairs
 * collect in one list during static initialization, and the reporter stores times by benchmark
 * name while the console output goes on. Only after the run does main join the two by name.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

#include "ratio.h"

namespace bench {

// A function-local static exists from the first call, so registrars in other source files can run
// in any initialization order.
std::vector<Ratio>& Ratios() {
    static std::vector<Ratio> ratios;
    return ratios;
}

namespace {

// Keeps each run's time per iteration and byte rate next to the console output.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Aggregates and failed runs are left out; with repetitions, the last one overwrites
            // the earlier ones.
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            Result& res = results[r.benchmark_name()];
            // This time is in the benchmark's own unit, so both sides of a pair must use the same
            // Unit.
            res.ns = r.GetAdjustedRealTime();
            auto it = r.counters.find("bytes_per_second");
            res.bytesPerSecond = it != r.counters.end() ? double(it->second) : 0.0;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    struct Result {
        double ns = 0;
        double bytesPerSecond = 0;
    };
    std::map<std::string, Result> results;
};

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool header = false;
    for (const bench::Ratio& r : bench::Ratios()) {
        auto a = reporter.results.find(r.name), b = reporter.results.find(r.baseline);
        if (a == reporter.results.end() || b == reporter.results.end() || b->second.ns <= 0) continue;
        if (!header) std::printf("\nRatios (same run):\n"), header = true;
        std::printf("  %-40s %8.3f x  %s (%s vs %s)%s%s\n", r.what.c_str(), a->second.ns / b->second.ns, "time ratio",
                    r.name.c_str(), r.baseline.c_str(), r.aim.empty() ? "" : "; aim: ", r.aim.c_str());
    }
    return 0;
}
