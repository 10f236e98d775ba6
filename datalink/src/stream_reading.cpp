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

    bool completed = false;
    m_listeners = CurrentLogListeners();
    const int reads = GetReadCount();
    for (int i = 0; i < reads; ++i) {
        unsigned int got = 0;
        int size = std::min(GetChunkSize(), kMaxChunk);
        if (!Read(m_chunk, size, got)) break;
        got = std::min<unsigned int>(got, unsigned(size));
        if (!m_reference) {
            FrameBulk(m_chunk, got, drain, completed);
            continue;
        }
        for (unsigned int b = 0; b < got; ++b) FrameByte(m_chunk[b], drain, completed);
    }
    return completed;
}

}  // namespace NVerimast
