// The converted samples of the latest packets, so that the live camera and
// crane can show the one that arrived some packets before the newest: video
// often reaches the host later than the tracking does. Fixed size, so an
// evaluation allocates nothing.
#pragma once

#include <cstdint>

#include "verimast/datalink.h"

class SampleDelay {
public:
    static constexpr int kCapacity = 512;

    void Clear() {
        m_count = 0;
        m_received = 0;
    }
    // `packets` arrived since the last push; `newest` is the last of them.
    void Push(const NVerimast::SVerimast_Packet& newest, int packets) {
        m_received += uint64_t(packets);
        m_newest = (m_newest + 1) % kCapacity;
        m_entries[m_newest] = {m_received, newest};
        if (m_count < kCapacity) ++m_count;
    }
    // The newest sample that arrived at least `packets` before the newest
    // one. Null while too few have arrived; the oldest held once the delay
    // reaches past everything held.
    const NVerimast::SVerimast_Packet* Delayed(uint64_t packets) const {
        if (m_count == 0 || packets >= m_received) return nullptr;
        const uint64_t wanted = m_received - packets;
        int at = m_newest;
        for (int i = 0; i < m_count; ++i, at = (at + kCapacity - 1) % kCapacity)
            if (m_entries[at].received <= wanted) return &m_entries[at].sample;
        return m_count == kCapacity ? &m_entries[(m_newest + 1) % kCapacity].sample : nullptr;
    }

private:
    struct Entry {
        uint64_t received;  // packets arrived up to and including this sample
        NVerimast::SVerimast_Packet sample;
    };
    Entry m_entries[kCapacity] = {};
    int m_newest = kCapacity - 1;
    int m_count = 0;
    uint64_t m_received = 0;
};
