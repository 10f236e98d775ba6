// CStreamReading: the transport family's base. A transport supplies the reads;
// ProcessStream frames what they return, keeps the reception counters and
// holds completed packets in a small cache until the owner fetches them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framer.h"
#include "log.h"
#include "verimast/datalink.h"
#include "verimast/wire_format.h"

namespace NVerimast {

using CachedPacket = uint8_t[kWirePacketSize];

// Takes over the waiting packets when the cache is full and another packet
// completes, so that a backlog larger than the cache loses nothing. The cache
// is empty afterwards and the new packet becomes its first.
class CPacketDrain {
public:
    virtual void TakeWaiting(const CachedPacket* packets, uint64_t count) = 0;

protected:
    ~CPacketDrain() = default;
};

class CStreamReading {
public:
    static constexpr int kCacheSlots = 36;
    static constexpr int kDeliverableSlots = 30;  // slot 30 takes a surplus nobody drains, 31..35 unused
    static constexpr int kSpareSlot = 30;
    static constexpr int kMaxChunk = 300;
    static constexpr uint32_t kCounterWrap = 444444;

    CStreamReading();
    virtual ~CStreamReading();

    virtual bool Open(const SOptions& options) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // How many reads one ProcessStream makes.
    virtual int GetReadCount() = 0;
    // Reads at most `wanted` bytes; true when at least one byte arrived.
    virtual bool Read(uint8_t* buffer, int wanted, unsigned int& got) = 0;
    // Bytes asked for per read.
    virtual int GetChunkSize();

    // Reads what the transport offers now and frames it; true when at least
    // one packet was completed during this call. A full cache goes to `drain`;
    // without one the 30 oldest wait and the surplus is lost.
    bool ProcessStream(CPacketDrain* drain = nullptr);

    // Frames byte by byte by the reference rule instead of in bulk; both give
    // the same packets, counters, log lines and state (fuzzing, benchmarks).
    void SetReferenceFraming(bool on) { m_reference = on; }
    const SFramerState& GetFramerState() const { return m_framer; }
    const uint8_t* GetAssembly() const { return m_assembly; }

    const dataReceptionStatus& GetReceptionStatus() const { return m_status; }
    uint64_t GetWaitingCount() const { return m_waiting; }
    const uint8_t* GetCachedPacket(int slot) const { return m_cache[slot]; }
    const CachedPacket* GetCache() const { return m_cache; }
    void ClearWaiting() { m_waiting = 0; }
    int GetLastTransportError() const { return m_lastError; }

    CStreamReading(const CStreamReading&) = delete;
    CStreamReading& operator=(const CStreamReading&) = delete;

protected:
    void SetLastTransportError(int code) { m_lastError = code; }
    // A datagram thrown away whole (empty, or too large to be the crane's)
    // counts as one missed sync: the statistics show that something came.
    void CountSkippedDatagram() { Increment(m_status.missedSyncs); }

private:
    static void Increment(uint32_t& counter) {
        if (++counter > kCounterWrap) counter = 0;
    }
    // The byte-wise rule: the reference.
    void FrameByte(uint8_t byte, CPacketDrain* drain, bool& completed);
    // The same rule a run of garbage, a sync pattern or a packet's bytes at a
    // time, falling back to FrameByte at the edges.
    void FrameBulk(const uint8_t* bytes, size_t size, CPacketDrain* drain, bool& completed);
    inline void SkipOutOfSync(uint32_t run);
    inline void TakeSync();
    // The first `matched` (1..3) sync bytes, not followed by the next one.
    inline void TakeSyncFragment(uint32_t matched);
    inline void AddMissedSyncs(uint32_t count);
    void LogMissedSyncs(uint32_t count) const;
    // The 64th byte of a packet is in and the framer back in state 0; `body`
    // holds the packet's bytes 4..63, in the assembly buffer or in place.
    inline void EndPacket(const uint8_t* body, bool checksumOk, CPacketDrain* drain, bool& completed);

    dataReceptionStatus m_status;
    SFramerState m_framer;
    SLogListeners m_listeners;  // for the length of one ProcessStream
    // Whole cache lines, and the chunk read into kept beside the cache: read
    // into a buffer on the stack, framing ran up to a quarter slower in some
    // processes than in others, as the stack's place moved against the cache.
    alignas(64) uint8_t m_assembly[kWirePacketSize];
    alignas(64) CachedPacket m_cache[kCacheSlots];
    alignas(64) uint8_t m_chunk[kMaxChunk + 1];
    uint64_t m_waiting = 0;
    int m_lastError = 0;
    bool m_reference = false;
};

}  // namespace NVerimast
