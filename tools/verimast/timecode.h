// Time code and frame words as the tools print and step them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "verimast/cgi_take.h"

struct TimeCode {
    unsigned hours = 0, minutes = 0, seconds = 0, frames = 0;
};

bool ParseTimeCode(const char* text, TimeCode& tc);  // HH:MM:SS:FF
TimeCode AddFrames(const TimeCode& start, uint64_t frames, unsigned fps);  // wraps at 24 h

// "TC 10:00:00:00" for a time-code word, "frame 1234" otherwise.
std::string FrameText(uint32_t frameWord);

// A take's own pace: one more than its largest time-code frame, or 25
// packets per second when it carries no time code.
double TakeRate(const std::vector<NVerimast::CgiRecord>& records);
