// A backlog larger than the packet cache (a host stall): every packet that
// completes reaches the recording, the sample handed out is the newest packet
// completed, and the count is what completed since the previous fetch.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "loopback.h"
#include "verimast/datalink.h"
#include "verimast/wire_format.h"

#if !defined(_WIN32)
#include "pty_port.h"
#include "serial_support.h"
#endif

using namespace NVerimast;

namespace {

// Queues packets 1..n on the link's line and waits until they are there.
using Queue = std::function<bool(int n)>;

// Fetches until n packets were counted (a serial driver hands out no more than
// its buffer per fetch) and checks every fetch and the recording.
void ExpectNothingLost(CVerimast_Hardware& link, const Queue& queue, int n) {
    ASSERT_TRUE(link.StartDataRecording());
    ASSERT_TRUE(queue(n));
    SVerimast_Packet s;
    uint64_t total = 0;
    for (int fetch = 0; fetch < 20 && total < uint64_t(n); ++fetch) {
        SCOPED_TRACE(fetch);
        uint64_t count = 0;
        int got = link.FetchDataPacket(s, 0, count, false);
        EXPECT_EQ(uint64_t(got), count);
        if (fetch == 0) {
            EXPECT_GT(got, 30) << "more than the cache holds in one fetch";
        }
        total += count;
        if (total > 0) {
            EXPECT_EQ(s.packetNumber, float(total));  // the newest completed so far
        }
        Settle();
    }
    EXPECT_EQ(total, uint64_t(n));
    EXPECT_EQ(link.GetDataReceptionStatus().completePackets, uint32_t(n));
    ASSERT_EQ(link.GetNumberOfRecordedPackets(), n);
    for (int i = 0; i < n; ++i) {
        const uint8_t* p = static_cast<const uint8_t*>(link.GetRawPacketData(i));
        ASSERT_EQ(LoadWireWord(p + kWirePacketNumber), uint32_t(i + 1)) << "recorded " << i;
    }
}

const int kBacklogs[] = {40, 100};

}  // namespace

TEST(Backlog, UdpOneDatagramPerPacket) {
    for (int n : kBacklogs) {
        SCOPED_TRACE(n);
        CVerimast_Hardware link;
        SOptions udp = UdpOptions(FreeUdpPort());
        ASSERT_TRUE(link.Open(udp));
        UdpSender tx(udp.port);
        ExpectNothingLost(
            link,
            [&](int count) {
                for (int i = 1; i <= count; ++i)
                    if (!tx.Send(WirePacket(uint32_t(i)))) return false;
                Settle();
                return true;
            },
            n);
    }
}

TEST(Backlog, UdpSeveralPacketsPerDatagram) {
    CVerimast_Hardware link;
    SOptions udp = UdpOptions(FreeUdpPort());
    ASSERT_TRUE(link.Open(udp));
    UdpSender tx(udp.port);
    ExpectNothingLost(
        link,
        [&](int count) {
            for (int i = 1; i <= count; i += 4)
                if (!tx.Send(Join({WirePacket(uint32_t(i)), WirePacket(uint32_t(i + 1)), WirePacket(uint32_t(i + 2)),
                                   WirePacket(uint32_t(i + 3))})))
                    return false;
            Settle();
            return true;
        },
        100);
}

#if !defined(_WIN32)
TEST(Backlog, SerialLine) {
    for (int n : kBacklogs) {
        SCOPED_TRACE(n);
        PtyPort pty("COM3");
        ASSERT_TRUE(pty.Ok());
        CVerimast_Hardware link;
        ASSERT_TRUE(link.Init(false, false, false));
        ASSERT_TRUE(link.Open(SerialOptions(3)));
        ExpectNothingLost(
            link,
            [&](int count) {
                Bytes all;
                for (int i = 1; i <= count; ++i) all = Join({all, WirePacket(uint32_t(i))});
                // A terminal's line buffer holds 4 KiB; the rest waits in the driver.
                return pty.Write(all) && pty.WaitQueued(std::min(64 * count, 4000));
            },
            n);
    }
}
#endif
