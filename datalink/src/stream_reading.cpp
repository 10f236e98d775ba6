#include "stream_reading.h"

#include <algorithm>
#include <cstring>

#include "log.h"

namespace NVerimast {

CStreamReading::CStreamReading() {
    std::memset(&m_status, 0, sizeof m_status);
    m_status.nextSyncPosition = kWirePacketSize;
    std::memset(m_assembly, 0, sizeof m_assembly);
    std::memset(m_cache, 0, sizeof m_cache);
}

CStreamReading::~CStreamReading() = default;

int CStreamReading::GetChunkSize() { return 1; }

bool CStreamReading::ProcessStream(CPacketDrain* drain) {
    if (!IsOpen()) return false;

    uint8_t buffer[kMaxChunk + 1] = {};
    bool completed = false;
    const int reads = GetReadCount();
    for (int i = 0; i < reads; ++i) {
        unsigned int got = 0;
        int size = std::min(GetChunkSize(), kMaxChunk);
        if (!Read(buffer, size, got)) break;
        got = std::min<unsigned int>(got, unsigned(size));
        for (unsigned int b = 0; b < got; ++b) {
            Increment(m_status.totalCharsRead);
            int r = FeedByte(m_framer, buffer[b], m_assembly);
            if (r == kFeedChecksumError) {
                Increment(m_status.checkSumErrors);
                VERIMAST_LOG(kLogWarning, "[Stream process] checksum error");
                continue;
            }
            if (r == kFeedPacketComplete) {
                if (drain && m_waiting == uint64_t(kDeliverableSlots)) {
                    drain->TakeWaiting(m_cache, m_waiting);
                    m_waiting = 0;
                }
                int slot = m_waiting < uint64_t(kDeliverableSlots) ? int(m_waiting) : kSpareSlot;
                std::memcpy(m_cache[slot], m_assembly, kWirePacketSize);
                if (slot != kSpareSlot) ++m_waiting;
                std::memset(m_assembly, 0, sizeof m_assembly);
                Increment(m_status.completePackets);
                completed = true;
            }
            // Signed 32-bit arithmetic on purpose: the counters wrap.
            int32_t late = int32_t(m_status.totalCharsRead) - m_status.nextSyncPosition - r;
            if (late > 0) {
                VERIMAST_LOG(kLogWarning, "[Stream process] missed sync");
                Increment(m_status.missedSyncs);
            }
            if (r == kFeedSyncComplete) m_status.nextSyncPosition = int32_t(m_status.totalCharsRead) + 60;
        }
    }
    return completed;
}

}  // namespace NVerimast
