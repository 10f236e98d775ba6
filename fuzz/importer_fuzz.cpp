// Arbitrary bytes as a take to import: the records chosen for keys are crane
// packets (their checksum holds where the take carries one, every keyed value
// a finite number, no zero tail), every record is either chosen or counted,
// and the key times of the chosen records advance as their frame words do:
// within one run of a frame word, and from one frame word to the next time
// code a frame later, never backwards.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "take_records.h"
#include "take_times.h"
#include "verimast/timecode.h"

using namespace NVerimast;
using namespace ORSDK2015;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

constexpr int kKeyedWords[] = {kWireX,    kWireY,    kWireZ,     kWirePan,  kWireTilt,
                               kWireRoll, kWireZoom, kWireFocus, kWireIris, kWireTrack};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SCgiTake take;
    ParseCgiTake(data, size, take);
    const TakeRecords chosen = SelectCraneRecords(take);
    Check(chosen.records.size() == chosen.frameWords.size());
    Check(chosen.records.size() + chosen.badChecksums + chosen.notNumbers + chosen.zeroTail == take.records.size());
    Check(NoRecordReason(take, chosen).empty() == !chosen.records.empty());
    for (size_t k = 0; k < chosen.records.size(); ++k) {
        const uint8_t* r = chosen.records[k];
        if (take.form == ECgiForm::kBinary) Check(LoadWireWord(r + kWireChecksum) == ComputeChecksum(r));
        for (int offset : kKeyedWords) Check(std::isfinite(RecordFloat(r, offset)));
        Check(LoadWireWord(r + kWireFrame) == chosen.frameWords[k]);
    }

    for (uint32_t fps : {0u, 25u, 30u}) {
        TakeTiming timing = MakeTakeTiming(true, fps == 30 ? 29.97 : 25.0, fps);
        const std::vector<FBTime> times = TakeKeyTimes(chosen.frameWords, timing, nullptr);
        Check(times.size() == chosen.frameWords.size());
        for (size_t k = 1; k < times.size(); ++k) {
            const uint32_t a = chosen.frameWords[k - 1], b = chosen.frameWords[k];
            if (a == b && IsTimeCodeWord(a)) Check(times[k] >= times[k - 1]);
            STimeCode ta, tb;
            if (fps && DecodeTimeCode(a, ta) && DecodeTimeCode(b, tb) && ta.frames + 1 < fps &&
                tb.frames == ta.frames + 1 && TimeCodeWholeSeconds(ta) == TimeCodeWholeSeconds(tb))
                Check(times[k] > times[k - 1]);
        }
    }
    return 0;
}
