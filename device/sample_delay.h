// The converted samples of the latest packets, each with its own time, so
// that the live camera and crane can show the one that arrived a given time
// before the newest: video often reaches the host later than the tracking
// does. A sample's time is its time code's where the stream's time code
// tells its rate, else its arrival; the delay is held by those times, never
// by a count of packets derived from a rate. Fixed size, so an evaluation
// allocates nothing.
#pragma once

#include <cstdint>

#include "verimast/datalink.h"
#include "verimast/timecode.h"

// A live sample's time from its time code: packets sharing a time-code frame
// are spread over it by their place in it, as many to a frame as the last
// whole frame held; the days go on through midnight.
class LiveSampleTimes {
public:
    void Clear() { *this = LiveSampleTimes(); }
    // `packets` arrived with this newest sample; `framesPerSecond` is the time
    // code's rate (0 while unknown); `ntsc` runs it 1000/1001 slow. False
    // (and `seconds` untouched) without a time code or a rate.
    bool Next(const NVerimast::SVerimast_Packet& s, int packets, uint32_t framesPerSecond, bool ntsc, double& seconds) {
        if (!s.hasTimeCode || framesPerSecond == 0) {
            m_any = false;
            return false;
        }
        const uint32_t word = NVerimast::FrameWordOf(s);
        if (m_any && word == m_word) {
            m_inFrame += packets;
        } else {
            if (m_any) m_perFrame = m_inFrame + 1;
            m_inFrame = packets > 1 ? packets - 1 : 0;
        }
        m_word = word;
        m_any = true;
        const double frame = (ntsc ? 1.001 : 1.0) / double(framesPerSecond);
        NVerimast::STimeCode tc{s.hours, s.minutes, s.seconds, s.frames};
        double t = double(NVerimast::TimeCodeFrameCount(tc, framesPerSecond)) * frame + m_days;
        const double day = NVerimast::kSecondsPerDay * (ntsc ? 1.001 : 1.0);
        if (m_started && t < m_previous - day / 2) {
            m_days += day;
            t += day;
        }
        m_previous = t;
        m_started = true;
        const int place = m_inFrame < m_perFrame ? m_inFrame : m_perFrame - 1;
        seconds = t + double(place) * frame / double(m_perFrame);
        return true;
    }

private:
    uint32_t m_word = 0;
    int m_inFrame = 0;
    int m_perFrame = 1;
    double m_previous = 0, m_days = 0;
    bool m_any = false, m_started = false;
};

class SampleDelay {
public:
    static constexpr int kCapacity = 512;

    void Clear() { m_count = 0; }
    // `newest` arrived at `arrival` (seconds); `timeCode` is its time-code
    // time when `hasTimeCode`.
    void Push(const NVerimast::SVerimast_Packet& newest, double arrival, bool hasTimeCode, double timeCode) {
        m_newest = (m_newest + 1) % kCapacity;
        m_entries[m_newest] = {arrival, timeCode, hasTimeCode, newest};
        if (m_count < kCapacity) ++m_count;
    }
    // The newest sample at least `seconds` older than the newest one, by
    // their time codes where both have one, else by their arrival. Null while
    // none is that old; the oldest held once the delay reaches past
    // everything held.
    const NVerimast::SVerimast_Packet* Delayed(double seconds) const {
        if (m_count == 0) return nullptr;
        const Entry& newest = m_entries[m_newest];
        // Times that agree to a microsecond are one time.
        constexpr double kSame = 1e-6;
        int at = m_newest;
        for (int i = 0; i < m_count; ++i, at = (at + kCapacity - 1) % kCapacity) {
            const Entry& e = m_entries[at];
            const bool byTimeCode = newest.hasTimeCode && e.hasTimeCode;
            const double age = byTimeCode ? newest.timeCode - e.timeCode : newest.arrival - e.arrival;
            if (age + kSame >= seconds) return &e.sample;
        }
        return m_count == kCapacity ? &m_entries[(m_newest + 1) % kCapacity].sample : nullptr;
    }

private:
    struct Entry {
        double arrival;
        double timeCode;
        bool hasTimeCode;
        NVerimast::SVerimast_Packet sample;
    };
    Entry m_entries[kCapacity] = {};
    int m_newest = kCapacity - 1;
    int m_count = 0;
};
