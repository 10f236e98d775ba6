// Time code and frame words as the tools print, step and time them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "verimast/cgi_take.h"
#include "verimast/take_clock.h"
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

// What a take's time code tells of its time, from the take clock: every
// record's time as the host keys it when the take is imported. Only a take
// whose time code has turned over a second tells its rate (frame numbers
// tell it when the camera's rate is given); without that every figure is 0
// and `seconds` is empty.
struct TakeTiming {
    uint32_t fps = 0;             // time-code frames per second
    bool ntsc = false;            // counted at the NTSC pace (30 frames to 1.001 s)
    double packetsPerSecond = 0;  // records over the span of the time code
    double span = 0;              // seconds from the earliest record's frame to the end of the latest's
    std::vector<double> seconds;  // per record: its key since the first, increasing through midnight
    std::vector<double> frames;   // per record: its key in frames since the first
    bool standsStill = false;     // some records were placed at the packet rate
    // Records whose time code cannot be: left out of the rate, each keeping
    // the time before it (the first record's, for those before any other).
    size_t impossible = 0;
    size_t firstImpossible = 0;
};
// `cameraRate`: the camera's (the scene's) frames per second the take was
// recorded at, 0 when not known: 23.976 and 29.97 run a 24 or 30 fps time
// code at the NTSC pace, and frame numbers count these.
TakeTiming TimeTake(const std::vector<NVerimast::CgiRecord>& records, double cameraRate = 0);
// The time code's rate as a person says it: "25", "29.97".
std::string RateText(const TakeTiming& timing);
