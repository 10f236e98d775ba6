// When a take's packets happened, as host times: shared by the device's
// rebuild of a take and by the importer, so that a take recorded live and the
// same take imported from its file are keyed at the same times.
//
// A time code is read at the rate it counts (a 25 fps time code under a 50 fps
// camera), as the host shows time codes: a key made from time code T shows T
// in the mode that counts like it. Packets faster than their time code share
// one time-code frame; they are spread over that frame in their order, so each
// keeps a key of its own. A take's times increase through midnight.
#pragma once

#include <fbsdk/fbsdk.h>

#include <cstdint>
#include <vector>

struct TakeTiming {
    // Time codes at their own rate ("Use TimeCode Frame Rate"); otherwise the
    // frames count at the camera's rate and packets of one frame share its key.
    bool timeCodeRate = true;
    double cameraRate = 25.0;
    // Frames the time code counts to the second, 0 when unknown (the camera's
    // rate is used then).
    uint32_t timeCodeFps = 0;
    // The host mode that counts like the time code; default where none does.
    ORSDK2015::FBTimeMode mode = ORSDK2015::kFBTimeModeDefault;
};

// 23.976, 29.97 and 59.94: rates whose time code counts the next whole rate.
bool IsNtscRate(double rate);

// The host time mode whose time code counts `fps` frames a second: the NTSC
// mode where `ntsc`, otherwise the whole rate; default for any other count.
ORSDK2015::FBTimeMode TimeCodeMode(uint32_t fps, bool ntsc);

TakeTiming MakeTakeTiming(bool timeCodeRate, double cameraRate, uint32_t timeCodeFps);

// The time of day a frame word names: its frame's start, no day added. A
// frame number counts frames of the camera's rate.
ORSDK2015::FBTime FrameWordTime(uint32_t frameWord, const TakeTiming& timing);

// The key time of every packet of a take, in take order. `start` (when given)
// is the take's start, from which midnights are counted; otherwise the first
// packet's time.
std::vector<ORSDK2015::FBTime> TakeKeyTimes(const std::vector<uint32_t>& frameWords, const TakeTiming& timing,
                                            const ORSDK2015::FBTime* start);

// Live keys of a take (the crane's joints), one sample at a time, at the times
// the rebuild gives the same packets when they arrive steadily.
class LiveTakeClock {
public:
    void Start(const TakeTiming& timing, const ORSDK2015::FBTime& start);
    // `packets`: how many arrived with this newest one since the last call.
    ORSDK2015::FBTime Next(uint32_t frameWord, int packets);

private:
    TakeTiming m_timing;
    std::int64_t m_previous = 0;
    std::int64_t m_days = 0;
    uint32_t m_word = 0;
    int m_inFrame = 0;
    bool m_started = false;
    bool m_any = false;
};
