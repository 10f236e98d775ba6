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

    // Appends one fetched packet while recording.
    void RecordPacket(const uint8_t* packet);

    SLinkLogSink logSink;  // this link's own log, named for each of its operations
    int errorCode = 0;
    SOptions options;
    bool convert = false;
    float hardwareRate = 25.0f;
    float timeCodeRate = 0.0f;
    CPacketSequence sequence;  // of every fetched packet since StartDataStream
    SVerimast_Packet current;
    bool recording = false;
    CPacketStore recorded;
    std::vector<SPortEntry> ports;
    CStreamReading* active = nullptr;
    // Destroyed in reverse order: the UDP transport first.
    CReadingSerial serial;
    CReadingUDP udp;
};

}  // namespace NVerimast
