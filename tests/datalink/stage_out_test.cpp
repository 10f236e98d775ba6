// The stage formats' bytes: FreeD D1 messages, the OpenTrackIO header and
// its segments, the crane-to-stage axes. Expected bytes are written out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "loopback.h"
#include "verimast/freed.h"
#include "verimast/opentrackio.h"
#include "verimast/stage_sample.h"
#include "verimast/udp_sender.h"

using namespace NVerimast;

namespace {

SStageSample Pose() {
    SStageSample s;
    s.pan = 10.5, s.tilt = -5.25, s.roll = 0;
    s.x = 1.5, s.y = -2.0, s.z = 0.75;
    s.focalLengthMm = 35, s.focusDistanceM = 2.5, s.fStop = 2.8;
    return s;
}

Bytes FreeD(const SStageSample& s, uint8_t camera, int& clamped) {
    Bytes b(kFreeDD1Size);
    clamped = EncodeFreeDD1(s, camera, b.data());
    return b;
}

TEST(FreeD, MessageByteByByte) {
    int clamped = -1;
    const Bytes expected = {0xd1, 0x07, 0x05, 0x40, 0x00, 0xfd, 0x60, 0x00, 0x00, 0x00, 0x00, 0x01, 0x77, 0x00, 0xfe,
                            0x0c, 0x00, 0x00, 0xbb, 0x80, 0x00, 0x88, 0xb8, 0x00, 0x09, 0xc4, 0x00, 0x00, 0xfc};
    EXPECT_EQ(FreeD(Pose(), 7, clamped), expected);
    EXPECT_EQ(clamped, 0);
}

TEST(FreeD, ValuesOutsideTheirBitsAreClampedAndCounted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        void (*change)(SStageSample&);
        int at;  // first byte of the field
        uint32_t value;
        int clamped;
    };
    static double g_nan;
    g_nan = nan;
    const Case cases[] = {
        {"x past +131 m", [](SStageSample& s) { s.x = 200; }, 11, 0x7FFFFF, 1},
        {"z past -131 m", [](SStageSample& s) { s.z = -200; }, 17, 0x800000, 1},
        {"negative zoom", [](SStageSample& s) { s.focalLengthMm = -1; }, 20, 0, 1},
        {"focus past 16.7 km", [](SStageSample& s) { s.focusDistanceM = 20000; }, 23, 0xFFFFFF, 1},
        {"pan no number", [](SStageSample& s) { s.pan = g_nan; }, 2, 0, 1},
        {"pan 190 turns round to -170", [](SStageSample& s) { s.pan = 190; }, 2, 0xAB0000, 0},
        {"tilt -180 stays", [](SStageSample& s) { s.tilt = -180; }, 5, 0xA60000, 0},
        {"roll 540 is 180", [](SStageSample& s) { s.roll = 540; }, 8, 0x5A0000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SStageSample s = Pose();
        c.change(s);
        int clamped = -1;
        const Bytes b = FreeD(s, 1, clamped);
        EXPECT_EQ(clamped, c.clamped);
        EXPECT_EQ(uint32_t(b[c.at]) << 16 | uint32_t(b[c.at + 1]) << 8 | b[c.at + 2], c.value);
        unsigned sum = 0;
        for (size_t i = 0; i < kFreeDD1Size; ++i) sum += b[i];
        EXPECT_EQ(sum % 256, 0x40u);  // bytes 0..27 plus the checksum
    }
}

TEST(StageSample, CraneAxesAndLensFromAWirePacket) {
    VerimastWire::WireFields f;
    f.packetNumber = 16777217;  // one past what a float holds exactly
    f.frameWord = VerimastWire::TimeCodeWord(10, 20, 30, 12);
    f.x = 1, f.y = 2, f.z = 3;
    f.pan = 10, f.tilt = 20, f.roll = 30;
    f.zoom = -35, f.focus = -0.4f, f.iris = 50;  // calibrated 35 mm and 2.5 m, raw iris at half travel
    Bytes wire(64);
    VerimastWire::EncodeWirePacket(f, wire.data());
    SLensRanges ranges;
    ranges.iris[0] = 2, ranges.iris[1] = 22;
    const SStageSample s = ToStageSample(wire.data(), ranges);
    EXPECT_EQ(s.x, -2.0);  // to the right of the crane's forward x is its -y
    EXPECT_EQ(s.y, 1.0);
    EXPECT_EQ(s.z, 3.0);
    EXPECT_EQ(s.pan, 10.0);
    EXPECT_EQ(s.tilt, 20.0);
    EXPECT_EQ(s.roll, 30.0);
    EXPECT_TRUE(s.zoomCalibrated);
    EXPECT_EQ(s.focalLengthMm, 35.0);
    EXPECT_TRUE(std::isnan(s.zoomTravel));
    EXPECT_NEAR(s.focusDistanceM, 2.5, 1e-6);
    EXPECT_FALSE(s.irisCalibrated);
    EXPECT_NEAR(s.fStop, 12.0, 1e-6);
    EXPECT_NEAR(s.irisTravel, 0.5, 1e-6);
    EXPECT_TRUE(s.hasTimeCode);
    EXPECT_EQ(s.hours, 10u);
    EXPECT_EQ(s.frames, 12u);
    EXPECT_EQ(s.packetNumber, 16777217u);
}

struct Datagrams {
    std::vector<Bytes> got;
    size_t refuseFrom = 1000;
    static bool Take(void* context, const uint8_t* d, size_t n) {
        auto* self = static_cast<Datagrams*>(context);
        if (self->got.size() >= self->refuseFrom) return false;
        self->got.emplace_back(d, d + n);
        return true;
    }
};

TEST(OpenTrackIO, HeaderByteByByte) {
    const uint8_t payload[] = {'{', '}'};
    Datagrams out;
    EXPECT_EQ(SegmentOpenTrackIO(payload, 2, EOpenTrackIOEncoding::kJson, 0x1234, kOpenTrackIODefaultSegment,
                                 Datagrams::Take, &out),
              1);
    const Bytes expected = {'O', 'T', 'r', 'k', 0, 1, 0x12, 0x34, 0, 0, 0, 0, 0x80, 2, 0x93, 0x41, '{', '}'};
    ASSERT_EQ(out.got.size(), 1u);
    EXPECT_EQ(out.got[0], expected);
}

TEST(OpenTrackIO, PayloadLongerThanASegmentIsCutInOrder) {
    const char* payload = "0123456789";
    Datagrams out;
    EXPECT_EQ(SegmentOpenTrackIO(reinterpret_cast<const uint8_t*>(payload), 10, EOpenTrackIOEncoding::kCbor, 7, 4,
                                 Datagrams::Take, &out),
              3);
    const std::vector<Bytes> expected = {
        {'O', 'T', 'r', 'k', 0, 2, 0, 7, 0, 0, 0, 0, 0x00, 4, 0xec, 0x53, '0', '1', '2', '3'},
        {'O', 'T', 'r', 'k', 0, 2, 0, 7, 0, 0, 0, 4, 0x00, 4, 0x30, 0x67, '4', '5', '6', '7'},
        {'O', 'T', 'r', 'k', 0, 2, 0, 7, 0, 0, 0, 8, 0x80, 2, 0xb3, 0x84, '8', '9'},
    };
    EXPECT_EQ(out.got, expected);

    Datagrams refusing;
    refusing.refuseFrom = 1;
    EXPECT_EQ(SegmentOpenTrackIO(reinterpret_cast<const uint8_t*>(payload), 10, EOpenTrackIOEncoding::kCbor, 7, 4,
                                 Datagrams::Take, &refusing),
              1);
    EXPECT_EQ(SegmentOpenTrackIO(reinterpret_cast<const uint8_t*>(payload), 10, EOpenTrackIOEncoding::kJson, 7, 0,
                                 Datagrams::Take, &out),
              0);
}

TEST(OpenTrackIO, RatesAndGroups) {
    struct Case {
        double hz;
        uint32_t num, denom;
    } cases[] = {{25, 25, 1}, {29.97, 30000, 1001}, {23.976, 24000, 1001}, {59.94, 60000, 1001},
                 {30, 30, 1}, {12.5, 25, 2},        {0, 0, 0},            {-3, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        const SRational r = RateAsRational(c.hz);
        EXPECT_EQ(r.num, c.num);
        EXPECT_EQ(r.denom, c.denom);
    }
    const uint32_t group = OpenTrackIOMulticastGroup(7);
    const uint8_t expected[4] = {239, 135, 1, 7};
    EXPECT_EQ(std::memcmp(&group, expected, 4), 0);
    EXPECT_TRUE(IsMulticastAddress(group));
    EXPECT_FALSE(IsMulticastAddress(htonl(INADDR_LOOPBACK)));
}

TEST(OpenTrackIO, StreamStepsItsSequenceAndRenewsTheSampleId) {
    COpenTrackIOStream stream(3);
    const std::string source = stream.SourceId();
    EXPECT_EQ(source.size(), kUrnUuidSize - 1);
    EXPECT_EQ(source.compare(0, 9, "urn:uuid:"), 0);
    Datagrams out;
    SOpenTrackIOFrame frame;
    for (int i = 0; i < 2; ++i) {
        const auto r = stream.Send(Pose(), frame, EOpenTrackIOEncoding::kJson, kOpenTrackIODefaultSegment,
                                   Datagrams::Take, &out);
        EXPECT_TRUE(r.written);
        EXPECT_EQ(r.datagrams, 1);
    }
    ASSERT_EQ(out.got.size(), 2u);
    EXPECT_EQ(out.got[0][7], 0);  // header sequence 0, then 1
    EXPECT_EQ(out.got[1][7], 1);
    const std::string a(out.got[0].begin() + 16, out.got[0].end()), b(out.got[1].begin() + 16, out.got[1].end());
    EXPECT_NE(a.find("\"sourceId\":\"" + source + "\""), std::string::npos);
    EXPECT_NE(b.find("\"sourceId\":\"" + source + "\""), std::string::npos);
    EXPECT_NE(a.find("\"sequenceNumber\":0"), std::string::npos);
    EXPECT_NE(b.find("\"sequenceNumber\":1"), std::string::npos);
    const size_t at = a.find("\"sampleId\":\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(b.find(a.substr(at, 12 + 45)), std::string::npos);  // a fresh sample id
    EXPECT_NE(a.find("\"pan\":-10.5"), std::string::npos);  // right-hand rule: the crane's right is negative
}

TEST(UdpSender, SendsToLoopbackAndTellsARefusedPort) {
    const int port = FreeUdpPort();
    SocketLibrary library;
    NVerimast::SocketHandle fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = Loopback(port);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    CUdpSender sender;
    ASSERT_TRUE(sender.Open(htonl(INADDR_LOOPBACK), port)) << sender.LastError();
    const uint8_t bytes[3] = {1, 2, 3};
    EXPECT_TRUE(sender.Send(bytes, 3));
    uint8_t got[8];
    EXPECT_EQ(recv(fd, reinterpret_cast<char*>(got), sizeof got, 0), 3);
    NVerimast::CloseSocket(fd);

    // Nothing listens now: the port's refusal comes back on a later send.
    bool refused = false;
    for (int i = 0; i < 20 && !refused; ++i) {
        refused = !sender.Send(bytes, 3);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(refused);
    EXPECT_NE(std::string(sender.LastError()), "");
    EXPECT_FALSE(sender.Open(htonl(INADDR_LOOPBACK), 0));
}

}  // namespace

namespace {

TEST(OpenTrackIO, ValuesTheProtocolCannotHoldAreLeftOutAndCounted) {
    SStageSample s = Pose();
    s.x = std::numeric_limits<double>::quiet_NaN();
    s.focalLengthMm = 0;
    s.hasTimeCode = true;
    s.hours = 25;  // a crane's 5-bit hours go to 31
    SOpenTrackIOFrame frame;
    frame.sourceId = "urn:uuid:00000000-0000-4000-8000-000000000000";
    frame.sampleId = frame.sourceId;
    frame.timeCodeRate = {25, 1};
    uint8_t out[kOpenTrackIOMaxDocument];
    int leftOut = -1;
    const size_t n = WriteOpenTrackIODocument(s, frame, EOpenTrackIOEncoding::kJson, out, sizeof out, &leftOut);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(leftOut, 3);
    const std::string text(reinterpret_cast<const char*>(out), n);
    EXPECT_EQ(text.find("\"x\":"), std::string::npos);
    EXPECT_EQ(text.find("pinholeFocalLength"), std::string::npos);
    EXPECT_EQ(text.find("timecode"), std::string::npos);
    EXPECT_NE(text.find("\"translation\":{\"y\":-2,\"z\":0.75}"), std::string::npos);
    EXPECT_EQ(WriteOpenTrackIODocument(s, frame, EOpenTrackIOEncoding::kJson, out, n - 1), 0u);  // one byte short

    // CBOR: the same seven members of the root, then "protocol" as a text of 8.
    const size_t c = WriteOpenTrackIODocument(s, frame, EOpenTrackIOEncoding::kCbor, out, sizeof out);
    ASSERT_GT(c, 10u);
    const Bytes start = {0xA7, 0x68, 'p', 'r', 'o', 't', 'o', 'c', 'o', 'l', 0xA2};
    EXPECT_EQ(Bytes(out, out + start.size()), start);
}

}  // namespace
