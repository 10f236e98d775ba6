#include <cmath>

#include "hardware_impl.h"

namespace NVerimast {

namespace {

// The sender marks a calibrated reading by its sign; anything else (NaN and
// -0.0 included) is a percentage of the lens range, unclamped.
template <typename T>
bool LensValue(T& out, T raw, T min, T max) {
    if (raw < T(0)) {
        out = -raw;
        return true;
    }
    // The single-precision 0.01, also in the double forms: their results must
    // match what the single forms give for the same readings.
    out = ((max - min) * raw) * T(0.01f) + min;
    return false;
}

// 360 / pi: twice the half-angle, in degrees.
constexpr double kTwoRadiansToDegrees = 114.59155902616465;

}  // namespace

bool ComputeZoomf(float& out, float raw, float min, float max) { return LensValue(out, raw, min, max); }
bool ComputeZoomd(double& out, double raw, double min, double max) { return LensValue(out, raw, min, max); }
bool ComputeFocusf(float& out, float raw, float min, float max) { return LensValue(out, raw, min, max); }
bool ComputeFocusd(double& out, double raw, double min, double max) { return LensValue(out, raw, min, max); }
bool ComputeIrisf(float& out, float raw, float min, float max) { return LensValue(out, raw, min, max); }
bool ComputeIrisd(double& out, double raw, double min, double max) { return LensValue(out, raw, min, max); }

double ComputeHorizontalFOVd(double sensorWidthInches, double, double focalMm) {
    return std::atan(sensorWidthInches * 25.4 / (focalMm + focalMm)) * kTwoRadiansToDegrees;
}

float ComputeHorizontalFOVf(float sensorWidthInches, float unused, float focalMm) {
    return float(ComputeHorizontalFOVd(sensorWidthInches, unused, focalMm));
}

bool CVerimast_Hardware::GetZoom(float& zoom, float min, float max) const {
    return LensValue(zoom, m_impl->current.zoom, min, max);
}

bool CVerimast_Hardware::GetFocus(float& focus, float min, float max) const {
    return LensValue(focus, m_impl->current.focus, min, max);
}

bool CVerimast_Hardware::GetIris(float& iris, float min, float max) const {
    return LensValue(iris, m_impl->current.iris, min, max);
}

void CVerimast_Hardware::GetPosition(float position[3], float scale, bool swap) const {
    const float* p = m_impl->current.position;
    position[0] = p[0] * scale;
    if (swap) {
        position[1] = p[2] * scale;
        position[2] = -(p[1] * scale);
    } else {
        position[1] = p[1] * scale;
        position[2] = p[2] * scale;
    }
}

void CVerimast_Hardware::GetRotation(float rotation[3], ERotationOrder, const float*) const {
    for (int i = 0; i < 3; ++i) rotation[i] = m_impl->current.rotation[i];
}

void CVerimast_Hardware::GetRawRotation(float& pan, float& tilt, float& roll) const {
    pan = -m_impl->current.rawPan;
    tilt = m_impl->current.rawTilt;
    roll = m_impl->current.rawRoll;
}

}  // namespace NVerimast
