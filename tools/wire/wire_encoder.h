// Sender side of the wire packet: raw field values in, 64 framed bytes out
// (sync pattern and checksum included). The inverse of the link's decoder for
// raw values; used by the crane simulator and the tests.
#pragma once

#include <cstdint>

namespace VerimastWire {

struct WireFields {
    uint32_t packetNumber = 0;
    uint32_t frameWord = 0;  // TimeCodeWord(...) or a plain frame number (bit 31 clear)
    uint32_t timeWord = 0;   // raw bits at offset 12: time float, user bits, or packed zoom
    float x = 0, y = 0, z = 0;
    float pan = 0, tilt = 0, roll = 0;
    float zoom = 0, focus = 0, iris = 0;  // negative: calibrated magnitude
    uint32_t status = 0;
    float track = 0;
};

// Bit 31 set; fields beyond their widths (h 5, m 6, s 6, f 5 bits) are masked.
uint32_t TimeCodeWord(unsigned hours, unsigned minutes, unsigned seconds, unsigned frames);
uint32_t FloatBits(float value);

// Writes a complete packet: sync bytes, fields, correct checksum.
void EncodeWirePacket(const WireFields& fields, uint8_t* out64);

// Reads the raw fields back (sync and checksum are not checked).
WireFields DecodeWireFields(const uint8_t* packet64);

}  // namespace VerimastWire
