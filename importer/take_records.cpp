#include "take_records.h"

#include <cmath>
#include <cstring>

using namespace NVerimast;

float RecordFloat(const uint8_t* record, int offset) {
    uint32_t bits = LoadWireWord(record + offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

RecordPose PoseOf(const uint8_t* record) {
    const float x = RecordFloat(record, kWireX), y = RecordFloat(record, kWireY), z = RecordFloat(record, kWireZ);
    return {{y * -100.0f, z * 100.0f, x * -100.0f},
            {RecordFloat(record, kWireTilt), RecordFloat(record, kWirePan) * -1.0f,
             RecordFloat(record, kWireRoll) * -1.0f}};
}

namespace {

// The values a record keys, all of which must be numbers.
constexpr int kKeyedWords[] = {kWireX,    kWireY,    kWireZ,     kWirePan,  kWireTilt,
                               kWireRoll, kWireZoom, kWireFocus, kWireIris, kWireTrack};

bool HoldsFiniteValues(const uint8_t* record) {
    for (int offset : kKeyedWords)
        if (!std::isfinite(RecordFloat(record, offset))) return false;
    const RecordPose pose = PoseOf(record);
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(pose.translation[k]) || !std::isfinite(pose.rotation[k])) return false;
    return true;
}

bool IsAllZero(const CgiRecord& record) {
    for (uint8_t b : record)
        if (b != 0) return false;
    return true;
}

}  // namespace

TakeRecords SelectCraneRecords(const SCgiTake& take) {
    TakeRecords chosen;
    const bool text = take.form == ECgiForm::kText;
    size_t end = take.records.size();
    while (end > 0 && IsAllZero(take.records[end - 1])) --end;
    chosen.zeroTail = take.records.size() - end;
    chosen.records.reserve(end);
    chosen.frameWords.reserve(end);
    for (size_t k = 0; k < end; ++k) {
        const uint8_t* r = take.records[k].data();
        // A text line is given its checksum as it is read.
        if (!text && LoadWireWord(r + kWireChecksum) != ComputeChecksum(r)) {
            ++chosen.badChecksums;
            continue;
        }
        if (!HoldsFiniteValues(r)) {
            if (chosen.notNumbers++ == 0) chosen.firstNotNumber = k + 1;
            continue;
        }
        chosen.records.push_back(r);
        chosen.frameWords.push_back(LoadWireWord(r + kWireFrame));
    }
    return chosen;
}

std::string NoRecordReason(const SCgiTake& take, const TakeRecords& chosen) {
    if (!chosen.records.empty()) return {};
    if (take.records.empty()) return take.problem.empty() ? "it holds no record" : take.problem;
    return "none of its " + std::to_string(take.records.size()) +
           (take.form == ECgiForm::kText ? " lines" : " 64-byte records") + " is a crane packet";
}
