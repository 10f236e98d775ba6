// The link over real serial lines: pseudo-terminals behind comN links.
#include <gtest/gtest.h>

#include "log_capture.h"
#include "loopback.h"
#include "pty_port.h"
#include "serial_support.h"
#include "verimast/datalink.h"
#include "verimast/stream.h"

using namespace NVerimast;
using Texts = std::vector<std::string>;

namespace {

class SerialLink : public ::testing::Test {};

}  // namespace

TEST_F(SerialLink, SerialOpenFailureLatchesTwo) {
    PtyPort folder(nullptr);  // an empty port folder: no COM7
    CVerimast_Hardware link;
    SOptions serial;
    SetDefaultOptions(serial);
    serial.serialPort = 7;
    LogCapture log;
    EXPECT_FALSE(link.Open(serial));
    // The error is latched before the failure lines are logged and stays readable after Open
    // returns. The link is then not ready and refuses to start a stream.
    EXPECT_EQ(log.Texts(), (Texts{"[Open] Begin", "Last Error - 2", "[Open] Serial failed", "[Open] Failed"}));
    EXPECT_EQ(link.GetLastError(), 2);
    EXPECT_FALSE(link.IsReady());
    EXPECT_FALSE(link.StartDataStream());
}

TEST_F(SerialLink, InitWithoutPortsWarns) {
    PtyPort folder(nullptr);
    CVerimast_Hardware link;
    LogCapture log;
    // Finding no port is a warning, not a failure: Init still returns true.
    EXPECT_TRUE(link.Init(false, false, false));
    EXPECT_EQ(log.Texts(), (Texts{"-------", "[Init] Begin", "[Init] No ports has been found"}));
    EXPECT_EQ(LogCapture::Lines()[2].second, kLogWarning);
    EXPECT_EQ(link.GetAvaliablePortList().GetCount(), 0);
}

TEST_F(SerialLink, PortListViewShowsTheRebuiltList) {
    PtyPort folder(nullptr);
    folder.Touch("COM4");
    CVerimast_Hardware link;
    // The view is taken once, before any Init, yet it shows one port and then two, so it follows
    // the link's list rather than holding a snapshot. The file com2 is listed as COM2, ahead of
    // COM4 although it was created later.
    SAvaliablePortList view = link.GetAvaliablePortList();
    ASSERT_TRUE(link.Init(false, false, false));
    ASSERT_EQ(view.GetCount(), 1);
    EXPECT_STREQ(view.GetPortName(0), "COM4");
    folder.Touch("com2");
    ASSERT_TRUE(link.Init(false, false, false));
    ASSERT_EQ(view.GetCount(), 2);
    EXPECT_STREQ(view.GetPortName(0), "COM2");
    EXPECT_EQ(view.GetPort(1), 4);
}

TEST_F(SerialLink, SerialLinkStreamsFromAPseudoTerminal) {
    PtyPort pty("COM3");
    ASSERT_TRUE(pty.Ok());
    CVerimast_Hardware link;
    const SOptions serial = SerialOptions(3);
    ASSERT_TRUE(link.Init(false, false, false));
    ASSERT_EQ(link.GetAvaliablePortList().GetCount(), 1);
    ASSERT_TRUE(link.Open(serial));
    ASSERT_TRUE(link.StartDataStream());
    ASSERT_TRUE(pty.Write(Join({WirePacket(1), WirePacket(2)})));
    // Two packets of 64 bytes. Waiting until both are queued lets a single fetch return 2, with
    // the sample holding the later one.
    ASSERT_TRUE(pty.WaitQueued(128));
    SVerimast_Packet s;
    uint64_t count = 0;
    EXPECT_EQ(link.FetchDataPacket(s, 0, count, false), 2);
    EXPECT_EQ(s.packetNumber, 2.0f);
}

TEST(FlatStream, MissingSerialPortReturnsZeroButStreamExists) {
    PtyPort folder(nullptr);
    LogCapture log;
    EXPECT_EQ(StartStream(false, 3), 0);
    EXPECT_EQ(log.Count("[Open] Serial failed"), 1u);
    EXPECT_EQ(log.Count("[Open] Failed"), 1u);
    // A failed start still leaves a packet to map, so StopStream is called even though StartStream
    // returned 0.
    EXPECT_NE(MapPacket(), nullptr);
    StopStream();
}

// The crane end of the line goes away mid-stream: the link must say so.
TEST_F(SerialLink, HangUpMakesTheLinkNotReadyWithErrorTwo) {
    PtyPort pty("COM3");
    ASSERT_TRUE(pty.Ok());
    CVerimast_Hardware link;
    const SOptions serial = SerialOptions(3);
    ASSERT_TRUE(link.Init(false, false, false));
    ASSERT_TRUE(link.Open(serial));
    ASSERT_TRUE(pty.Write(WirePacket(1)));
    ASSERT_TRUE(pty.WaitQueued(64));
    SVerimast_Packet s;
    uint64_t count = 0;
    // This packet gives the sample a known content before the line drops. The fetch that meets the
    // hang-up returns 0, latches error 2 and leaves the sample at packet 1, so a caller must look
    // at the link's state and not at the sample to notice the loss.
    ASSERT_EQ(link.FetchDataPacket(s, 0, count, false), 1);
    pty.HangUp();
    EXPECT_EQ(link.FetchDataPacket(s, 0, count, false), 0);
    EXPECT_FALSE(link.IsReady());
    EXPECT_EQ(link.GetLastError(), 2);
    EXPECT_EQ(s.packetNumber, 1.0f);
    // Cleared for a reopen, the loss is not reported again by later fetches.
    link.ClearLastError();
    link.FetchDataPacket(s, 0, count, false);
    EXPECT_EQ(link.GetLastError(), 0);
}
