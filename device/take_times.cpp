#include "take_times.h"

#include <cmath>

#include "verimast/timecode.h"

using namespace ORSDK2015;
using namespace NVerimast;

namespace {

constexpr std::int64_t kTicksPerDay = FBTime::kTicksPerSecond * 86400;

// Days added to `ticks` so that it does not fall more than half a day behind `previous`.
std::int64_t DaysToAdd(std::int64_t ticks, std::int64_t previous) {
    std::int64_t days = 0;
    while (ticks + days < previous - kTicksPerDay / 2) days += kTicksPerDay;
    return days;
}

// The frame's length in ticks a time code counts in; 0 without one.
std::int64_t TimeCodeFrameTicks(const TakeTiming& timing) {
    if (!timing.timeCodeRate || timing.timeCodeFps == 0) return 0;
    if (timing.mode != kFBTimeModeDefault) return FBTime::TicksPerFrame(timing.mode);
    return std::int64_t(std::llround(double(FBTime::kTicksPerSecond) / double(timing.timeCodeFps)));
}

}  // namespace

bool IsNtscRate(double rate) {
    for (double base : {24.0, 30.0, 60.0})
        if (std::fabs(rate - base * 1000.0 / 1001.0) < 0.005) return true;
    return false;
}

FBTimeMode TimeCodeMode(uint32_t fps, bool ntsc) {
    switch (fps) {
        case 24: return ntsc ? kFBTimeMode23976Frames : kFBTimeMode24Frames;
        case 25: return kFBTimeMode25Frames;
        case 30: return ntsc ? kFBTimeMode2997Frames : kFBTimeMode30Frames;
        default: return kFBTimeModeDefault;
    }
}

TakeTiming MakeTakeTiming(bool timeCodeRate, double cameraRate, uint32_t timeCodeFps) {
    TakeTiming t;
    t.timeCodeRate = timeCodeRate;
    t.cameraRate = cameraRate;
    t.timeCodeFps = timeCodeRate ? timeCodeFps : 0;
    t.mode = TimeCodeMode(t.timeCodeFps, IsNtscRate(cameraRate));
    return t;
}

FBTime FrameWordTime(uint32_t frameWord, const TakeTiming& timing) {
    FBTime t;
    STimeCode tc;
    if (!DecodeTimeCode(frameWord, tc)) {
        t.SetSecondDouble(timing.cameraRate > 0.0 ? double(frameWord) / timing.cameraRate : 0.0);
        return t;
    }
    if (timing.timeCodeRate && timing.timeCodeFps != 0) {
        if (timing.mode != kFBTimeModeDefault) {
            t.SetTime(int(tc.hours), int(tc.minutes), int(tc.seconds), int(tc.frames), 0, timing.mode);
            return t;
        }
        t.SetSecondDouble(TimeCodeSecondsOfDay(tc, double(timing.timeCodeFps)));
        return t;
    }
    t.SetSecondDouble(TimeCodeSecondsOfDay(tc, timing.cameraRate));
    return t;
}

std::vector<FBTime> TakeKeyTimes(const std::vector<uint32_t>& words, const TakeTiming& timing, const FBTime* start) {
    std::vector<FBTime> times(words.size());
    const std::int64_t frameTicks = TimeCodeFrameTicks(timing);
    std::int64_t previous = start ? start->Get() : 0, days = 0;
    bool started = start != nullptr;
    for (size_t k = 0; k < words.size();) {
        // A run of packets with one time-code frame spreads over that frame.
        size_t run = 1;
        if (frameTicks > 0 && IsTimeCodeWord(words[k]))
            while (k + run < words.size() && words[k + run] == words[k]) ++run;
        std::int64_t base = FrameWordTime(words[k], timing).Get() + days;
        if (started) {
            const std::int64_t more = DaysToAdd(base, previous);
            days += more;
            base += more;
        }
        for (size_t j = 0; j < run; ++j)
            times[k + j] = FBTime(base + (run > 1 ? std::int64_t(j) * frameTicks / std::int64_t(run) : 0));
        previous = base;
        started = true;
        k += run;
    }
    return times;
}

void LiveTakeClock::Start(const TakeTiming& timing, const FBTime& start) {
    m_timing = timing;
    m_previous = start.Get();
    m_days = 0;
    m_started = true;
    m_any = false;
    m_inFrame = 0;
}

FBTime LiveTakeClock::Next(uint32_t frameWord, int packets) {
    const std::int64_t frameTicks = TimeCodeFrameTicks(m_timing);
    std::int64_t base = FrameWordTime(frameWord, m_timing).Get() + m_days;
    if (m_started) {
        const std::int64_t more = DaysToAdd(base, m_previous);
        m_days += more;
        base += more;
    }
    m_previous = base;
    if (m_any && frameWord == m_word)
        m_inFrame += packets > 0 ? packets : 0;
    else
        m_inFrame = packets > 1 ? packets - 1 : 0;
    m_word = frameWord;
    m_any = true;
    if (frameTicks <= 0 || !IsTimeCodeWord(frameWord)) return FBTime(base);
    // Steady packets faster than the time code: as many to a frame as the rates say.
    const double perFrame = m_timing.cameraRate / double(m_timing.timeCodeFps);
    const int sharing = perFrame > 1.0 ? int(std::lround(perFrame)) : 1;
    const int place = m_inFrame < sharing ? m_inFrame : sharing - 1;
    return FBTime(base + std::int64_t(place) * frameTicks / sharing);
}
