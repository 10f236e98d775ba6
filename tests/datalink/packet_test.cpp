/*
 * Checks how UnPackData turns a 64-byte wire packet into an SVerimast_Packet, and what a new
 * packet and default options hold. Several cases go through Decode, which encodes a WireFields and
 * unpacks it at once, so a test sets just the words it cares about. The literal byte tables bypass
 * that encoder and pin the offsets on their own. Two switches shape the result: one takes zoom and
 * focus from other words, the other converts position and rotation but not the raw angles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "verimast/datalink.h"
#include "verimast/wire_format.h"
#include "wire_encoder.h"

using namespace NVerimast;
using namespace VerimastWire;

namespace {

// A failed unpack is recorded with EXPECT_TRUE because the fatal ASSERT form does not compile in a
// function that returns a value; the caller still gets the struct.
SVerimast_Packet Decode(const WireFields& f, bool packed, bool convert) {
    uint8_t wire[64];
    EncodeWirePacket(f, wire);
    SVerimast_Packet s;
    EXPECT_TRUE(UnPackData(s, 0.0, wire, packed, convert));
    return s;
}

// Six different values, so that any two swapped axes or angles change the result.
WireFields Pose() {
    WireFields f;
    f.x = 1, f.y = 2, f.z = 3;
    f.pan = 10, f.tilt = 20, f.roll = 30;
    return f;
}

}  // namespace

// Packets written out byte by byte (little-endian words, IEEE singles), so a
// wrong offset in the decoder cannot hide behind the same offset in our encoder.
TEST(UnPackData, LiteralPacketsDecodeToTheirFields) {
    // What one case must decode to. Position is not in wire order: unconverted it holds y, z, x,
    // so wire 1.5, -2.25, 3 is expected as -2.25, 3, 1.5.
    struct Expected {
        bool hasTimeCode;
        uint32_t hours, minutes, seconds, frames;
        float position[3], rotation[3], raw[3];  // raw: pan, tilt, roll
        float zoom, focus, iris, track, packetNumber;
        bool zoomCalibrated, focusCalibrated, irisCalibrated;
    };
    // Sixteen bytes a row, as the wire words lie.
    // clang-format off
    const uint8_t timeCode[64] = {
        0xA5, 0x5A, 0x7A, 0x7F, 0xE8, 0x03, 0x00, 0x00, 0xCC, 0xA3, 0x14, 0x80, 0x00, 0x00, 0x00, 0x00,  // sync, 1000, 10:20:30:12, 0.0
        0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x10, 0xC0, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x20, 0x41,  // x 1.5, y -2.25, z 3, pan 10
        0x00, 0x00, 0xA0, 0xC1, 0x00, 0x00, 0xF4, 0x41, 0x00, 0x00, 0x0C, 0xC2, 0x00, 0x00, 0x80, 0x40,  // tilt -20, roll 30.5, zoom -35, focus 4
        0x33, 0x33, 0x33, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xF0, 0xC0, 0x16, 0xD3, 0x87, 0x08,  // iris 2.8, status, track -7.5, checksum
    };
    // The packet number, 2^24 + 1, has no exact float and is expected as 16777216. Bit 31 of the
    // frame word is clear, so 250 is a plain frame count. Packed mode takes zoom from the time
    // word (42, not 50) and focus from 1 / iris = 0.5, not 1 / 8.
    const uint8_t packedLens[64] = {
        0xA5, 0x5A, 0x7A, 0x7F, 0x01, 0x00, 0x00, 0x01, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x42,  // sync, 2^24 + 1, frame 250, time 42
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // x, y, z, pan: 0
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x48, 0x42, 0x00, 0x00, 0x00, 0x41,  // tilt, roll 0, zoom 50, focus 8
        0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF9, 0x00, 0x70, 0x04,  // iris 2, status 0, track 0, checksum
    };
    // All three lens words are negative, which is what sets the calibrated flags; focus becomes 1
    // / -0.5 = -2. The set bits 22-30 must not leak into the hours, nor status 3 into cameraOn or
    // running.
    const uint8_t calibrated[64] = {
        0xA5, 0x5A, 0x7A, 0x7F, 0x07, 0x00, 0x00, 0x00, 0x7D, 0xDF, 0xEF, 0xFF, 0x78, 0x56, 0x34, 0x12,  // sync, 7, 23:59:59:29 + bits 22-30, user bits
        0x00, 0x00, 0x00, 0xBE, 0x00, 0x00, 0xC8, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x33, 0xC3,  // x -0.125, y 100, z 0, pan -179.5
        0x00, 0x80, 0xB3, 0x42, 0x00, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x48, 0xC1, 0x00, 0x00, 0x00, 0xBF,  // tilt 89.75, roll -0.5, zoom -12.5, focus -0.5
        0x00, 0x00, 0x80, 0xBF, 0x03, 0x00, 0x00, 0x00, 0x00, 0x50, 0x9A, 0x44, 0xF1, 0x85, 0x35, 0x5C,  // iris -1, status 3, track 1234.5, checksum
    };
    // clang-format on
    const struct {
        const char* name;
        const uint8_t* bytes;
        bool packed, convert;
        Expected want;
    } cases[] = {
        {"time code",
         timeCode,
         false,
         false,
         {true,
          10,
          20,
          30,
          12,
          {-2.25f, 3.0f, 1.5f},
          {10.0f, -20.0f, 30.5f},
          {10.0f, -20.0f, 30.5f},
          -35.0f,
          0.25f,
          2.8f,
          -7.5f,
          1000.0f,
          true,
          false,
          false}},
        {"time code in host space",
         timeCode,
         false,
         true,
         {true,
          10,
          20,
          30,
          12,
          {225.0f, 300.0f, -150.0f},
          {-20.0f, -10.0f, -30.5f},
          {10.0f, -20.0f, 30.5f},
          -35.0f,
          0.25f,
          2.8f,
          -7.5f,
          1000.0f,
          true,
          false,
          false}},
        {"packed lens, frame number",
         packedLens,
         true,
         false,
         {false,
          0,
          0,
          0,
          250,
          {0, 0, 0},
          {0, 0, 0},
          {0, 0, 0},
          42.0f,
          0.5f,
          2.0f,
          0.0f,
          16777216.0f,
          false,
          false,
          false}},
        {"calibrated lens",
         calibrated,
         false,
         false,
         {true,
          23,
          59,
          59,
          29,
          {100.0f, 0.0f, -0.125f},
          {-179.5f, 89.75f, -0.5f},
          {-179.5f, 89.75f, -0.5f},
          -12.5f,
          -2.0f,
          -1.0f,
          1234.5f,
          7.0f,
          true,
          true,
          true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Checks the table itself first: a mistyped byte shows here as a checksum mismatch rather
        // than as a puzzling field below.
        EXPECT_EQ(ComputeChecksum(c.bytes), LoadWireWord(c.bytes + 60));
        SVerimast_Packet s;
        ASSERT_TRUE(UnPackData(s, 0.0, c.bytes, c.packed, c.convert));
        const Expected& w = c.want;
        EXPECT_EQ(s.hasTimeCode, w.hasTimeCode);
        EXPECT_EQ(s.hours, w.hours);
        EXPECT_EQ(s.minutes, w.minutes);
        EXPECT_EQ(s.seconds, w.seconds);
        EXPECT_EQ(s.frames, w.frames);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(s.position[i], w.position[i]) << i;
            EXPECT_EQ(s.rotation[i], w.rotation[i]) << i;
        }
        // The raw angles keep wire order and sign even when rotation is converted: 10, -20, 30.5
        // beside a converted -20, -10, -30.5.
        EXPECT_EQ(s.rawPan, w.raw[0]);
        EXPECT_EQ(s.rawTilt, w.raw[1]);
        EXPECT_EQ(s.rawRoll, w.raw[2]);
        EXPECT_EQ(s.zoom, w.zoom);
        EXPECT_EQ(s.focus, w.focus);
        EXPECT_EQ(s.iris, w.iris);
        EXPECT_EQ(s.trackPosition, w.track);
        EXPECT_EQ(s.packetNumber, w.packetNumber);
        EXPECT_EQ(s.zoomCalibrated, w.zoomCalibrated);
        EXPECT_EQ(s.focusCalibrated, w.focusCalibrated);
        EXPECT_EQ(s.irisCalibrated, w.irisCalibrated);
        EXPECT_FALSE(s.cameraOn);
        EXPECT_FALSE(s.running);
    }
}

TEST(UnPackData, TimeCodeFieldsAndLocalTime) {
    WireFields f;
    // The first literal packet holds this same time as 0x8014A3CC: 12 + 30 * 32 + 20 * 2048 + 10 *
    // 131072 = 0x14A3CC, and bit 31 marks it as a time code.
    f.frameWord = TimeCodeWord(10, 20, 30, 12);
    SVerimast_Packet s = Decode(f, false, false);
    EXPECT_TRUE(s.HasTimeCode());
    EXPECT_EQ(s.hours, 10u);
    EXPECT_EQ(s.minutes, 20u);
    EXPECT_EQ(s.seconds, 30u);
    EXPECT_EQ(s.frames, 12u);
    // 36000 + 1200 + 30 + 12 / 25 = 37230.48 seconds. The fraction is not exact in a float, hence
    // the tolerant comparison.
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

// With conversion the position is y * -100, z * 100, x * -100 and the rotation is tilt, -pan,
// -roll. Without it the position is still reordered to y, z, x, but scale and sign stay.
TEST(UnPackData, PositionAndRotationConvertedOrNot) {
    struct Case {
        bool convert;
        float pos[3];
        float rot[3];
    } cases[] = {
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

// Focus is the reciprocal of the wire value, except that zero stays zero instead of becoming
// infinity. The calibrated flag follows the sign of the wire value.
TEST(UnPackData, FocusReciprocalAndCalibrationFlags) {
    struct Case {
        float wireFocus;
        float focus;
        bool calibrated;
    } cases[] = {
        {0.0f, 0.0f, false},
        {-0.5f, -2.0f, true},
        {4.0f, 0.25f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wireFocus);
        WireFields f;
        f.focus = c.wireFocus;
        SVerimast_Packet s = Decode(f, false, false);
        EXPECT_EQ(s.focus, c.focus);
        EXPECT_EQ(s.focusCalibrated, c.calibrated);
    }
    // NaN comes through as NaN. It cannot sit in the table because NaN does not compare equal even
    // to itself.
    WireFields f;
    f.focus = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(Decode(f, false, false).focus));
}

// Iris serves twice in packed mode, as itself and as the source of focus. Wire zoom -35 reports
// calibrated although the zoom handed out is 42.
TEST(UnPackData, PackedModeTakesZoomAndFocusFromOtherWords) {
    WireFields f;
    f.zoom = -35.0f;
    f.focus = 8.0f;
    f.iris = 2.0f;
    f.timeWord = FloatBits(42.0f);
    SVerimast_Packet packed = Decode(f, true, false);
    EXPECT_EQ(packed.zoom, 42.0f);
    EXPECT_EQ(packed.focus, 0.5f);  // 1 / wire iris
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
    // Filled in before unpacking, so that a write by UnPackData to these fields would show. A
    // caller can reuse one struct across packets and keep its own values in them.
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
    // The 0xAB fill keeps a byte that construction leaves unset from passing as zero by luck. The
    // raw comparison covers reserved fields and any padding too.
    std::memset(storage, 0xAB, sizeof storage);
    auto* s = new (storage) SVerimast_Packet();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < sizeof *s; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(SOptions, DefaultsOverwriteEveryField) {
    SOptions o;
    // A field that SetDefaultOptions skipped would keep this pattern and fail its check below.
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
