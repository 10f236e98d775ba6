// Byte-by-byte framer of the wire stream. One state for the whole process:
// a packet may arrive split across any number of reads, calls and transports.
#pragma once

#include <cstdint>

namespace NVerimast {

// Results of FeedByte: 0 no sync progress; 1..3 sync bytes seen; 4 sync
// complete; 5..63 next byte position after storing a packet byte; 64 a complete
// packet with a correct checksum; -1 a complete packet with a wrong one.
constexpr int kFeedChecksumError = -1;
constexpr int kFeedSyncComplete = 4;
constexpr int kFeedPacketComplete = 64;

// Advances the framer by one byte; packet bytes 4..63 go into `assembly` (64 bytes).
int FeedByte(uint8_t byte, uint8_t* assembly);

// Back to state 0, for a process that starts over (tests, tools).
void ResetFramer();

}  // namespace NVerimast
