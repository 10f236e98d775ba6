#include "verimast/stage_sample.h"

#include <limits>

#include "verimast/wire_format.h"

namespace NVerimast {

namespace {

// The lens rule of ComputeZoomd and friends, plus the travel of a raw reading.
double Lens(double raw, const double range[2], bool& calibrated, double& travel) {
    double value = 0;
    calibrated = ComputeZoomd(value, raw, range[0], range[1]);
    travel = calibrated ? std::numeric_limits<double>::quiet_NaN() : raw * 0.01;
    return value;
}

}  // namespace

SStageSample ToStageSample(const void* wirePacket, const SLensRanges& ranges) {
    SVerimast_Packet p;
    UnPackData(p, 0.0, wirePacket, false, false);
    SStageSample s;
    // Unconverted, the link's sample holds the wire's (y, z, x).
    s.x = -double(p.position[0]);
    s.y = double(p.position[2]);
    s.z = double(p.position[1]);
    s.pan = p.rawPan;
    s.tilt = p.rawTilt;
    s.roll = p.rawRoll;
    // The sample's focus is already the reciprocal of the wire's: a distance.
    s.focalLengthMm = Lens(p.zoom, ranges.zoom, s.zoomCalibrated, s.zoomTravel);
    s.focusDistanceM = Lens(p.focus, ranges.focus, s.focusCalibrated, s.focusTravel);
    s.fStop = Lens(p.iris, ranges.iris, s.irisCalibrated, s.irisTravel);
    s.hasTimeCode = p.hasTimeCode;
    s.hours = p.hours;
    s.minutes = p.minutes;
    s.seconds = p.seconds;
    s.frames = p.frames;
    s.packetNumber = LoadWireWord(static_cast<const uint8_t*>(wirePacket) + kWirePacketNumber);
    return s;
}

}  // namespace NVerimast
