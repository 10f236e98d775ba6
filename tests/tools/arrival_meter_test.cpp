#include <gtest/gtest.h>

#include <cmath>

#include "arrival_meter.h"
#include "verimast/timecode.h"

namespace {

uint32_t Frame(uint32_t n, uint32_t fps) {
    NVerimast::STimeCode tc;
    tc.hours = 10;
    tc.seconds = n / fps;
    tc.frames = n % fps;
    return NVerimast::EncodeTimeCode(tc);
}

struct Stream {
    const char* name;
    int fetches;
    double every;       // seconds between fetches
    int perFetch;       // packets each fetch brings
    uint32_t perFrame;  // packets a time-code frame
    double late;        // one fetch this much late, halfway
    // Expected, NaN where no figure may be told.
    double median, p99, max, implied, drift;
};

}  // namespace

TEST(ArrivalMeter, TellsOnlyWhatEnoughArrivalsShow) {
    const double unknown = std::nan("");
    const Stream streams[] = {
        {"too few to tell", 5, 0.040, 1, 1, 0, unknown, unknown, unknown, unknown, unknown},
        {"steady, under a second", 20, 0.040, 1, 1, 0, 0.040, unknown, 0.040, unknown, unknown},
        {"steady", 120, 0.040, 1, 1, 0, 0.040, 0.040, 0.040, 0.040, 0.0},
        {"one late", 120, 0.040, 1, 1, 0.030, 0.040, 0.040, 0.070, 0.040, 0.0},
        {"a slow clock", 120, 0.041, 1, 1, 0, 0.041, 0.041, 0.041, 0.040, -119 * 0.001},
        {"two a fetch at 50 Hz", 120, 0.040, 2, 2, 0, 0.0, 0.040, 0.040, 0.020, 0.0},
    };
    for (const Stream& s : streams) {
        SCOPED_TRACE(s.name);
        ArrivalMeter meter;
        uint32_t packet = 0;
        for (int i = 0; i < s.fetches; ++i) {
            packet += uint32_t(s.perFetch);
            const double at = 100.0 + i * s.every + (i == s.fetches / 2 ? s.late : 0.0);
            meter.Add(at, s.perFetch, Frame((packet - 1) / s.perFrame, 25));
        }
        const ArrivalFigures f = meter.Figures();
        auto expect = [](double got, double want, const char* what) {
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << what << " " << got;
            else
                EXPECT_NEAR(got, want, 1e-9) << what;
        };
        expect(f.median, s.median, "median");
        expect(f.p99, s.p99, "p99");
        expect(f.max, s.max, "max");
        expect(f.implied, s.implied, "implied");
        expect(f.drift, s.drift, "drift");
    }
}
