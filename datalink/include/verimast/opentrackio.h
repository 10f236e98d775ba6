// OpenTrackIO 1.0 samples (SMPTE RIS's open camera tracking protocol): one
// document per crane sample, as JSON or as CBOR (the same document), sent in
// UDP datagrams that each start with the protocol's 16-byte header. Linked
// through the static data link library; not exported from the shared library.
//
// Header, big-endian:
//   0..3    "OTrk"
//   4       reserved, 0
//   5       payload encoding: 0x01 JSON, 0x02 CBOR
//   6..7    sequence number of the message (all its segments share it)
//   8..11   offset of this segment's bytes within the payload
//   12..13  top bit: the last (or only) segment; low 15 bits: this segment's payload length
//   14..15  Fletcher-16 (modulo 256; sum2 << 8 | sum1) over bytes 0..13 and the segment's payload
//
// The document: protocol "OpenTrackIO" 1.0.1, the source's URN (one for a
// stream) and number, a fresh URN per sample, timing (mode external, a
// sequence number stepping by one, the sample rate and the time code with its
// rate, each where known), one transform "Camera" (metres and degrees, axes of
// SStageSample: right-handed, Z up, Y forward), the lens (focal length in mm,
// focus distance in m, f-number, the travel of raw readings as encoders), and
// when asked the static block (tracker make "Verimast", model, serial; the
// camera's sensor size).
//
// Rotations turn by the right-hand rule about Z (pan), X (tilt) and Y (roll):
// a pan to the left is positive, so the crane's pan (positive to the right)
// is sent negated; tilt up and roll clockwise seen from behind are positive
// as the crane's are. Focus encoders count 0 at infinity to 1 at the closest,
// so a raw focus travel t (0 at the near end of the focus range) is sent as
// 1 - t. Values that are no number, a time code the protocol cannot hold
// (hours past 23), and lens values of 0 or below are left out, and counted.
//
// Nothing here allocates once a stream is made: documents and datagrams are
// written into the stream's own buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "verimast/stage_sample.h"

namespace NVerimast {

constexpr size_t kOpenTrackIOHeaderSize = 16;
constexpr int kOpenTrackIOPort = 55555;
constexpr size_t kOpenTrackIOMaxSegment = 0x7FFF;  // the header's 15-bit length
// Keeps a datagram inside a 1500-byte Ethernet frame (IPv4 20 + UDP 8 + header 16).
constexpr size_t kOpenTrackIODefaultSegment = 1456;
constexpr size_t kOpenTrackIOMaxDocument = 4096;
constexpr size_t kUrnUuidSize = 46;  // "urn:uuid:" + 36 + NUL

enum class EOpenTrackIOEncoding : uint8_t { kJson = 1, kCbor = 2 };

struct SRational {
    uint32_t num = 0, denom = 0;  // 0/0: not known
    bool Known() const { return num > 0 && denom > 0; }
};

// 23.976, 29.97, 47.952, 59.94, 119.88 Hz as N*1000/1001; whole rates as N/1;
// others to a thousandth. 0/0 for a rate of 0 or below or no number.
SRational RateAsRational(double hz);

// 239.135.1.N, network byte order: the protocol's group of source number N.
uint32_t OpenTrackIOMulticastGroup(uint32_t sourceNumber);

// The header's checksum of a whole datagram (header and payload).
uint16_t OpenTrackIOChecksum(const uint8_t* datagram, size_t size);

// What a document says besides the pose and the lens.
struct SOpenTrackIOFrame {
    const char* sourceId = "";  // "urn:uuid:…"
    uint32_t sourceNumber = 1;
    const char* sampleId = "";
    uint32_t sequenceNumber = 0;
    SRational sampleRate;    // left out while not known
    SRational timeCodeRate;  // the time code is left out while not known
    bool withStatic = false;
    const char* trackerModel = nullptr;   // static: null or "" to leave out
    const char* trackerSerial = nullptr;  // static: null or "" to leave out
    double sensorWidthMm = 0, sensorHeightMm = 0;  // static: 0 to leave out
};

// Writes the document of one sample into out. Returns its size, or 0 when it
// does not fit `capacity`. `leftOut`, when given, gets how many values had to
// be left out (see above).
size_t WriteOpenTrackIODocument(const SStageSample& sample, const SOpenTrackIOFrame& frame,
                                EOpenTrackIOEncoding encoding, uint8_t* out, size_t capacity, int* leftOut = nullptr);

// Cuts a payload into datagrams of at most `maxSegment` payload bytes (1 to
// kOpenTrackIOMaxSegment) and hands each, header first, to sink; stops at the
// first the sink refuses. Returns how many the sink took, 0 for a maxSegment
// outside its range.
using DatagramSink = bool (*)(void* context, const uint8_t* datagram, size_t size);
int SegmentOpenTrackIO(const uint8_t* payload, size_t size, EOpenTrackIOEncoding encoding, uint16_t sequence,
                       size_t maxSegment, DatagramSink sink, void* context);

// One source's stream of samples: its URN, its sequence, fresh sample URNs.
class COpenTrackIOStream {
public:
    explicit COpenTrackIOStream(uint32_t sourceNumber);

    const char* SourceId() const { return m_sourceId; }
    uint32_t SourceNumber() const { return m_sourceNumber; }
    uint32_t NextSequenceNumber() const { return m_sequence; }

    struct SResult {
        bool written = false;  // false: the document did not fit
        int datagrams = 0;     // the sink took these
        int leftOut = 0;
        size_t payloadSize = 0;
    };
    // Writes the sample (frame's ids and sequence are this stream's; its rates
    // and static fields are the caller's) and sends its datagrams. The
    // sequence steps by one for every sample, sent or not.
    SResult Send(const SStageSample& sample, SOpenTrackIOFrame frame, EOpenTrackIOEncoding encoding, size_t maxSegment,
                 DatagramSink sink, void* context);

private:
    void NewUrn(char out[kUrnUuidSize]);

    std::mt19937_64 m_random;
    uint32_t m_sourceNumber;
    uint32_t m_sequence = 0;
    char m_sourceId[kUrnUuidSize];
    char m_sampleId[kUrnUuidSize];
    uint8_t m_document[kOpenTrackIOMaxDocument];
};

}  // namespace NVerimast
