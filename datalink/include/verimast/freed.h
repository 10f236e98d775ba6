// FreeD D1, the camera tracking message most stage receivers read: 29 bytes,
// big-endian. Linked through the static data link library; not exported from
// the shared library.
//
//   0       0xD1
//   1       camera id
//   2..10   pan, tilt, roll: degrees x 32768, signed 24-bit each
//   11..19  X, Y, Z (height, up): millimetres x 64, signed 24-bit each
//   20..22  zoom: focal length in micrometres, unsigned 24-bit
//   23..25  focus: focus distance in millimetres, unsigned 24-bit
//   26..27  spare, 0
//   28      checksum: 0x40 minus the sum of bytes 0..27, modulo 256
//
// Angles are signed 24-bit, sent within -180..180 (an angle beyond turns
// round to its equal inside). Axes and senses are those of SStageSample.
#pragma once

#include <cstddef>
#include <cstdint>

#include "verimast/stage_sample.h"

namespace NVerimast {

constexpr size_t kFreeDD1Size = 29;
constexpr uint8_t kFreeDD1Type = 0xD1;

// FreeD's checksum of the first 28 bytes of a message.
uint8_t FreeDChecksum(const uint8_t* message, size_t size = kFreeDD1Size - 1);

// Writes one D1 message. Returns how many of its fields did not fit their
// 24 bits (or were no number) and were clamped to the nearest they hold (0
// for a NaN); 0 normally.
int EncodeFreeDD1(const SStageSample& sample, uint8_t cameraId, uint8_t out[kFreeDD1Size]);

}  // namespace NVerimast
