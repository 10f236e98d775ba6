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
    // A crane silent this long is said on the log, once per silence. The
    // socket stays open: UDP has no connection to lose, and a crane that
    // pauses (a break on set) sends again to the same port.
    static constexpr int64_t kSilenceNotice_ms = 20000;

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
    // One datagram off the socket: a packet's bytes, a datagram skipped (empty
    // or larger than a read), or nothing (drained, or the receive failed).
    enum class EReceived { kBytes, kSkipped, kNothing };
    EReceived ReceiveOne(uint8_t* buffer, int wanted, unsigned int& got, bool wait);
    void NoteSilence();
    void NoteHeard();

    int64_t m_lastHeard_ms = 0;  // when a datagram last arrived (or the socket opened)
    bool m_silenceNoted = false;
    bool m_firstRead = true;  // the next Read is the first of its ProcessStream
    int m_datagramsLeft = 0;  // of this ProcessStream's budget, skipped ones included
};

}  // namespace NVerimast
