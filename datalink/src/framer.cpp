/*
 * Sums a whole packet by skipping its four sync bytes.
 */
#include "framer.h"

namespace NVerimast {

uint32_t ComputeChecksum(const uint8_t* packet) { return BodyChecksum(packet + 4); }

}  // namespace NVerimast
