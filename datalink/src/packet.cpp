/*
 * Turns one wire packet into a sample, the form the lens and pose getters read. UnPackData first
 * settles whether the frame word is a time code or a plain counter, then places position and
 * angles in host or wire order, and last derives the lens values and their flags. It keeps no
 * state: everything goes into the caller's sample, from which ComputeLocalTime later works.
 */
#include <cstring>

#include "verimast/datalink.h"
#include "verimast/timecode.h"
#include "verimast/wire_format.h"

namespace NVerimast {

// Every field starts at zero: a default-constructed sample is the "nothing
// received yet" sample owners show before the first packet.
SVerimast_Packet::SVerimast_Packet() { std::memset(static_cast<void*>(this), 0, sizeof *this); }

bool SVerimast_Packet::HasTimeCode() const { return hasTimeCode; }

// 01:02:03 and 5 frames at 25 per second gives 3720 + 3 + 0.2 = 3723.2. Without a time code the
// clock fields are zero, so the result is the frame counter divided by the rate.
float SVerimast_Packet::ComputeLocalTime(float frameRate) const {
    float wholeSeconds = float(minutes * 60u + hours * 3600u);
    return wholeSeconds + float(seconds) + float(frames) * (1.0f / frameRate);
}

namespace {

float WireFloat(const uint8_t* packet, int offset) {
    uint32_t bits = LoadWireWord(packet + offset);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

bool UnPackData(SVerimast_Packet& sample, double /*time*/, const void* packetData, bool packed, bool convert) {
    const uint8_t* packet = static_cast<const uint8_t*>(packetData);

    uint32_t frameWord = LoadWireWord(packet + kWireFrame);
    STimeCode tc;
    sample.hasTimeCode = DecodeTimeCode(frameWord, tc);
    if (sample.hasTimeCode) {
        sample.hours = tc.hours;
        sample.minutes = tc.minutes;
        sample.seconds = tc.seconds;
        sample.frames = tc.frames;
    } else {
        // A reused sample must not keep the clock fields of an earlier time code.
        sample.hours = sample.minutes = sample.seconds = 0;
        sample.frames = frameWord;
    }

    float x = WireFloat(packet, kWireX), y = WireFloat(packet, kWireY), z = WireFloat(packet, kWireZ);
    float pan = WireFloat(packet, kWirePan), tilt = WireFloat(packet, kWireTilt), roll = WireFloat(packet, kWireRoll);
    // Wire (x, y, z) = (1, 2, 3) becomes (-200, 300, -100) here and (2, 3, 1) below; the angles
    // change order too, tilt before pan.
    if (convert) {
        // Host space: centimetres, the wire's vertical z becomes Y.
        sample.position[0] = y * -100.0f;
        sample.position[1] = z * 100.0f;
        sample.position[2] = x * -100.0f;
        sample.rotation[0] = tilt;
        sample.rotation[1] = pan * -1.0f;
        sample.rotation[2] = roll * -1.0f;
    } else {
        sample.position[0] = y;
        sample.position[1] = z;
        sample.position[2] = x;
        sample.rotation[0] = pan;
        sample.rotation[1] = tilt;
        sample.rotation[2] = roll;
    }
    sample.rawPan = pan;
    sample.rawTilt = tilt;
    sample.rawRoll = roll;

    float wireZoom = WireFloat(packet, kWireZoom);
    float wireFocus = WireFloat(packet, kWireFocus);
    float wireIris = WireFloat(packet, kWireIris);

    // Packed mode takes focus from the iris word and zoom from the time word. The reciprocal keeps
    // the sign, which LensValue relies on: -4 becomes -0.25. Zero stays zero instead of becoming
    // infinity.
    float f = packed ? wireIris : wireFocus;
    if (f != 0.0f) f = 1.0f / f;  // NaN compares unequal and stays NaN
    sample.focus = f;
    sample.zoom = packed ? WireFloat(packet, kWireTime) : wireZoom;

    sample.iris = wireIris;
    sample.trackPosition = WireFloat(packet, kWireTrack);
    sample.cameraOn = false;
    sample.running = false;
    sample.packetNumber = float(LoadWireWord(packet + kWirePacketNumber));

    // The flags always test the normal lens words, packed mode too.
    sample.zoomCalibrated = wireZoom < 0.0f;
    sample.focusCalibrated = wireFocus < 0.0f;
    sample.irisCalibrated = wireIris < 0.0f;
    return true;
}

}  // namespace NVerimast
