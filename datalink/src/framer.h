// Byte-by-byte framer of the wire stream. Each transport carries its own
// state, so two links streaming at once never splice each other's bytes; a
// packet may still arrive split across any number of reads and calls.
#pragma once

#include <cstdint>

namespace NVerimast {

// Results of FeedByte: 0 no sync progress; 1..3 sync bytes seen; 4 sync
// complete; 5..63 next byte position after storing a packet byte; 64 a complete
// packet with a correct checksum; -1 a complete packet with a wrong one.
constexpr int kFeedChecksumError = -1;
constexpr int kFeedSyncComplete = 4;
constexpr int kFeedPacketComplete = 64;

struct SFramerState {
    int state = 0;         // 0..3 sync bytes matched, 4 inside a packet
    uint16_t index = 0;    // next byte position in the assembly buffer
};

// Advances `framer` by one byte; packet bytes 4..63 go into `assembly` (64 bytes).
int FeedByte(SFramerState& framer, uint8_t byte, uint8_t* assembly);

}  // namespace NVerimast
