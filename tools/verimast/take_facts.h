// What a take's records tell beyond their values: the gaps in the sender's
// packet numbers and the jumps in its time code, for `cgi info` and `cgi plot`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "take_timing.h"
#include "verimast/cgi_take.h"
#include "verimast/packet_sequence.h"

// A gap that later numbers filled (reordering) is no gap.
struct TakeGap {
    size_t record;        // the first record after the gap
    uint32_t fromNumber;  // the highest number before it
    uint32_t toNumber;    // the number that came next
    uint32_t lost;
};

struct TakeJump {
    size_t record;  // the record whose time code stepped
    uint32_t fromWord, toWord;
    long long frames;  // the step in frames at the take's rate
};

struct TakeFacts {
    NVerimast::SPacketSequenceStatus sequence{};
    std::vector<TakeGap> gaps;
    std::vector<size_t> restarts;  // records where the sender's numbers started again
    std::vector<TakeJump> jumps;   // empty when the time code does not tell its rate
    bool jumpsKnown = false;
};

// Gaps only for a binary take (text lines carry no packet number); jumps
// only where `timing` knows the time code's rate. A step of zero frames is
// no jump: a camera faster than its time code sends several packets a frame.
TakeFacts FindTakeFacts(const NVerimast::SCgiTake& take, const TakeTiming& timing);
