#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "verimast/datalink.h"
#include "wire_encoder.h"

using namespace NVerimast;
using namespace VerimastWire;

namespace {

SVerimast_Packet Decode(const WireFields& f, bool packed, bool convert) {
    uint8_t wire[64];
    EncodeWirePacket(f, wire);
    SVerimast_Packet s;
    EXPECT_TRUE(UnPackData(s, 0.0, wire, packed, convert));
    return s;
}

WireFields Pose() {
    WireFields f;
    f.x = 1, f.y = 2, f.z = 3;
    f.pan = 10, f.tilt = 20, f.roll = 30;
    return f;
}

}  // namespace

TEST(UnPackData, TimeCodeFieldsAndLocalTime) {
    WireFields f;
    f.frameWord = TimeCodeWord(10, 20, 30, 12);
    SVerimast_Packet s = Decode(f, false, false);
    EXPECT_TRUE(s.HasTimeCode());
    EXPECT_EQ(s.hours, 10u);
    EXPECT_EQ(s.minutes, 20u);
    EXPECT_EQ(s.seconds, 30u);
    EXPECT_EQ(s.frames, 12u);
    EXPECT_FLOAT_EQ(s.ComputeLocalTime(25.0f), 10 * 3600 + 20 * 60 + 30 + 12.0f / 25.0f);
}

TEST(UnPackData, PlainFrameNumberAndUnusedBits) {
    WireFields f;
    f.frameWord = 250;
    SVerimast_Packet s = Decode(f, false, false);
    EXPECT_FALSE(s.HasTimeCode());
    EXPECT_EQ(s.frames, 250u);
    EXPECT_EQ(s.hours + s.minutes + s.seconds, 0u);
    EXPECT_EQ(s.ComputeLocalTime(25.0f), 10.0f);

    // Bits 22..30 of a time-code word carry nothing for the link.
    f.frameWord = TimeCodeWord(1, 2, 3, 4) | 0x7FC00000u;
    s = Decode(f, false, false);
    EXPECT_EQ(s.hours, 1u);
    EXPECT_EQ(s.frames, 4u);
}

TEST(UnPackData, PositionAndRotationConvertedOrNot) {
    struct Case { bool convert; float pos[3]; float rot[3]; } cases[] = {
        {true, {-200, 300, -100}, {20, -10, -30}},
        {false, {2, 3, 1}, {10, 20, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.convert ? "convert" : "raw");
        SVerimast_Packet s = Decode(Pose(), false, c.convert);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s.position[i], c.pos[i]);
            EXPECT_EQ(s.rotation[i], c.rot[i]);
        }
        EXPECT_EQ(s.rawPan, 10);
        EXPECT_EQ(s.rawTilt, 20);
        EXPECT_EQ(s.rawRoll, 30);
    }
}

TEST(UnPackData, FocusReciprocalAndCalibrationFlags) {
    struct Case { float wireFocus; float focus; bool calibrated; } cases[] = {
        {0.0f, 0.0f, false}, {-0.5f, -2.0f, true}, {4.0f, 0.25f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wireFocus);
        WireFields f;
        f.focus = c.wireFocus;
        SVerimast_Packet s = Decode(f, false, false);
        EXPECT_EQ(s.focus, c.focus);
        EXPECT_EQ(s.focusCalibrated, c.calibrated);
    }
    WireFields f;
    f.focus = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(Decode(f, false, false).focus));
}

TEST(UnPackData, PackedModeTakesZoomAndFocusFromOtherWords) {
    WireFields f;
    f.zoom = -35.0f;
    f.focus = 8.0f;
    f.iris = 2.0f;
    f.timeWord = FloatBits(42.0f);
    SVerimast_Packet packed = Decode(f, true, false);
    EXPECT_EQ(packed.zoom, 42.0f);
    EXPECT_EQ(packed.focus, 0.5f);   // 1 / wire iris
    EXPECT_EQ(packed.iris, 2.0f);
    // The flags still test the three normal lens words.
    EXPECT_TRUE(packed.zoomCalibrated);
    EXPECT_FALSE(packed.focusCalibrated);
    EXPECT_FALSE(packed.irisCalibrated);

    SVerimast_Packet normal = Decode(f, false, false);
    EXPECT_EQ(normal.zoom, -35.0f);
    EXPECT_EQ(normal.focus, 0.125f);
}

TEST(UnPackData, StatusWordIsNotDecodedAndOwnerFieldsSurvive) {
    WireFields f;
    f.status = 0xFFFFFFFFu;
    f.packetNumber = 16777217u;  // not exactly representable: float rounding, not truncation
    f.track = -7.5f;
    uint8_t wire[64];
    EncodeWirePacket(f, wire);
    SVerimast_Packet s;
    s.fieldOfView = 33.0f;
    s.reserved0[3] = 77;
    s.reserved1 = 5;
    UnPackData(s, 0.0, wire, false, false);
    EXPECT_FALSE(s.cameraOn);
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.packetNumber, float(16777217u));
    EXPECT_EQ(s.trackPosition, -7.5f);
    EXPECT_EQ(s.fieldOfView, 33.0f);
    EXPECT_EQ(s.reserved0[3], 77u);
    EXPECT_EQ(s.reserved1, 5u);
}

TEST(SVerimastPacket, ConstructsAllZero) {
    alignas(SVerimast_Packet) unsigned char storage[sizeof(SVerimast_Packet)];
    std::memset(storage, 0xAB, sizeof storage);
    auto* s = new (storage) SVerimast_Packet();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < sizeof *s; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(SOptions, DefaultsOverwriteEveryField) {
    SOptions o;
    std::memset(&o, 0x5C, sizeof o);
    SetDefaultOptions(o);
    EXPECT_EQ(o.rate, 25.0f);
    EXPECT_FALSE(o.useUdp);
    EXPECT_TRUE(o.bindAnyAddress);
    EXPECT_FALSE(o.broadcast);
    EXPECT_EQ(o.address, 0u);
    EXPECT_EQ(o.port, 15245);
    EXPECT_EQ(o.serialPort, 1);
    EXPECT_EQ(o.baudRate, 115200);
}
