// Benchmarks report as ratios against a baseline measured in the same run,
// so figures compare across machines. Register pairs with VERIMAST_RATIO.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Ratio {
    std::string name;      // benchmark measured
    std::string baseline;  // benchmark it is compared with
    std::string what;      // printed meaning
    std::string aim;       // the figure it is held to; empty for none
};

std::vector<Ratio>& Ratios();

struct RatioRegistrar {
    RatioRegistrar(const char* name, const char* baseline, const char* what, const char* aim = "") {
        Ratios().push_back({name, baseline, what, aim});
    }
};

}  // namespace bench

#define VERIMAST_RATIO_CAT2(a, b) a##b
#define VERIMAST_RATIO_CAT(a, b) VERIMAST_RATIO_CAT2(a, b)
#define VERIMAST_RATIO(name, baseline, what) \
    static ::bench::RatioRegistrar VERIMAST_RATIO_CAT(ratio_, __LINE__)(name, baseline, what)
#define VERIMAST_RATIO_AIM(name, baseline, what, aim) \
    static ::bench::RatioRegistrar VERIMAST_RATIO_CAT(ratio_, __LINE__)(name, baseline, what, aim)
