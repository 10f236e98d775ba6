#include "timecode.h"

#include <algorithm>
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
    uint64_t total = TimeCodeFrameCount(start, fps) + frames;
    STimeCode tc;
    tc.frames = unsigned(total % fps);
    total /= fps;
    tc.seconds = unsigned(total % 60);
    total /= 60;
    tc.minutes = unsigned(total % 60);
    tc.hours = unsigned(total / 60 % 24);
    return tc;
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

TakeTiming TimeTake(const std::vector<CgiRecord>& records) {
    TakeTiming timing;
    CTimeCodeRate rate;
    for (size_t i = 0; i < records.size(); ++i) {
        const uint32_t word = LoadWireWord(records[i].data() + kWireFrame);
        STimeCode tc;
        if (DecodeTimeCode(word, tc) && !IsPossibleTimeCode(tc)) {
            if (timing.impossible++ == 0) timing.firstImpossible = i;
            continue;
        }
        rate.Add(word);
    }
    if (!rate.Known()) return timing;
    timing.fps = rate.FramesPerSecond();
    CDayUnwrap day;
    double first = 0, last = 0;
    timing.seconds.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        STimeCode tc;
        // A record without a time code in a take that has one keeps the time before it.
        if (DecodeTimeCode(LoadWireWord(records[i].data() + kWireFrame), tc) && IsPossibleTimeCode(tc))
            last = day.Next(TimeCodeSecondsOfDay(tc, timing.fps));
        if (i == 0) first = last;
        timing.seconds.push_back(last - first);
    }
    // A time code that steps back (a sender's clock set again) still spans
    // from its earliest to its latest time.
    const auto range = std::minmax_element(timing.seconds.begin(), timing.seconds.end());
    timing.span = *range.second - *range.first + 1.0 / timing.fps;
    timing.packetsPerSecond = double(records.size()) / timing.span;
    return timing;
}
