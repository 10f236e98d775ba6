#include "arrival_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace NVerimast;

namespace {

constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();

double Quantile(std::vector<double>& v, double q) {
    size_t k = size_t(std::ceil(q * double(v.size()))) - 1;
    k = std::min(k, v.size() - 1);
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k];
}

}  // namespace

void ArrivalMeter::Add(double now, int count, uint32_t frameWord) {
    if (count <= 0) return;
    for (int i = 0; i < count; ++i) {
        if (m_last >= 0) m_intervals.push_back({now, i == 0 ? now - m_last : 0.0});
    }
    m_last = now;
    while (!m_intervals.empty() && now - m_intervals.front().at > kWindow) m_intervals.pop_front();

    if (!IsTimeCodeWord(frameWord)) return;
    m_rate.Add(frameWord);
    if (!m_haveFirst) {
        m_haveFirst = true;
        m_firstWord = frameWord;
        m_firstAt = now;
    }
    m_newestWord = frameWord;
    m_newestAt = now;
}

ArrivalFigures ArrivalMeter::Figures() const {
    ArrivalFigures f;
    f.intervals = m_intervals.size();
    f.median = f.p99 = f.max = f.implied = f.drift = kUnknown;
    if (f.intervals >= kFewest) {
        std::vector<double> v;
        v.reserve(m_intervals.size());
        for (const Arrival& a : m_intervals) v.push_back(a.interval);
        f.max = *std::max_element(v.begin(), v.end());
        f.median = Quantile(v, 0.5);
        if (f.intervals >= kFewestForP99) f.p99 = Quantile(v, 0.99);
    }
    if (!m_rate.Known()) return f;
    f.fps = m_rate.FramesPerSecond();
    // The time code's own account of the time between the first and the
    // newest packet, through midnight, against the clock's.
    STimeCode first, newest;
    DecodeTimeCode(m_firstWord, first);
    DecodeTimeCode(m_newestWord, newest);
    CDayUnwrap day;
    const double from = day.Next(TimeCodeSecondsOfDay(first, f.fps));
    const double to = day.Next(TimeCodeSecondsOfDay(newest, f.fps));
    f.driftOver = m_newestAt - m_firstAt;
    if (f.driftOver >= 1.0) f.drift = (to - from) - f.driftOver;
    // Packets a second by the time code: the window's packets over the time
    // code they span.
    if (f.intervals >= kFewest && f.driftOver > 0) {
        const double clockSpan = m_intervals.back().at - m_intervals.front().at;
        const double perSecond = clockSpan > 0 ? double(f.intervals) / clockSpan : 0;
        // Rounded to whole packets per frame: a crane sends a fixed number a frame.
        const double perFrame = std::max(1.0, std::round(perSecond / f.fps));
        f.implied = 1.0 / (f.fps * perFrame);
    }
    return f;
}
