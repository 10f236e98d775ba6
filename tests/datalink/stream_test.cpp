#include <gtest/gtest.h>

#include "log_capture.h"
#include "loopback.h"
#include "verimast/stream.h"

using namespace NVerimast;

TEST(FlatStream, NullWithoutAStream) {
    StopStream();
    EXPECT_EQ(MapPacket(), nullptr);
    LogCapture log;
    EXPECT_EQ(StopStream(), 1);
    EXPECT_TRUE(LogCapture::Lines().empty());
}

TEST(FlatStream, UdpSamplesUpdateInPlaceUnconverted) {
    int port = FreeUdpPort();
    ASSERT_EQ(StartStream(true, port), 1);
    void* first = MapPacket();
    ASSERT_NE(first, nullptr);
    UdpSender tx(port);
    ASSERT_TRUE(tx.Send(WirePacket(42)));
    Settle();
    auto* s = static_cast<SVerimast_Packet*>(MapPacket());
    EXPECT_EQ(s, first);
    EXPECT_EQ(s->packetNumber, 42.0f);
    EXPECT_EQ(s->position[0], 2.0f);  // (y, z, x) of the wire values
    UnMapPacket();
    LogCapture log;
    EXPECT_EQ(StopStream(), 1);
    EXPECT_EQ(log.Count("[Close] Finish"), 1u);
    EXPECT_EQ(MapPacket(), nullptr);
}

TEST(FlatStream, SecondStartReplacesTheFirstOnTheSamePort) {
    int port = FreeUdpPort();
    ASSERT_EQ(StartStream(true, port), 1);
    EXPECT_EQ(StartStream(true, port), 1);  // the old link let go of the port first
    StopStream();
}

// A client polling as fast as it can must not talk the link into closing.
TEST(FlatStream, TightPollingLoopKeepsTheSocket) {
    int port = FreeUdpPort();
    ASSERT_EQ(StartStream(true, port), 1);
    for (int i = 0; i < 3000; ++i) MapPacket();
    UdpSender tx(port);
    ASSERT_TRUE(tx.Send(WirePacket(77)));
    Settle();
    auto* s = static_cast<SVerimast_Packet*>(MapPacket());
    EXPECT_EQ(s->packetNumber, 77.0f);
    StopStream();
}
