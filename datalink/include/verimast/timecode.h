// The crane's frame word and the time of a take, for every reader of packets
// (the host device, the importer, the tools). Header only: nothing here
// crosses the shared library's binary interface.
//
// The frame word (offset 8 of a wire packet) carries a time code when bit 31
// is set: hours in bits 17-21, minutes 11-16, seconds 5-10, frames 0-4.
// Otherwise the whole word is a running frame number.
//
// A time code counts whole frames per second at its own rate (24, 25, 30),
// which need not be the camera's rate: a 50 fps camera sends two packets per
// frame of a 25 fps time code. A take's rate is told by its time code only
// once a second has turned over within it.
//
// A time code starts again at midnight; the times of one take always
// increase, so a step back by more than half a day is the next day.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "verimast/datalink.h"
#include "verimast/wire_format.h"

namespace NVerimast {

struct STimeCode {
    uint32_t hours = 0;
    uint32_t minutes = 0;
    uint32_t seconds = 0;
    uint32_t frames = 0;
};

constexpr uint32_t kTimeCodeHoursShift = 17, kTimeCodeHoursMask = 0x1Fu;
constexpr uint32_t kTimeCodeMinutesShift = 11, kTimeCodeMinutesMask = 0x3Fu;
constexpr uint32_t kTimeCodeSecondsShift = 5, kTimeCodeSecondsMask = 0x3Fu;
constexpr uint32_t kTimeCodeFramesMask = 0x1Fu;

constexpr double kSecondsPerDay = 86400.0;

inline bool IsTimeCodeWord(uint32_t frameWord) { return (frameWord & kTimeCodeFlag) != 0; }

// The time code of a frame word; false, and `timeCode` untouched, for a
// frame number.
inline bool DecodeTimeCode(uint32_t frameWord, STimeCode& timeCode) {
    if (!IsTimeCodeWord(frameWord)) return false;
    timeCode.hours = (frameWord >> kTimeCodeHoursShift) & kTimeCodeHoursMask;
    timeCode.minutes = (frameWord >> kTimeCodeMinutesShift) & kTimeCodeMinutesMask;
    timeCode.seconds = (frameWord >> kTimeCodeSecondsShift) & kTimeCodeSecondsMask;
    timeCode.frames = frameWord & kTimeCodeFramesMask;
    return true;
}

// The frame word of a time code; fields wider than their bits are cut to them.
inline uint32_t EncodeTimeCode(const STimeCode& tc) {
    return kTimeCodeFlag | (tc.hours & kTimeCodeHoursMask) << kTimeCodeHoursShift |
           (tc.minutes & kTimeCodeMinutesMask) << kTimeCodeMinutesShift |
           (tc.seconds & kTimeCodeSecondsMask) << kTimeCodeSecondsShift | (tc.frames & kTimeCodeFramesMask);
}

// The frame word a decoded sample came from.
inline uint32_t FrameWordOf(const SVerimast_Packet& sample) {
    if (!sample.hasTimeCode) return sample.frames & ~kTimeCodeFlag;
    STimeCode tc;
    tc.hours = sample.hours;
    tc.minutes = sample.minutes;
    tc.seconds = sample.seconds;
    tc.frames = sample.frames;
    return EncodeTimeCode(tc);
}

// Whole seconds since midnight.
inline uint32_t TimeCodeWholeSeconds(const STimeCode& tc) { return (tc.hours * 60u + tc.minutes) * 60u + tc.seconds; }

// Frames since midnight, counting `framesPerSecond` frames to the second.
inline uint64_t TimeCodeFrameCount(const STimeCode& tc, uint32_t framesPerSecond) {
    return uint64_t(TimeCodeWholeSeconds(tc)) * framesPerSecond + tc.frames;
}

// The time code `frames` frames after midnight, counting `framesPerSecond`
// to the second; the hours wrap at a day.
inline STimeCode TimeCodeOfFrameCount(uint64_t frames, uint32_t framesPerSecond) {
    STimeCode tc;
    tc.frames = uint32_t(frames % framesPerSecond);
    frames /= framesPerSecond;
    tc.seconds = uint32_t(frames % 60);
    frames /= 60;
    tc.minutes = uint32_t(frames % 60);
    tc.hours = uint32_t(frames / 60 % 24);
    return tc;
}

// Seconds of the day of a time code counted at `framesPerSecond`; the frames
// are left out for a rate of 0 or less.
inline double TimeCodeSecondsOfDay(const STimeCode& tc, double framesPerSecond) {
    const double frames = framesPerSecond > 0.0 ? double(tc.frames) / framesPerSecond : 0.0;
    return double(TimeCodeWholeSeconds(tc)) + frames;
}

// Makes the times of one take increase through midnight: each time of day
// given in take order comes back with as many days added as midnights have
// passed since the first.
class CDayUnwrap {
public:
    CDayUnwrap() = default;
    // Starts from a time already known to belong to the take (its start).
    explicit CDayUnwrap(double start) : m_previous(start), m_started(true) {}

    double Next(double secondsOfDay) {
        double t = secondsOfDay + m_days;
        if (m_started) {
            while (t < m_previous - kSecondsPerDay / 2) {
                m_days += kSecondsPerDay;
                t += kSecondsPerDay;
            }
        }
        m_previous = t;
        m_started = true;
        return t;
    }

private:
    double m_previous = 0.0;
    double m_days = 0.0;
    bool m_started = false;
};

// Finds the rate a take's time code counts at: one more than its largest
// frame, once a second has turned over (so the largest frame of a second was
// there to be seen); 0 while the take cannot tell. Packets sparser than their
// time code (25 a second under a 30 fps time code) may never show a second's
// last frame, so a count just short of a time-code rate (24, 25, 30) is
// taken as that rate.
class CTimeCodeRate {
public:
    void Add(uint32_t frameWord) {
        STimeCode tc;
        if (!DecodeTimeCode(frameWord, tc)) return;
        if (tc.frames > m_largest) m_largest = tc.frames;
        const uint32_t second = TimeCodeWholeSeconds(tc);
        if (m_any && second != m_second) m_turned = true;
        m_second = second;
        m_any = true;
    }
    bool Known() const { return m_turned; }
    uint32_t FramesPerSecond() const {
        if (!m_turned) return 0;
        const uint32_t seen = m_largest + 1;
        if (seen > kShortestCount)
            for (uint32_t rate : {24u, 25u, 30u})
                if (seen <= rate) return rate;
        return seen;
    }

private:
    // Below this many frames a second, a count is taken as it was seen.
    static constexpr uint32_t kShortestCount = 20;
    uint32_t m_largest = 0;
    uint32_t m_second = 0;
    bool m_any = false;
    bool m_turned = false;
};

}  // namespace NVerimast
