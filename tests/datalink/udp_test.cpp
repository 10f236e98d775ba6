#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "log_capture.h"
#include "loopback.h"
#include "reading_udp.h"
#include "socket_shim.h"

using namespace NVerimast;

namespace {

class Udp : public ::testing::Test {
protected:
    void SetUp() override {
        SetDefaultOptions(options);
        options.useUdp = true;
        options.port = FreeUdpPort();
    }
    SOptions options;
};

}  // namespace

TEST_F(Udp, BindLogsRequestedAndBoundAddress) {
    struct Case {
        const char* name;
        bool any;
        bool zeroPort;
        const char* shown;
    } cases[] = {
        {"any address", true, false, "0.0.0.0"},
        {"given address", false, false, "127.0.0.1"},
        {"system picks the port", true, true, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        SOptions o = options;
        o.bindAnyAddress = c.any;
        o.address = htonl(INADDR_LOOPBACK);
        if (c.zeroPort) o.port = 0;
        CReadingUDP udp;
        ASSERT_TRUE(udp.Open(o));
        std::vector<std::string> t = log.Texts();
        ASSERT_EQ(t.size(), 4u);
        EXPECT_EQ(t[0], "UDP Socket binded to a server port " + std::to_string(o.port));
        EXPECT_EQ(t[1], std::string("UDP: Receiving IP(s) used : ") + c.shown);
        ASSERT_EQ(t[2].rfind("UDP: Receiving port used : ", 0), 0u);
        int bound = std::stoi(t[2].substr(27));
        if (c.zeroPort)
            EXPECT_GT(bound, 0);
        else
            EXPECT_EQ(bound, o.port);
        EXPECT_EQ(t[3], "UDP: I'm ready to receive a datagram...");
        EXPECT_EQ(LogCapture::Lines()[0].second, kLogInfo);
    }
}

TEST_F(Udp, DatagramBoundariesMeanNothingToTheFramer) {
    CReadingUDP udp;
    ASSERT_TRUE(udp.Open(options));
    UdpSender tx(options.port);

    ASSERT_TRUE(tx.Send(Join({WirePacket(1), WirePacket(2)})));
    Settle();
    EXPECT_TRUE(udp.ProcessStream());
    EXPECT_EQ(udp.GetWaitingCount(), 2u);
    udp.ClearWaiting();

    Bytes p = WirePacket(3);
    ASSERT_TRUE(tx.Send(Bytes(p.begin(), p.begin() + 25)));
    Settle();
    EXPECT_FALSE(udp.ProcessStream());
    ASSERT_TRUE(tx.Send(Bytes(p.begin() + 25, p.end())));
    Settle();
    EXPECT_TRUE(udp.ProcessStream());
    ASSERT_EQ(udp.GetWaitingCount(), 1u);
    EXPECT_EQ(LoadWireWord(udp.GetCachedPacket(0) + 4), 3u);
}

// Datagrams no crane sends, before a packet: each is skipped whole, counted as
// a missed sync, and the packet behind them still arrives in the same call.
TEST_F(Udp, EmptyAndOversizeDatagramsAreSkippedAndTheSocketDrained) {
    Bytes big;
    for (uint32_t n = 1; n <= 6; ++n) big = Join({big, WirePacket(n)});  // 384 bytes
    const Bytes justOver(301, 0xA5);
    struct Case {
        const char* name;
        std::vector<Bytes> before;
        size_t oversizeLines;
    } cases[] = {
        {"four empty datagrams", {{}, {}, {}, {}}, 0},
        {"six packets in one datagram", {big}, 1},
        {"301 bytes", {justOver}, 1},
        {"empty, oversize, empty", {{}, big, {}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CReadingUDP udp;
        ASSERT_TRUE(udp.Open(options));
        UdpSender tx(options.port);
        for (int round = 0; round < 3; ++round) {
            for (const Bytes& junk : c.before) ASSERT_TRUE(tx.Send(junk));
            ASSERT_TRUE(tx.Send(WirePacket(uint32_t(7 + round))));
        }
        Settle();
        EXPECT_TRUE(udp.ProcessStream());
        ASSERT_EQ(udp.GetWaitingCount(), 3u);
        for (int round = 0; round < 3; ++round) EXPECT_EQ(LoadWireWord(udp.GetCachedPacket(round) + 4), 7u + round);
        EXPECT_EQ(udp.GetReceptionStatus().totalCharsRead, 3u * 64u);  // nothing of the junk is framed
        EXPECT_EQ(udp.GetReceptionStatus().missedSyncs, uint32_t(3 * c.before.size()));
        EXPECT_EQ(udp.GetReceptionStatus().completePackets, 3u);
        EXPECT_EQ(log.Count("received packet size - -1, error code - " + std::to_string(kMessageTooLong)),
                  3 * c.oversizeLines);
        EXPECT_EQ(log.Count("received an empty datagram, skipped"), 3 * (c.before.size() - c.oversizeLines));
        EXPECT_TRUE(udp.IsOpen());
    }
}

// Skipped datagrams take their places in the call's bound, so a flood of
// empty ones cannot hold the fetch either.
TEST_F(Udp, SkippedDatagramsCountAgainstTheBoundPerCall) {
    CReadingUDP udp;
    ASSERT_TRUE(udp.Open(options));
    UdpSender tx(options.port);
    for (int n = 0; n < CReadingUDP::kMaxDatagramsPerCall; ++n) ASSERT_TRUE(tx.Send({}));
    ASSERT_TRUE(tx.Send(WirePacket(1)));
    Settle();
    EXPECT_FALSE(udp.ProcessStream());
    EXPECT_EQ(udp.GetReceptionStatus().missedSyncs, uint32_t(CReadingUDP::kMaxDatagramsPerCall));
    EXPECT_TRUE(udp.ProcessStream());
    EXPECT_EQ(udp.GetWaitingCount(), 1u);
}

TEST_F(Udp, EveryWaitingDatagramIsDrainedInOneCall) {
    CReadingUDP udp;
    ASSERT_TRUE(udp.Open(options));
    UdpSender tx(options.port);
    for (uint32_t n = 1; n <= 10; ++n) ASSERT_TRUE(tx.Send(WirePacket(n)));
    Settle();
    EXPECT_TRUE(udp.ProcessStream());
    ASSERT_EQ(udp.GetWaitingCount(), 10u);
    EXPECT_EQ(LoadWireWord(udp.GetCachedPacket(9) + 4), 10u);
    // The next call finds nothing: it counts as one silent call, not as many.
    EXPECT_FALSE(udp.ProcessStream());
}

TEST_F(Udp, DrainIsBoundedPerCall) {
    CReadingUDP udp;
    ASSERT_TRUE(udp.Open(options));
    UdpSender tx(options.port);
    const int sent = CReadingUDP::kMaxDatagramsPerCall + 6;
    for (int n = 1; n <= sent; ++n) ASSERT_TRUE(tx.Send({0x00}));
    Settle();
    udp.ProcessStream();
    EXPECT_EQ(udp.GetReceptionStatus().totalCharsRead, uint32_t(CReadingUDP::kMaxDatagramsPerCall));
    udp.ProcessStream();
    EXPECT_EQ(udp.GetReceptionStatus().totalCharsRead, uint32_t(sent));
}

// Silence is counted in time, not in calls: the clock is the test's.
class ClockedUdp : public CReadingUDP {
public:
    int64_t now_ms = 5000000;

protected:
    int64_t SteadyNow_ms() const override { return now_ms; }
};

// UDP has no connection to lose: a crane that pauses longer than the notice
// (a break on set) is said on the log once, and its next packets arrive.
TEST_F(Udp, SilenceIsSaidOnceAndTheSocketKeepsListening) {
    LogCapture log;
    ClockedUdp udp;
    ASSERT_TRUE(udp.Open(options));
    UdpSender tx(options.port);
    // A client polling in a tight loop: thousands of empty calls in no time.
    for (int i = 0; i < 5000; ++i) udp.ProcessStream();
    udp.now_ms += CReadingUDP::kSilenceNotice_ms - 1;
    udp.ProcessStream();
    EXPECT_EQ(log.Count("Server is not responding for 20 s, still listening"), 0u);
    udp.now_ms += 1000;
    for (int i = 0; i < 10; ++i) udp.ProcessStream();
    EXPECT_TRUE(udp.IsOpen());
    EXPECT_EQ(log.Count("Server is not responding for 20 s, still listening"), 1u);
    EXPECT_EQ(log.Count("Server is not responding, closing connection"), 0u);

    ASSERT_TRUE(tx.Send(WirePacket(1)));
    Settle();
    EXPECT_TRUE(udp.ProcessStream());
    EXPECT_EQ(udp.GetWaitingCount(), 1u);
    EXPECT_EQ(log.Count("Server is sending again after 20 s"), 1u);
}

TEST_F(Udp, DataRestartsTheSilence) {
    LogCapture log;
    ClockedUdp udp;
    ASSERT_TRUE(udp.Open(options));
    UdpSender tx(options.port);
    udp.now_ms += 15000;
    ASSERT_TRUE(tx.Send(WirePacket(1)));
    Settle();
    udp.ProcessStream();
    udp.now_ms += 15000;  // 30 s after opening, 15 s after the datagram
    udp.ProcessStream();
    EXPECT_EQ(log.Count("Server is not responding for 20 s, still listening"), 0u);
    udp.now_ms += 5000;
    udp.ProcessStream();
    EXPECT_EQ(log.Count("Server is not responding for 20 s, still listening"), 1u);
    EXPECT_TRUE(udp.IsOpen());
}

TEST_F(Udp, PortsThatDoNotExistAreRefused) {
    struct Case {
        int port;
        bool opens;
    } cases[] = {
        {70000, false}, {65536, false}, {-1, false}, {-15245, false}, {131072 + 15245, false}, {65535, true}, {0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        SOptions o = options;
        o.port = c.port;
        LogCapture log;
        CReadingUDP udp;
        EXPECT_EQ(udp.Open(o), c.opens);
        EXPECT_EQ(udp.IsOpen(), c.opens);
        if (!c.opens) {
            EXPECT_EQ(log.Texts(), std::vector<std::string>{"UDP port " + std::to_string(c.port) +
                                                            " does not exist: choose a port from 1 to 65535"});
            EXPECT_EQ(udp.GetLastTransportError(), kInvalidArgument);
        }
    }
}

#if !defined(_WIN32)
// A host with many files open: the socket's descriptor lies above FD_SETSIZE.
TEST_F(Udp, StreamsOnADescriptorAboveFdSetSize) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit saved = limit;
    const int wanted = 1600;
    if (limit.rlim_cur < rlim_t(wanted)) {
        if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < rlim_t(wanted))
            GTEST_SKIP() << "the descriptor limit here is " << limit.rlim_max;
        limit.rlim_cur = rlim_t(wanted);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    std::vector<int> held;
    for (int fd = open("/dev/null", O_RDONLY); fd >= 0; fd = open("/dev/null", O_RDONLY)) {
        held.push_back(fd);
        if (fd >= 1500) break;
    }
    {
        CReadingUDP udp;
        ASSERT_TRUE(udp.Open(options));
        UdpSender tx(options.port);
        for (uint32_t n = 1; n <= 3; ++n) ASSERT_TRUE(tx.Send(WirePacket(n)));
        Settle();
        EXPECT_TRUE(udp.ProcessStream());
        EXPECT_EQ(udp.GetWaitingCount(), 3u);
        EXPECT_FALSE(udp.ProcessStream());  // nothing waiting: returns, never blocks
    }
    for (int fd : held) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_GE(held.back(), 1500);
}
#endif

TEST_F(Udp, BusyPortFailsWithTheSystemCode) {
    CReadingUDP first;
    ASSERT_TRUE(first.Open(options));
    LogCapture log;
    CReadingUDP second;
    EXPECT_FALSE(second.Open(options));
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.GetLastTransportError(), kAddressInUse);
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"Network communication last error - " + std::to_string(kAddressInUse)});
    EXPECT_EQ(LogCapture::Lines()[0].second, kLogError);
}

TEST_F(Udp, BroadcastOptionsAllowASharedPort) {
    options.broadcast = true;
    CReadingUDP a, b;
    EXPECT_TRUE(a.Open(options));
    EXPECT_TRUE(b.Open(options));
}

TEST_F(Udp, ReopenReplacesTheSocketAndCloseIsIdempotent) {
    CReadingUDP udp;
    ASSERT_TRUE(udp.Open(options));
    ASSERT_TRUE(udp.Open(options));  // the old socket no longer holds the port
    udp.Close();
    udp.Close();
    EXPECT_FALSE(udp.IsOpen());
    EXPECT_FALSE(udp.ProcessStream());
}
