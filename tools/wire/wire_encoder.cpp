#include "wire_encoder.h"

#include <cstring>

#include "verimast/timecode.h"
#include "verimast/wire_format.h"

namespace VerimastWire {

using namespace NVerimast;

uint32_t TimeCodeWord(unsigned hours, unsigned minutes, unsigned seconds, unsigned frames) {
    STimeCode tc;
    tc.hours = hours;
    tc.minutes = minutes;
    tc.seconds = seconds;
    tc.frames = frames;
    return EncodeTimeCode(tc);
}

uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

static float BitsFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void EncodeWirePacket(const WireFields& f, uint8_t* out) {
    std::memcpy(out + kWireSync, kSync, sizeof kSync);
    StoreWireWord(out + kWirePacketNumber, f.packetNumber);
    StoreWireWord(out + kWireFrame, f.frameWord);
    StoreWireWord(out + kWireTime, f.timeWord);
    StoreWireWord(out + kWireX, FloatBits(f.x));
    StoreWireWord(out + kWireY, FloatBits(f.y));
    StoreWireWord(out + kWireZ, FloatBits(f.z));
    StoreWireWord(out + kWirePan, FloatBits(f.pan));
    StoreWireWord(out + kWireTilt, FloatBits(f.tilt));
    StoreWireWord(out + kWireRoll, FloatBits(f.roll));
    StoreWireWord(out + kWireZoom, FloatBits(f.zoom));
    StoreWireWord(out + kWireFocus, FloatBits(f.focus));
    StoreWireWord(out + kWireIris, FloatBits(f.iris));
    StoreWireWord(out + kWireStatus, f.status);
    StoreWireWord(out + kWireTrack, FloatBits(f.track));
    StoreWireWord(out + kWireChecksum, ComputeChecksum(out));
}

WireFields DecodeWireFields(const uint8_t* p) {
    WireFields f;
    f.packetNumber = LoadWireWord(p + kWirePacketNumber);
    f.frameWord = LoadWireWord(p + kWireFrame);
    f.timeWord = LoadWireWord(p + kWireTime);
    f.x = BitsFloat(LoadWireWord(p + kWireX));
    f.y = BitsFloat(LoadWireWord(p + kWireY));
    f.z = BitsFloat(LoadWireWord(p + kWireZ));
    f.pan = BitsFloat(LoadWireWord(p + kWirePan));
    f.tilt = BitsFloat(LoadWireWord(p + kWireTilt));
    f.roll = BitsFloat(LoadWireWord(p + kWireRoll));
    f.zoom = BitsFloat(LoadWireWord(p + kWireZoom));
    f.focus = BitsFloat(LoadWireWord(p + kWireFocus));
    f.iris = BitsFloat(LoadWireWord(p + kWireIris));
    f.status = LoadWireWord(p + kWireStatus);
    f.track = BitsFloat(LoadWireWord(p + kWireTrack));
    return f;
}

}  // namespace VerimastWire
