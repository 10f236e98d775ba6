#include <gtest/gtest.h>

#include <cstring>

#include "log_capture.h"
#include "loopback.h"
#include "verimast/datalink.h"

using namespace NVerimast;
using Texts = std::vector<std::string>;

namespace {

class Link : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultOptions(udp);
        udp.useUdp = true;
        udp.port = FreeUdpPort();
    }
    // Opens `link` on UDP the way the device does.
    void Connect(CVerimast_Hardware& link) {
        link.ClearLastError();
        ASSERT_TRUE(link.Init(false, false, false));
        ASSERT_TRUE(link.Open(udp));
        ASSERT_TRUE(link.StartDataStream());
    }
    SOptions udp;
};

bool AllZero(const SVerimast_Packet& s) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&s);
    for (size_t i = 0; i < sizeof s; ++i)
        if (b[i]) return false;
    return true;
}

}  // namespace

TEST_F(Link, InitRefusesWhileAnErrorIsLatched) {
    CVerimast_Hardware blocker, link;
    Connect(blocker);
    EXPECT_FALSE(link.Open(udp));  // port busy: latches 3
    ASSERT_EQ(link.GetLastError(), 3);
    {
        LogCapture log;
        EXPECT_FALSE(link.Init(false, false, false));
        EXPECT_EQ(log.Texts(), (Texts{"-------", "[Init] Begin", "[Init] We had a last error - 3"}));
        EXPECT_EQ(LogCapture::Lines()[2].second, kLogError);
        EXPECT_FALSE(link.Open(udp));  // tries nothing while latched
    }
    link.ClearLastError();
    EXPECT_TRUE(link.Init(false, false, false));
}

TEST_F(Link, UdpOpenFailureLatchesThree) {
    CVerimast_Hardware blocker, link;
    Connect(blocker);
    LogCapture log;
    EXPECT_FALSE(link.Open(udp));
    Texts t = log.Texts();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], "[Open] Begin");
    EXPECT_EQ(t[2], "[Open] UDP Connection failed");
    EXPECT_EQ(t[3], "[Open] Failed");
    EXPECT_EQ(link.GetLastError(), 3);
}

TEST_F(Link, FetchBeforeOpenGivesZeroSample) {
    CVerimast_Hardware link;
    SVerimast_Packet s;
    s.zoom = 5.0f;
    uint64_t count = 99;
    EXPECT_EQ(link.FetchDataPacket(s, 0, count, false), 0);
    EXPECT_EQ(count, 99u);
    EXPECT_TRUE(AllZero(s));
}

TEST_F(Link, FetchReturnsNewestOfThoseWaiting) {
    CVerimast_Hardware link;
    link.ClearLastError();
    ASSERT_TRUE(link.Init(false, false, true));
    ASSERT_TRUE(link.Open(udp));
    UdpSender tx(udp.port);
    for (uint32_t n = 1; n <= 3; ++n) ASSERT_TRUE(tx.Send(WirePacket(n)));
    Settle();
    SVerimast_Packet s;
    uint64_t count = 0;
    EXPECT_EQ(link.FetchDataPacket(s, 0, count, false), 3);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(s.packetNumber, 3.0f);
    EXPECT_EQ(s.position[0], -200.0f);  // Init asked for host space
    // The three packets of the fetch, oldest first.
    ASSERT_EQ(link.GetFetchedPacketCount(), 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(static_cast<const uint8_t*>(link.GetFetchedPacket(k))[4], uint8_t(k + 1)) << k;
    EXPECT_EQ(link.GetFetchedPacket(3), nullptr);
    // Nothing new: the same sample again and 0.
    EXPECT_EQ(link.FetchDataPacket(s, 0, count, false), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(s.packetNumber, 3.0f);
    EXPECT_EQ(link.GetFetchedPacketCount(), 0);
}

TEST_F(Link, TimeCodeRateSettlesAtLargestFramePlusOne) {
    CVerimast_Hardware link;
    link.SetHardwareRate(30.0f);
    Connect(link);
    UdpSender tx(udp.port);
    SVerimast_Packet s;
    uint64_t count = 0;
    for (uint32_t f = 0; f < 50; ++f) {
        ASSERT_TRUE(tx.Send(WirePacket(f + 1, VerimastWire::TimeCodeWord(1, 0, f / 25, f % 25))));
        Settle();
        link.FetchDataPacket(s, 0, count, false);
    }
    EXPECT_EQ(link.GetTimeCodeRate(), 25.0f);
    EXPECT_TRUE(link.HasTimeCode());

    ASSERT_TRUE(tx.Send(WirePacket(99, 250)));
    Settle();
    link.FetchDataPacket(s, 0, count, false);
    EXPECT_EQ(link.GetTimeCodeRate(), 30.0f);  // no time code: the hardware rate
    EXPECT_TRUE(link.StartDataStream());
    EXPECT_EQ(link.GetTimeCodeRate(), 0.0f);
}

TEST_F(Link, OptionsStatusAndFlags) {
    CVerimast_Hardware link;
    udp.port = FreeUdpPort();
    Connect(link);
    EXPECT_EQ(link.GetOptions().port, 15245);  // the defaults, not what Open was given
    SStatusInfo info = link.GetStatusInfo();
    for (uint8_t b : info.reserved) EXPECT_EQ(b, 0);
    UdpSender tx(udp.port);
    ASSERT_TRUE(tx.Send(WirePacket(1)));
    Settle();
    SVerimast_Packet s;
    uint64_t count = 0;
    link.FetchDataPacket(s, 0, count, false);
    EXPECT_TRUE(link.IsZoomCalibrated());
    EXPECT_FALSE(link.IsFocusCalibrated());
    EXPECT_FALSE(link.GetCameraOn());
    EXPECT_FALSE(link.GetRunning());
    EXPECT_EQ(link.GetDataReceptionStatus().completePackets, 1u);
    EXPECT_TRUE(link.Done());
}

TEST_F(Link, CloseKeepsStreamingStopDoesNot) {
    CVerimast_Hardware link;
    Connect(link);
    LogCapture log;
    EXPECT_TRUE(link.Close());
    EXPECT_EQ(log.Texts(), Texts{"[Close] Finish"});
    EXPECT_TRUE(link.IsReady());
    EXPECT_TRUE(link.StopDataStream());
    EXPECT_FALSE(link.IsReady());
    EXPECT_TRUE(link.StopDataStream());
}

TEST_F(Link, TwoLinksAliveAtOnce) {
    SOptions other = udp;
    other.port = FreeUdpPort();
    auto first = std::make_unique<CVerimast_Hardware>();
    CVerimast_Hardware second;
    Connect(*first);
    ASSERT_TRUE(second.Open(other));
    first.reset();
    UdpSender tx(other.port);
    ASSERT_TRUE(tx.Send(WirePacket(5)));
    Settle();
    SVerimast_Packet s;
    uint64_t count = 0;
    EXPECT_EQ(second.FetchDataPacket(s, 0, count, false), 1);
}

// Indexes from outside the library are checked: nothing past an end is read.
TEST(LinkIndexes, OutOfRangeGivesEmptyNameZeroPortAndNull) {
    CVerimast_Hardware link;  // not initialised: an empty port list and no take
    SAvaliablePortList ports = link.GetAvaliablePortList();
    ASSERT_EQ(ports.GetCount(), 0);
    ASSERT_TRUE(link.StartDataRecording());
    for (int index : {3, 0, -1, 5, 1 << 30, -(1 << 30)}) {
        SCOPED_TRACE(index);
        EXPECT_STREQ(ports.GetPortName(index), "");
        EXPECT_EQ(ports.GetPort(index), 0);
        EXPECT_EQ(link.GetRawPacketData(index), nullptr);
    }
}
