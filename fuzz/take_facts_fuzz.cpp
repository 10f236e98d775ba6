// Arbitrary packet numbers and frame words as a take's records (8 bytes a
// record: number, frame word). Properties of what the tool tells of a take:
// the gaps it lists add up to the packets the sequence counts lost, every
// gap and jump names a record of the take, a jump is never a step of 0 or 1
// frames, and a take that tells its rate has a time for every record.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "take_facts.h"
#include "take_timing.h"

using namespace NVerimast;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SCgiTake take;
    take.form = ECgiForm::kBinary;
    for (size_t at = 0; at + 8 <= size && take.records.size() < 4096; at += 8) {
        CgiRecord r{};
        StoreWireWord(r.data() + kWirePacketNumber, LoadWireWord(data + at));
        StoreWireWord(r.data() + kWireFrame, LoadWireWord(data + at + 4));
        take.records.push_back(r);
    }
    const TakeTiming timing = TimeTake(take.records);
    const TakeFacts facts = FindTakeFacts(take, timing);
    const size_t n = take.records.size();
    Check(facts.sequence.packets == n);
    uint64_t listed = 0;
    for (const TakeGap& g : facts.gaps) {
        Check(g.record < n && g.lost > 0);
        listed += g.lost;
    }
    Check(listed == facts.sequence.lost);
    for (const TakeJump& j : facts.jumps) Check(j.record < n && j.frames != 0 && j.frames != 1);
    if (timing.fps > 0) {
        Check(timing.seconds.size() == n);
        Check(timing.span > 0 && std::isfinite(timing.packetsPerSecond));
    } else {
        Check(timing.seconds.empty() && facts.jumps.empty());
    }
    return 0;
}
