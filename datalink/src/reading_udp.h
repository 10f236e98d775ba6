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
    // Silence closes the socket after this long without a datagram: what 500
    // fetches at 25 Hz make, counted in time so a caller fetching in a tight
    // loop gets the same grace as the host's evaluation.
    static constexpr int64_t kSilenceTimeout_ms = 20000;

    CReadingUDP();
    ~CReadingUDP() override;

    bool Open(const SOptions& options) override;
    void Close() override;
    bool IsOpen() const override;
    int GetReadCount() override;
    bool Read(uint8_t* buffer, int wanted, unsigned int& got) override;
    int GetChunkSize() override;
    // The local port of the open socket; 0 when closed.
    int GetBoundPort() const { return IsOpen() ? m_boundPort : 0; }

protected:
    // A steady clock in milliseconds; tests replace it.
    virtual int64_t SteadyNow_ms() const;

private:
    uintptr_t m_socket;  // all bits set when closed
    int m_boundPort = 0;
    int64_t m_lastHeard_ms = 0;  // when a datagram last arrived (or the socket opened)
    bool m_firstRead = true;     // the next Read is the first of its ProcessStream
};

}  // namespace NVerimast
