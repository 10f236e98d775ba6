// Byte-by-byte framer of the wire stream. Each transport carries its own
// state, so two links streaming at once never splice each other's bytes; a
// packet may still arrive split across any number of reads and calls.
#pragma once

#include <cstdint>

#include "verimast/wire_format.h"

namespace NVerimast {

// Results of FeedByte: 0 no sync progress; 1..3 sync bytes seen; 4 sync
// complete; 5..63 next byte position after storing a packet byte; 64 a complete
// packet with a correct checksum; -1 a complete packet with a wrong one.
constexpr int kFeedChecksumError = -1;
constexpr int kFeedSyncComplete = 4;
constexpr int kFeedPacketComplete = 64;

constexpr int kFramerInPacket = 4;  // the state after the four sync bytes

struct SFramerState {
    int state = 0;       // 0..3 sync bytes matched, 4 inside a packet
    uint16_t index = 0;  // next byte position in the assembly buffer
};

// ComputeChecksum of a packet given by its bytes 4..63 (the sync takes no part),
// inline for the framing loop.
inline uint32_t BodyChecksum(const uint8_t* body) {
    // Four sums side by side: words 1..12 in three rows of four, then word 13.
    uint32_t lane[4] = {0, 0, 0, 0};
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 4; ++k) lane[k] += LoadWireWord(body + 4 + 16 * row + 4 * k);
    return lane[0] + lane[1] + lane[2] + lane[3] + LoadWireWord(body + 52) - LoadWireWord(body);
}

// Advances `framer` by one byte; packet bytes 4..63 go into `assembly` (64 bytes).
// Inline: framing calls it for every byte its bulk path does not take.
inline int FeedByte(SFramerState& f, uint8_t c, uint8_t* assembly) {
    switch (f.state) {
        case 0:
            if (c == kSync[0]) {
                f.state = 1;
                return 1;
            }
            return 0;
        case 1:
        case 2:
            if (c == kSync[f.state]) {
                ++f.state;
                return f.state;
            }
            if (c == kSync[0]) {
                f.state = 1;
                return 1;
            }
            f.state = 0;
            return 0;
        case 3:
            if (c == kSync[3]) {
                f.state = 4;
                f.index = 4;
                return 4;
            }
            // A restart on A5 here reports 0 but keeps the first sync byte matched.
            f.state = (c == kSync[0]) ? 1 : 0;
            return 0;
        default:
            assembly[f.index] = c;
            if (f.index != kWirePacketSize - 1) return ++f.index;
            f.state = 0;
            return BodyChecksum(assembly + 4) == LoadWireWord(assembly + kWireChecksum) ? 64 : -1;
    }
}

}  // namespace NVerimast
