// The crane's 64-byte wire packet, byte by byte: what the framer checks and a
// sender must produce. Not exported from the shared library.
#pragma once

#include <cstdint>

namespace NVerimast {

constexpr int kWirePacketSize = 64;
constexpr uint8_t kSync[4] = {0xA5, 0x5A, 0x7A, 0x7F};

// Byte offsets of the wire words (all little-endian, floats IEEE single).
enum EWireOffset : int {
    kWireSync = 0,
    kWirePacketNumber = 4,
    kWireFrame = 8,  // bit 31: time code (h 17-21, m 11-16, s 5-10, f 0-4); else frame number
    kWireTime = 12,  // float time, time-code user bits, or the zoom in packed mode
    kWireX = 16,
    kWireY = 20,
    kWireZ = 24,
    kWirePan = 28,
    kWireTilt = 32,
    kWireRoll = 36,
    kWireZoom = 40,  // lens words: negative = calibrated magnitude, else percent of range
    kWireFocus = 44,
    kWireIris = 48,
    kWireStatus = 52,  // run, camera, sync delay, rec: not decoded by the link
    kWireTrack = 56,
    kWireChecksum = 60,
};

constexpr uint32_t kTimeCodeFlag = 0x80000000u;

inline uint32_t LoadWireWord(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void StoreWireWord(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Sum of words 2..14 minus word 1, modulo 2^32 (sync and checksum words excluded).
uint32_t ComputeChecksum(const uint8_t* packet);

}  // namespace NVerimast
