// Time code and frame words as the tools print, step and time them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "verimast/cgi_take.h"
#include "verimast/timecode.h"

bool ParseTimeCode(const char* text, NVerimast::STimeCode& tc);  // HH:MM:SS:FF
// A time code a clock can show: below 24 hours, 60 minutes and seconds, and
// 30 frames (the fastest time code counts 30 to the second). The frame word's
// fields hold more (31:63:63:31), which no sender means.
bool IsPossibleTimeCode(const NVerimast::STimeCode& tc);
// Wraps at 24 h.
NVerimast::STimeCode AddFrames(const NVerimast::STimeCode& start, uint64_t frames, unsigned fps);

// "TC 10:00:00:00" for a time-code word, "frame 1234" otherwise.
std::string FrameText(uint32_t frameWord);
// "10:00:00:00".
std::string TimeCodeText(const NVerimast::STimeCode& tc);

// What a take's time code tells of its time. Only a take whose time code has
// turned over a second tells its rate; without that every figure is 0 and
// `seconds` is empty.
struct TakeTiming {
    uint32_t fps = 0;             // time-code frames per second
    double packetsPerSecond = 0;  // records over the span of the time code
    double span = 0;              // seconds from the earliest record's frame to the end of the latest's
    std::vector<double> seconds;  // per record: time code since the first, increasing through midnight
    // Records whose time code cannot be: left out of the rate, each keeping
    // the time before it; the first of them counted from 0.
    size_t impossible = 0;
    size_t firstImpossible = 0;
};
TakeTiming TimeTake(const std::vector<NVerimast::CgiRecord>& records);
