// CStreamReading: the transport family's base. A transport supplies the reads;
// ProcessStream frames what they return, keeps the reception counters and
// holds completed packets in a small cache until the owner fetches them.
#pragma once

#include <cstdint>

#include "framer.h"
#include "verimast/datalink.h"
#include "verimast/wire_format.h"

namespace NVerimast {

class CStreamReading {
public:
    static constexpr int kCacheSlots = 36;
    static constexpr int kDeliverableSlots = 30;  // slot 30 takes the surplus, 31..35 unused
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
    // one packet was completed during this call.
    bool ProcessStream();

    const dataReceptionStatus& GetReceptionStatus() const { return m_status; }
    uint64_t GetWaitingCount() const { return m_waiting; }
    const uint8_t* GetCachedPacket(int slot) const { return m_cache[slot]; }
    void ClearWaiting() { m_waiting = 0; }
    int GetLastTransportError() const { return m_lastError; }

    CStreamReading(const CStreamReading&) = delete;
    CStreamReading& operator=(const CStreamReading&) = delete;

protected:
    void SetLastTransportError(int code) { m_lastError = code; }

private:
    static void Increment(uint32_t& counter) {
        if (++counter > kCounterWrap) counter = 0;
    }

    dataReceptionStatus m_status;
    SFramerState m_framer;
    uint8_t m_assembly[kWirePacketSize];
    uint8_t m_cache[kCacheSlots][kWirePacketSize];
    uint64_t m_waiting = 0;
    int m_lastError = 0;
};

}  // namespace NVerimast
