#include "framer.h"

namespace NVerimast {

uint32_t ComputeChecksum(const uint8_t* packet) { return BodyChecksum(packet + 4); }

int FeedByte(SFramerState& f, uint8_t c, uint8_t* assembly) {
    switch (f.state) {
    case 0:
        if (c == kSync[0]) { f.state = 1; return 1; }
        return 0;
    case 1:
    case 2:
        if (c == kSync[f.state]) { ++f.state; return f.state; }
        if (c == kSync[0]) { f.state = 1; return 1; }
        f.state = 0;
        return 0;
    case 3:
        if (c == kSync[3]) { f.state = 4; f.index = 4; return 4; }
        // A restart on A5 here reports 0 but keeps the first sync byte matched.
        f.state = (c == kSync[0]) ? 1 : 0;
        return 0;
    default:
        assembly[f.index] = c;
        if (f.index != kWirePacketSize - 1) return ++f.index;
        f.state = 0;
        return ComputeChecksum(assembly) == LoadWireWord(assembly + kWireChecksum) ? 64 : -1;
    }
}

}  // namespace NVerimast
