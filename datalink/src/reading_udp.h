// CReadingUDP: the crane's byte stream as UDP datagrams on a local port, from
// any sender. Receives only.
#pragma once

#include <cstdint>

#include "stream_reading.h"

namespace NVerimast {

class CReadingUDP : public CStreamReading {
public:
    // Reads per ProcessStream: the first waits up to 10 us, the rest only
    // drain datagrams already queued, so a backlog never builds up: a host
    // stall of 2 s at 100 Hz, near what a default socket buffer holds (256
    // small datagrams). The bound keeps a flood from holding the fetch.
    static constexpr int kMaxDatagramsPerCall = 200;
    static constexpr int kSilenceLimit = 500;

    CReadingUDP();
    ~CReadingUDP() override;

    bool Open(const SOptions& options) override;
    void Close() override;
    bool IsOpen() const override;
    int GetReadCount() override;
    bool Read(uint8_t* buffer, int wanted, unsigned int& got) override;
    int GetChunkSize() override;

private:
    uintptr_t m_socket;      // all bits set when closed
    int m_silence = 0;       // consecutive calls that found nothing
    bool m_firstRead = true; // the next Read is the first of its ProcessStream
};

}  // namespace NVerimast
