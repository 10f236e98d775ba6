// Arbitrary bytes as a take to import: the records chosen for keys are crane
// packets (their checksum holds where the take carries one, every keyed value
// a finite number, no zero tail), every record is either chosen or counted,
// and the take clock gives every chosen record a key: a repeat at the time of
// the record it repeats, every other key a number of ticks.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "take_records.h"
#include "verimast/take_clock.h"

using namespace NVerimast;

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

    for (double rate : {25.0, 29.97, 50.0}) {
        STakeClockSettings settings;
        settings.cameraRate = rate;
        const STakeClock clock = ClockTake(chosen.records.data(), chosen.records.size(), settings);
        Check(clock.keys.size() == chosen.records.size());
        for (size_t k = 0; k < clock.keys.size(); ++k) {
            const STakeKey& key = clock.keys[k];
            Check(std::isfinite(key.within) && key.within >= 0);
            if (key.state == ETakeKeyState::kDuplicate) {
                Check(key.sameAs < k);
                Check(KeyUnits(clock, key, 705600000) == KeyUnits(clock, clock.keys[key.sameAs], 705600000));
            }
        }
    }
    return 0;
}
