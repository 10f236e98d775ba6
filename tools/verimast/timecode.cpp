#include "timecode.h"

#include <cstdio>

using namespace NVerimast;

bool ParseTimeCode(const char* text, TimeCode& tc) {
    unsigned h, m, s, f;
    char end;
    if (std::sscanf(text, "%2u:%2u:%2u:%2u%c", &h, &m, &s, &f, &end) != 4) return false;
    if (h >= 24 || m >= 60 || s >= 60 || f >= 32) return false;
    tc = {h, m, s, f};
    return true;
}

TimeCode AddFrames(const TimeCode& start, uint64_t frames, unsigned fps) {
    uint64_t total = ((uint64_t(start.hours) * 60 + start.minutes) * 60 + start.seconds) * fps + start.frames + frames;
    TimeCode tc;
    tc.frames = unsigned(total % fps);
    total /= fps;
    tc.seconds = unsigned(total % 60);
    total /= 60;
    tc.minutes = unsigned(total % 60);
    tc.hours = unsigned(total / 60 % 24);
    return tc;
}

std::string FrameText(uint32_t w) {
    char text[32];
    if (w & kTimeCodeFlag)
        std::snprintf(text, sizeof text, "TC %02u:%02u:%02u:%02u", (w >> 17) & 0x1Fu, (w >> 11) & 0x3Fu,
                      (w >> 5) & 0x3Fu, w & 0x1Fu);
    else
        std::snprintf(text, sizeof text, "frame %u", w);
    return text;
}

double TakeRate(const std::vector<CgiRecord>& records) {
    unsigned largest = 0;
    bool any = false;
    for (const CgiRecord& r : records) {
        uint32_t w = LoadWireWord(r.data() + kWireFrame);
        if (w & kTimeCodeFlag) {
            any = true;
            if ((w & 0x1Fu) > largest) largest = w & 0x1Fu;
        }
    }
    return any ? double(largest + 1) : 25.0;
}
