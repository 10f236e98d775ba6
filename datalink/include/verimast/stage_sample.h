// A crane sample as the stage tracking protocols carry it (FreeD D1,
// OpenTrackIO): one axis and sign mapping for both, lens readings in lens
// units. Linked through the static data link library; not exported from the
// shared library.
//
// Axes (both formats): metres, right-handed, Z up, Y forward, X to the right.
// The crane's own frame is right-handed with z up; its x is the stage's
// forward Y and its y points to the stage's left, so X = -y, Y = x, Z = z.
//
// Angles keep the crane's senses, which are FreeD's: pan grows to the right
// (clockwise seen from above), tilt grows upwards, roll grows clockwise seen
// from behind the camera. OpenTrackIO turns about its axes by the right-hand
// rule, so its writer sends the pan negated (see verimast/opentrackio.h).
#pragma once

#include <cstdint>

#include "verimast/datalink.h"

namespace NVerimast {

// Where raw lens readings (percent of a lens's travel) map to: zoom as focal
// length in millimetres, focus as distance in metres, iris as f-number.
// Calibrated readings need no range. The initial ranges are the device's.
struct SLensRanges {
    double zoom[2] = {0, 100};
    double focus[2] = {0, 100};
    double iris[2] = {0, 100};
};

struct SStageSample {
    double x = 0, y = 0, z = 0;           // metres, as above
    double pan = 0, tilt = 0, roll = 0;   // degrees, the crane's senses
    double focalLengthMm = 0;             // calibrated, or mapped through the zoom range
    double focusDistanceM = 0;            // calibrated, or mapped through the focus range
    double fStop = 0;                     // calibrated, or mapped through the iris range
    // Raw readings as a fraction of the lens's travel (percent / 100, not
    // clamped); NaN for a calibrated reading, which has no travel to tell.
    double zoomTravel = 0, focusTravel = 0, irisTravel = 0;
    bool zoomCalibrated = false, focusCalibrated = false, irisCalibrated = false;
    bool hasTimeCode = false;
    uint32_t hours = 0, minutes = 0, seconds = 0;
    uint32_t frames = 0;  // time-code frames, or the whole frame number without a time code
    uint32_t packetNumber = 0;  // the sender's running number, exact
};

// From one 64-byte wire packet (as the link keeps and records it), decoded as
// UnPackData does without packing or host conversion.
SStageSample ToStageSample(const void* wirePacket, const SLensRanges& ranges);

}  // namespace NVerimast
