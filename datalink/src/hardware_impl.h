// The link's hidden implementation: both transports, the options, the newest
// sample, the recording and the serial port list.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "log.h"
#include "packet_store.h"
#include "reading_serial.h"
#include "reading_udp.h"
#include "verimast/datalink.h"
#include "verimast/packet_sequence.h"

namespace NVerimast {

struct SPortEntry {
    std::string name;  // "COM%d"
    int port;
};

class CVerimast_HardwareImpl {
public:
    using WirePacket = CPacketStore::Packet;

    CVerimast_HardwareImpl();
    virtual ~CVerimast_HardwareImpl();

    // Appends one fetched packet while recording; where the recording cannot
    // grow, it stops with what it holds and recordingOutOfMemory is set.
    void RecordPacket(const uint8_t* packet);

    SLinkLogSink logSink;  // this link's own log, named for each of its operations
    int errorCode = 0;
    SOptions options;
    bool convert = false;
    float hardwareRate = 25.0f;
    float timeCodeRate = 0.0f;
    CPacketSequence sequence;  // of every fetched packet since StartDataStream
    // The packets of the latest fetch still in the transport's cache, oldest first.
    const uint8_t* fetched = nullptr;
    int fetchedCount = 0;
    SVerimast_Packet current;
    bool recording = false;
    bool recordingOutOfMemory = false;
    CPacketStore recorded;
    std::vector<SPortEntry> ports;
    CStreamReading* active = nullptr;
    // Destroyed in reverse order: the UDP transport first.
    CReadingSerial serial;
    CReadingUDP udp;
};

// Runs body() for a facade operation that allocates, so that nothing it throws
// leaves the library: what the standard library throws there is an allocation
// failure (bad_alloc, or length_error for a size no memory holds). The
// failure is logged as "[operation] out of memory" and `failed` returned;
// error 4 is latched by the caller, who knows what else it must undo.
template <class Result, class Body>
Result OrOutOfMemory(const char* operation, Result failed, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        try {
            VERIMAST_LOG(kLogError, "[%s] out of memory", operation);
        } catch (...) {  // a log callback that itself needs memory
        }
        return failed;
    }
}

}  // namespace NVerimast
