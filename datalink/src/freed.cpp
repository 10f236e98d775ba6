#include "verimast/freed.h"

#include <cmath>

namespace NVerimast {

namespace {

constexpr int32_t kSigned24Max = (1 << 23) - 1;
constexpr int32_t kSigned24Min = -(1 << 23);
constexpr int32_t kUnsigned24Max = (1 << 24) - 1;

// The value in units, rounded to the nearest and clamped into [low, high];
// counts a clamp (or a NaN) in `clamped`.
int32_t Fixed(double value, double units, int32_t low, int32_t high, int& clamped) {
    const double v = std::round(value * units);
    if (!(v >= low)) {
        ++clamped;
        return std::isnan(v) ? 0 : low;
    }
    if (v > high) {
        ++clamped;
        return high;
    }
    return int32_t(v);
}

// Turns an angle round into -180..180, where FreeD's receivers expect it.
double Turned(double degrees) {
    if (!std::isfinite(degrees) || (degrees >= -180.0 && degrees <= 180.0)) return degrees;
    double d = std::fmod(degrees, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

void Put24(uint8_t* p, int32_t v) {
    const uint32_t u = uint32_t(v);
    p[0] = uint8_t(u >> 16);
    p[1] = uint8_t(u >> 8);
    p[2] = uint8_t(u);
}

}  // namespace

uint8_t FreeDChecksum(const uint8_t* message, size_t size) {
    unsigned sum = 0x40;
    for (size_t i = 0; i < size; ++i) sum -= message[i];
    return uint8_t(sum);
}

int EncodeFreeDD1(const SStageSample& s, uint8_t cameraId, uint8_t out[kFreeDD1Size]) {
    int clamped = 0;
    out[0] = kFreeDD1Type;
    out[1] = cameraId;
    Put24(out + 2, Fixed(Turned(s.pan), 32768.0, kSigned24Min, kSigned24Max, clamped));
    Put24(out + 5, Fixed(Turned(s.tilt), 32768.0, kSigned24Min, kSigned24Max, clamped));
    Put24(out + 8, Fixed(Turned(s.roll), 32768.0, kSigned24Min, kSigned24Max, clamped));
    Put24(out + 11, Fixed(s.x, 64000.0, kSigned24Min, kSigned24Max, clamped));
    Put24(out + 14, Fixed(s.y, 64000.0, kSigned24Min, kSigned24Max, clamped));
    Put24(out + 17, Fixed(s.z, 64000.0, kSigned24Min, kSigned24Max, clamped));
    Put24(out + 20, Fixed(s.focalLengthMm, 1000.0, 0, kUnsigned24Max, clamped));
    Put24(out + 23, Fixed(s.focusDistanceM, 1000.0, 0, kUnsigned24Max, clamped));
    out[26] = 0;
    out[27] = 0;
    out[28] = FreeDChecksum(out);
    return clamped;
}

}  // namespace NVerimast
