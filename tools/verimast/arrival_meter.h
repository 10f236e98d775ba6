// How evenly packets arrive: the intervals between arrivals over the last
// seconds, against the interval the time code implies, and the drift of the
// time code against the receiver's clock. Each figure stays unknown (a NaN)
// until enough packets arrived to tell it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "verimast/timecode.h"

struct ArrivalFigures {
    size_t intervals = 0;                 // in the window
    double median = 0, p99 = 0, max = 0;  // seconds; NaN while too few
    double implied = 0;                   // seconds a packet by the time code; NaN while it cannot tell
    double fps = 0;                       // the time code's rate; 0 while it cannot tell
    double drift = 0;                     // time code ahead of the clock, seconds; NaN while unknown
    double driftOver = 0;                 // seconds of clock the drift was measured over
};

class ArrivalMeter {
public:
    static constexpr double kWindow = 5.0;  // seconds of intervals kept
    static constexpr size_t kFewest = 10;   // intervals before any figure
    static constexpr size_t kFewestForP99 = 100;

    // `count` packets came in one fetch at `now` (seconds, monotonic); the
    // newest carries `frameWord`. Packets of one fetch arrived together: the
    // first after the interval since the last arrival, the rest after none.
    void Add(double now, int count, uint32_t frameWord);
    ArrivalFigures Figures() const;

private:
    struct Arrival {
        double at, interval;
    };
    std::deque<Arrival> m_intervals;
    double m_last = -1;
    NVerimast::CTimeCodeRate m_rate;
    // The first and the newest packet with a time code, and when they came.
    bool m_haveFirst = false;
    uint32_t m_firstWord = 0, m_newestWord = 0;
    double m_firstAt = 0, m_newestAt = 0;
};
