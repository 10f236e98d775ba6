#include "take_facts.h"

#include <cmath>

using namespace NVerimast;

namespace {

// A late number fills the place the latest gap around it had counted lost.
void Fill(std::vector<TakeGap>& gaps, uint32_t number) {
    for (size_t k = gaps.size(); k-- > 0;) {
        TakeGap& g = gaps[k];
        if (uint32_t(number - g.fromNumber) == 0 || uint32_t(g.toNumber - number) == 0) continue;
        if (uint32_t(number - g.fromNumber) >= uint32_t(g.toNumber - g.fromNumber)) continue;
        if (--g.lost == 0) gaps.erase(gaps.begin() + long(k));
        return;
    }
}

}  // namespace

TakeFacts FindTakeFacts(const SCgiTake& take, const TakeTiming& timing) {
    TakeFacts facts;
    const auto& recs = take.records;
    if (take.form == ECgiForm::kBinary) {
        CPacketSequence sequence;
        uint32_t previous = 0;
        for (size_t i = 0; i < recs.size(); ++i) {
            const uint32_t number = LoadWireWord(recs[i].data() + kWirePacketNumber);
            uint32_t lost = 0;
            const uint64_t lostBefore = sequence.Status().lost;
            EPacketStep step = sequence.Add(number, &lost);
            if (step == EPacketStep::kGap) facts.gaps.push_back({i, previous, number, lost});
            // Late, and counted lost before (a number from before its run's
            // first never was).
            if (step == EPacketStep::kOutOfOrder && sequence.Status().lost < lostBefore) Fill(facts.gaps, number);
            if (step == EPacketStep::kRestart) facts.restarts.push_back(i);
            if (step != EPacketStep::kDuplicate && step != EPacketStep::kOutOfOrder) previous = number;
        }
        facts.sequence = sequence.Status();
    }
    if (timing.fps == 0) return facts;
    facts.jumpsKnown = true;
    long long before = 0;
    uint32_t beforeWord = 0;
    bool any = false;
    for (size_t i = 0; i < recs.size(); ++i) {
        const uint32_t word = LoadWireWord(recs[i].data() + kWireFrame);
        STimeCode tc;
        if (!DecodeTimeCode(word, tc) || !IsPossibleTimeCode(tc)) continue;
        const long long frame = (long long)std::floor(timing.frames[i] + 1e-9);
        if (any && frame - before != 0 && frame - before != 1)
            facts.jumps.push_back({i, beforeWord, word, frame - before});
        before = frame;
        beforeWord = word;
        any = true;
    }
    return facts;
}
