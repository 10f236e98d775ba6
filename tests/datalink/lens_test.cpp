/*
 * Checks the lens arithmetic twice: as free functions on fixed tables, and through the link's
 * readers on a sample that came over loopback UDP. Zoom, focus and iris share one rule, so a
 * single case table runs through all three in both precisions. The reader test encodes known wire
 * values, fetches them once and then reads that same sample in several forms, so it must fetch
 * before it reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "loopback.h"
#include "verimast/datalink.h"

using namespace NVerimast;

namespace {

using LensF = bool (*)(float&, float, float, float);
using LensD = bool (*)(double&, double, double, double);

// One raw value with its result for a range of 10 to 100. A negative raw value is already
// calibrated and only loses its sign; other values are percentages of the range.
struct LensCase {
    float raw;
    float expected;  // NaN: expect NaN
    bool calibrated;
};

// Worked through: -35 gives 35, 50 gives 90 * 50 * 0.01 + 10 = 55, and 200 gives 190. NaN is not
// below zero either, so it takes the percentage path and stays NaN.
const LensCase kLensCases[] = {
    {-35.0f, 35.0f, true},
    {50.0f, 55.0f, false},
    {0.0f, 10.0f, false},
    {200.0f, 190.0f, false},  // no clamping
    {-0.0f, 10.0f, false},    // not below zero
    {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN(), false},
};

}  // namespace

TEST(Lens, RuleInBothPrecisions) {
    const LensF singles[] = {ComputeZoomf, ComputeFocusf, ComputeIrisf};
    const LensD doubles[] = {ComputeZoomd, ComputeFocusd, ComputeIrisd};
    for (int fn = 0; fn < 3; ++fn) {
        for (const LensCase& c : kLensCases) {
            SCOPED_TRACE(testing::Message() << "function " << fn << ", raw " << c.raw);
            float f = 0;
            EXPECT_EQ(singles[fn](f, c.raw, 10.0f, 100.0f), c.calibrated);
            double d = 0;
            EXPECT_EQ(doubles[fn](d, c.raw, 10.0, 100.0), c.calibrated);
            if (std::isnan(c.expected)) {
                EXPECT_TRUE(std::isnan(f));
                EXPECT_TRUE(std::isnan(d));
            } else if (c.calibrated) {
                // Dropping a sign loses no precision, so these compare exactly; scaled results get
                // a few units in the last place.
                EXPECT_EQ(f, c.expected);
                EXPECT_EQ(d, double(c.expected));
            } else {
                EXPECT_FLOAT_EQ(f, c.expected);
                // The double form scales by the single-precision 0.01, not the decimal one.
                EXPECT_DOUBLE_EQ(d, 90.0 * double(c.raw) * double(0.01f) + 10.0);
            }
        }
    }
    double d = 0;
    ComputeZoomd(d, 50.0, 10.0, 100.0);
    // 0.01f is slightly less than 0.01, so the double result lands about a millionth below 55.
    EXPECT_NE(d, 55.0);
}

TEST(Lens, HorizontalFieldOfView) {
    struct {
        // The angle is 2 * atan(width * 25.4 / (2 * focal)), with width in inches and focal length
        // in mm. One inch at 12.7 mm gives 2 * atan(1) = 90 degrees, and a zero focal length must
        // give 180 rather than NaN.
        double width, focal, degrees, tolerance;
    } const cases[] = {
        {1.0, 12.7, 90.0, 1e-12},
        {0.98, 35.0, 39.15, 0.01},
        {1.0, 0.0, 180.0, 1e-12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " in, " << c.focal << " mm");
        EXPECT_NEAR(ComputeHorizontalFOVd(c.width, 123.0, c.focal), c.degrees, c.tolerance);
        EXPECT_NEAR(ComputeHorizontalFOVf(float(c.width), 123.0f, float(c.focal)), c.degrees, 1e-4 + c.tolerance);
    }
}

// The readers act on the link's current sample, fetched here from a real
// loopback packet decoded without conversion: position = (y, z, x).
TEST(Lens, ReadersOnTheCurrentSample) {
    SOptions udp;
    SetDefaultOptions(udp);
    udp.useUdp = true;
    udp.port = FreeUdpPort();
    CVerimast_Hardware link;
    ASSERT_TRUE(link.Open(udp));

    VerimastWire::WireFields w;
    w.x = 3.0f, w.y = 1.0f, w.z = 2.0f;
    w.pan = 10.0f, w.tilt = 20.0f, w.roll = 30.0f;
    w.zoom = -35.0f, w.focus = -0.5f, w.iris = 50.0f;
    // The encoder receives only a pointer, so the buffer must already have the full packet size.
    Bytes packet(64);
    VerimastWire::EncodeWirePacket(w, packet.data());
    ASSERT_TRUE(UdpSender(udp.port).Send(packet));
    Settle();
    SVerimast_Packet s;
    uint64_t count = 0;
    ASSERT_EQ(link.FetchDataPacket(s, 0, count, false), 1);

    float p[3];
    // The sample's position is (1, 2, 3). With `true` the last two axes swap and the new third one
    // is negated, so a scale of 2 gives (2, 6, -4).
    link.GetPosition(p, 2.0f, true);
    EXPECT_EQ(p[0], 2.0f);
    EXPECT_EQ(p[1], 6.0f);
    EXPECT_EQ(p[2], -4.0f);
    link.GetPosition(p, 2.0f, false);
    EXPECT_EQ(p[0], 2.0f);
    EXPECT_EQ(p[1], 4.0f);
    EXPECT_EQ(p[2], 6.0f);

    const float multipliers[3] = {2.0f, 2.0f, 2.0f};
    float r[3];
    // The results equal the wire's angles even though the multipliers are 2, so under ZYX the
    // multipliers show no effect.
    link.GetRotation(r, ZYX, multipliers);
    EXPECT_EQ(r[0], 10.0f);
    EXPECT_EQ(r[1], 20.0f);
    EXPECT_EQ(r[2], 30.0f);

    float pan, tilt, roll;
    link.GetRawRotation(pan, tilt, roll);
    // Decoding negates pan, so the raw reading is -10 for the 10 that was sent.
    EXPECT_EQ(pan, -10.0f);
    EXPECT_EQ(tilt, 20.0f);
    EXPECT_EQ(roll, 30.0f);

    float v;
    EXPECT_TRUE(link.GetZoom(v, 10.0f, 100.0f));
    EXPECT_EQ(v, 35.0f);
    // -0.5 on the wire becomes -2 in the sample, which is negative and so reads as calibrated 2.
    EXPECT_TRUE(link.GetFocus(v, 10.0f, 100.0f));  // the sample's focus: the wire's reciprocal
    EXPECT_EQ(v, 2.0f);
    EXPECT_FALSE(link.GetIris(v, 10.0f, 100.0f));
    EXPECT_FLOAT_EQ(v, 55.0f);
}
