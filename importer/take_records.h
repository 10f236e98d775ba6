// Which records of a read take are crane packets to key: no host here, so the
// choice is tested and fuzzed on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "verimast/cgi_take.h"

struct TakeRecords {
    std::vector<const uint8_t*> records;  // into the take, in order
    std::vector<uint32_t> frameWords;     // of those records
    size_t badChecksums = 0;              // binary records whose checksum fails
    size_t notNumbers = 0;                // records holding a value that is not a finite number
    size_t firstNotNumber = 0;            // the first of them, counted from 1 (a text take's line)
    size_t zeroTail = 0;                  // all-zero records after the last one
};

// The float at `offset` of a record.
float RecordFloat(const uint8_t* record, int offset);

// A record's pose as the camera is keyed with it: the link's conversion to
// host space (translation y × −100, z × 100, x × −100 in cm; rotation tilt,
// −pan, −roll), in single precision like it.
struct RecordPose {
    double translation[3];
    double rotation[3];
};
RecordPose PoseOf(const uint8_t* record);

// A binary record whose checksum fails, or any record holding a value that
// is not a finite number, as it is or once converted to host space (3.4e38 m
// is no number of centimetres), is left out whole and counted; zeros after the last
// record are what a writer that stopped short leaves, not packets.
TakeRecords SelectCraneRecords(const NVerimast::SCgiTake& take);

// Why no record of the take is keyed, for the trace; empty when some are.
std::string NoRecordReason(const NVerimast::SCgiTake& take, const TakeRecords& chosen);
