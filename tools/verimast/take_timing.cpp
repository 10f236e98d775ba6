#include "take_timing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace NVerimast;

bool ParseTimeCode(const char* text, STimeCode& tc) {
    unsigned h, m, s, f;
    char end;
    if (std::sscanf(text, "%2u:%2u:%2u:%2u%c", &h, &m, &s, &f, &end) != 4) return false;
    if (h >= 24 || m >= 60 || s >= 60 || f >= 32) return false;
    tc.hours = h;
    tc.minutes = m;
    tc.seconds = s;
    tc.frames = f;
    return true;
}

bool IsPossibleTimeCode(const STimeCode& tc) {
    return tc.hours < 24 && tc.minutes < 60 && tc.seconds < 60 && tc.frames < 30;
}

STimeCode AddFrames(const STimeCode& start, uint64_t frames, unsigned fps) {
    return TimeCodeOfFrameCount(TimeCodeFrameCount(start, fps) + frames, fps);
}

std::string TimeCodeText(const STimeCode& tc) {
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", tc.hours, tc.minutes, tc.seconds, tc.frames);
    return text;
}

std::string FrameText(uint32_t w) {
    STimeCode tc;
    if (DecodeTimeCode(w, tc)) return "TC " + TimeCodeText(tc);
    return "frame " + std::to_string(w);
}

TakeTiming TimeTake(const std::vector<CgiRecord>& records, double cameraRate) {
    TakeTiming timing;
    // A time code that cannot be (31:63:63:31) is no evidence of the take's
    // rate or time: the clock sees the other records only.
    std::vector<const uint8_t*> pointers;
    std::vector<size_t> kept;
    pointers.reserve(records.size());
    kept.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        STimeCode tc;
        if (DecodeTimeCode(LoadWireWord(records[i].data() + kWireFrame), tc) && !IsPossibleTimeCode(tc)) {
            if (timing.impossible++ == 0) timing.firstImpossible = i;
            continue;
        }
        pointers.push_back(records[i].data());
        kept.push_back(i);
    }
    STakeClockSettings settings;
    settings.cameraRate = cameraRate > 0 ? cameraRate : 25.0;
    const STakeClock clock = ClockTake(pointers.data(), pointers.size(), settings);
    if (pointers.empty() || (clock.timeCode ? !clock.rateFromTake : cameraRate <= 0)) return timing;
    timing.fps = clock.timeCode ? clock.timeCodeFps : 0;
    timing.ntsc = clock.ntsc;
    timing.standsStill = clock.standsStill;
    const STakeKey& first = clock.keys[clock.firstKeyed < clock.keys.size() ? clock.firstKeyed : 0];
    timing.seconds.reserve(records.size());
    timing.frames.reserve(records.size());
    double seconds = 0, inFrames = 0;
    for (size_t i = 0, k = 0; i < records.size(); ++i) {
        if (k < kept.size() && kept[k] == i) {
            const STakeKey& key = clock.keys[k++];
            seconds = KeySecondsBetween(clock, first, key);
            inFrames = double(key.frame - first.frame) + (key.within - first.within);
        }
        timing.seconds.push_back(seconds);
        timing.frames.push_back(inFrames);
    }
    // From the earliest record's frame to the end of the latest's, also where
    // a time code steps back (a sender's clock set again).
    const auto range = std::minmax_element(timing.frames.begin(), timing.frames.end());
    const double frames = std::floor(*range.second + 1e-9) - std::floor(*range.first + 1e-9) + 1;
    timing.span = frames * double(clock.frameNumerator) / double(clock.frameDenominator);
    timing.packetsPerSecond = double(records.size()) / timing.span;
    return timing;
}

std::string RateText(const TakeTiming& timing) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5g", timing.ntsc ? timing.fps * 1000.0 / 1001.0 : double(timing.fps));
    return text;
}
