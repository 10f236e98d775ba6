// Framing a chunk: the byte-wise rule (the reference) and the same rule
// applied a run at a time (the bulk path).
//
// The bulk path: within one state the rule's arithmetic is regular enough
// to do in one step:
//  - in state 0, bytes other than the first sync byte leave the state alone,
//    and byte k of such a run is a missed sync when it lies past the due
//    position (totalCharsRead + k + 1 > nextSyncPosition);
//  - the four sync bytes in a row, or the first one to three of them, are
//    all late or all on time, since the result climbs with the byte count;
//  - inside a packet the result climbs with the byte count too, four below
//    the count since the sync, so no packet byte is ever late.
// The sync states 1 to 3 and every byte that wraps totalCharsRead go through
// FrameByte. The differential fuzz target holds this file to the rule.
#include <algorithm>
#include <cstring>

#include "log.h"
#include "stream_reading.h"

namespace NVerimast {

namespace {

// Where the first byte kSync[0] lies among the n bytes at p (n when none).
// Runs of garbage are mostly short: two words are searched without a branch
// a byte (the lowest flagged byte of a word is always a true match; higher
// ones may be false), then memchr takes a longer run.
inline size_t SyncStart(const uint8_t* p, size_t n) {
    constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    if (n > 0 && p[0] == kSync[0]) return 0;  // in step: the next packet's sync
    const uint64_t pattern = kOnes * kSync[0];
    size_t k = 0;
    for (; k < 16 && k + 8 <= n; k += 8) {
        uint64_t word;
        std::memcpy(&word, p + k, 8);  // little-endian: byte j is bits 8j..8j+7
        const uint64_t x = word ^ pattern;
        uint64_t hit = (x - kOnes) & ~x & kHighs;
        if (hit) {
            size_t byte = 0;
            while (!(hit & 0x80)) hit >>= 8, ++byte;
            return k + byte;
        }
    }
    if (k < 16) {
        while (k < n && p[k] != kSync[0]) ++k;
        return k;
    }
    const void* sync = std::memchr(p + k, kSync[0], n - k);
    return sync ? size_t(static_cast<const uint8_t*>(sync) - p) : n;
}

}  // namespace

void CStreamReading::FrameByte(uint8_t byte, CPacketDrain* drain, bool& completed) {
    Increment(m_status.totalCharsRead);
    int r = FeedByte(m_framer, byte, m_assembly);
    if (r == kFeedChecksumError) {
        EndPacket(m_assembly + 4, false, drain, completed);
        return;
    }
    if (r == kFeedPacketComplete) EndPacket(m_assembly + 4, true, drain, completed);
    // Signed 32-bit arithmetic on purpose: the counters wrap.
    int32_t late = int32_t(m_status.totalCharsRead) - m_status.nextSyncPosition - r;
    if (late > 0) {
        VERIMAST_LOG_TO(m_listeners, kLogWarning, "[Stream process] missed sync");
        Increment(m_status.missedSyncs);
    }
    if (r == kFeedSyncComplete) m_status.nextSyncPosition = int32_t(m_status.totalCharsRead) + 60;
}

void CStreamReading::FrameBulk(const uint8_t* p, size_t size, CPacketDrain* drain, bool& completed) {
    size_t i = 0;
    while (i < size) {
        // Bytes the byte counter takes before its wrap; the wrap goes byte-wise.
        size_t room = std::min(size - i, size_t(kCounterWrap - m_status.totalCharsRead));
        if (m_framer.state == 0 && room > 0) {
            const size_t run = SyncStart(p + i, room);
            if (run > 0) {
                SkipOutOfSync(uint32_t(run));
                i += run;
                continue;
            }
            if (room < 4) {
                FrameByte(p[i++], drain, completed);
                continue;
            }
            if (p[i + 1] != kSync[1] || p[i + 2] != kSync[2] || p[i + 3] != kSync[3]) {
                // A sync fragment: the byte that breaks it lies in this chunk
                // and goes byte-wise, from the state the fragment left.
                const uint32_t matched = p[i + 1] != kSync[1] ? 1 : p[i + 2] != kSync[2] ? 2 : 3;
                TakeSyncFragment(matched);
                i += matched;
                FrameByte(p[i++], drain, completed);
                continue;
            }
            TakeSync();
            i += 4;
            room -= 4;
        }
        if (m_framer.state == kFramerInPacket && room > 0) {
            const size_t take = std::min(room, size_t(kWirePacketSize - m_framer.index));
            const bool whole = take == kWirePacketSize - 4;
            const uint8_t* body = whole ? p + i : m_assembly + 4;  // a whole packet is checked in place
            if (!whole) std::memcpy(m_assembly + m_framer.index, p + i, take);
            i += take;
            m_status.totalCharsRead += uint32_t(take);
            if (m_framer.index + take < size_t(kWirePacketSize)) {
                m_framer.index = uint16_t(m_framer.index + take);
                continue;
            }
            m_framer.state = 0;
            m_framer.index = kWirePacketSize - 1;
            EndPacket(body, BodyChecksum(body) == LoadWireWord(body + kWireChecksum - 4), drain, completed);
            continue;
        }
        if (i == size) break;  // the chunk ended on a sync pattern
        FrameByte(p[i++], drain, completed);
    }
}

void CStreamReading::EndPacket(const uint8_t* body, bool checksumOk, CPacketDrain* drain, bool& completed) {
    constexpr size_t kBody = kWirePacketSize - 4;
    if (!checksumOk) {
        // The bytes stay in the assembly buffer, as the byte-wise rule leaves them.
        if (body != m_assembly + 4) std::memcpy(m_assembly + 4, body, kBody);
        Increment(m_status.checkSumErrors);
        VERIMAST_LOG_TO(m_listeners, kLogWarning, "[Stream process] checksum error");
        return;
    }
    if (drain && m_waiting == uint64_t(kDeliverableSlots)) {
        drain->TakeWaiting(m_cache, m_waiting);
        m_waiting = 0;
    }
    int slot = m_waiting < uint64_t(kDeliverableSlots) ? int(m_waiting) : kSpareSlot;
    // Bytes 0..3 of a cached packet are 0, as in the assembly buffer.
    std::memset(m_cache[slot], 0, 4);
    std::memcpy(m_cache[slot] + 4, body, kBody);
    if (slot != kSpareSlot) ++m_waiting;
    std::memset(m_assembly, 0, sizeof m_assembly);
    Increment(m_status.completePackets);
    completed = true;
}

void CStreamReading::SkipOutOfSync(uint32_t run) {
    // Bytes up to the due position are on time, the rest of the run is late.
    const int32_t due = m_status.nextSyncPosition - int32_t(m_status.totalCharsRead);
    const uint32_t onTime = uint32_t(std::clamp<int32_t>(due, 0, int32_t(run)));
    m_status.totalCharsRead += run;
    AddMissedSyncs(run - onTime);
}

void CStreamReading::TakeSync() {
    const bool late = int32_t(m_status.totalCharsRead) - m_status.nextSyncPosition > 0;
    m_status.totalCharsRead += 4;
    if (late) AddMissedSyncs(4);
    m_framer.state = kFramerInPacket;
    m_framer.index = 4;  // the first byte after the sync
    m_status.nextSyncPosition = int32_t(m_status.totalCharsRead) + 60;
}

void CStreamReading::TakeSyncFragment(uint32_t matched) {
    // Byte k of the fragment reports k + 1, so each is late by the same amount.
    const bool late = int32_t(m_status.totalCharsRead) - m_status.nextSyncPosition > 0;
    m_status.totalCharsRead += matched;
    if (late) AddMissedSyncs(matched);
    m_framer.state = int(matched);
}

void CStreamReading::AddMissedSyncs(uint32_t count) {
    // As `count` single increments, each wrapping above kCounterWrap; the
    // division only when it wraps, which a run of garbage seldom makes it do.
    const uint64_t missed = uint64_t(m_status.missedSyncs) + count;
    m_status.missedSyncs = uint32_t(missed <= kCounterWrap ? missed : missed % (uint64_t(kCounterWrap) + 1));
    if (m_listeners.Any()) LogMissedSyncs(count);
}

void CStreamReading::LogMissedSyncs(uint32_t count) const {
    for (uint32_t k = 0; k < count; ++k) VERIMAST_LOG_TO(m_listeners, kLogWarning, "[Stream process] missed sync");
}

}  // namespace NVerimast
