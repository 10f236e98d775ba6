#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "loopback.h"
#include "verimast/datalink.h"
#include "verimast/packet_sequence.h"

using namespace NVerimast;

namespace {

struct SequenceCase {
    const char* name;
    std::vector<uint32_t> numbers;
    uint64_t lost, duplicated, outOfOrder;
    uint32_t runs;
};

}  // namespace

TEST(PacketSequence, CountsWhatTheNumbersTell) {
    const SequenceCase cases[] = {
        {"in order", {1, 2, 3, 4}, 0, 0, 0, 1},
        {"a gap", {1, 2, 6, 7}, 3, 0, 0, 1},
        {"a repeat", {1, 2, 2, 3}, 0, 1, 0, 1},
        {"a swapped pair", {1, 3, 2, 4}, 0, 0, 1, 1},
        {"late, then again", {1, 3, 2, 2}, 0, 1, 1, 1},
        {"an old repeat", {1, 2, 3, 4, 2}, 0, 1, 0, 1},
        {"late by the window", {1, 66, 2}, 63, 0, 1, 1},
        {"earlier than the first", {10, 11, 9}, 0, 0, 1, 1},
        {"the sender's wrap", {0xFFFFFFFEu, 0xFFFFFFFFu, 0, 1}, 0, 0, 0, 1},
        {"a restart", {5000, 5001, 1, 2, 3}, 0, 0, 0, 2},
        {"a restart after a gap", {5000, 5003, 1, 2}, 2, 0, 0, 2},
        {"a jump no loss explains", {1, 2, 2 + (1u << 24) + 1, 2 + (1u << 24) + 2}, 0, 0, 0, 2},
        {"a long outage", {1, 2 + (1u << 20)}, 1u << 20, 0, 0, 1},
        // A sender started again 30 packets into its run, then losing every third.
        {"an early restart", {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                              20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 1,  2,  4,  5,  7,  8,  10, 11,
                              13, 14, 16, 17, 19, 20, 22, 23, 25, 26, 28, 29, 31, 32, 34, 35, 37},
         12, 0, 0, 2},
        {"a restart after three", {1, 2, 3, 1, 2, 3}, 0, 0, 0, 2},
        {"a repeat a few places late", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3}, 0, 1, 0, 1},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPacketSequence seq;
        for (uint32_t n : c.numbers) seq.Add(n);
        const SPacketSequenceStatus& s = seq.Status();
        EXPECT_EQ(s.packets, c.numbers.size());
        EXPECT_EQ(s.lost, c.lost);
        EXPECT_EQ(s.duplicated, c.duplicated);
        EXPECT_EQ(s.outOfOrder, c.outOfOrder);
        EXPECT_EQ(s.runs, c.runs);
        EXPECT_EQ(s.lastNumber, c.numbers.back());
    }
}

TEST(PacketSequence, TellsEachStep) {
    CPacketSequence seq;
    uint32_t lost = 99;
    EXPECT_EQ(seq.Add(700, &lost), EPacketStep::kFirst);
    EXPECT_EQ(lost, 0u);
    EXPECT_EQ(seq.Add(701), EPacketStep::kInOrder);
    EXPECT_EQ(seq.Add(705, &lost), EPacketStep::kGap);
    EXPECT_EQ(lost, 3u);
    EXPECT_EQ(seq.Add(703), EPacketStep::kOutOfOrder);
    EXPECT_EQ(seq.Add(703), EPacketStep::kDuplicate);
    EXPECT_EQ(seq.Add(1), EPacketStep::kRestart);
}

// Whatever order a network brings packets in, within the reorder window, and
// whichever it drops (not the last, which nothing after it could reveal), the
// lost count is the number dropped and nothing counts twice.
TEST(PacketSequence, LocalShufflesWithDropsCountExactlyTheDropped) {
    std::mt19937 rng(20261224);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const uint32_t n = 50 + rng() % 400, start = rng();
        std::vector<uint32_t> numbers;
        for (uint32_t k = 0; k < n; ++k) numbers.push_back(start + k);
        // Shuffled in blocks of half the window: no number comes later than
        // the window allows.
        const uint32_t block = CPacketSequence::kReorderWindow / 2;
        for (uint32_t k = 0; k < n; k += block)
            std::shuffle(numbers.begin() + k, numbers.begin() + std::min(n, k + block), rng);
        const uint32_t last = *std::max_element(numbers.begin(), numbers.end(),
                                                [start](uint32_t a, uint32_t b) { return a - start < b - start; });
        std::vector<uint32_t> sent;
        uint64_t dropped = 0;
        for (uint32_t v : numbers) {
            if (v != last && v != start && rng() % 10 == 0)
                ++dropped;
            else
                sent.push_back(v);
        }
        // The first number must come first: an earlier one would start the run below it.
        std::stable_partition(sent.begin(), sent.end(), [start](uint32_t v) { return v == start; });
        CPacketSequence seq;
        for (uint32_t v : sent) seq.Add(v);
        const SPacketSequenceStatus& s = seq.Status();
        EXPECT_EQ(s.lost, dropped);
        EXPECT_EQ(s.duplicated, 0u);
        EXPECT_EQ(s.runs, 1u);
        EXPECT_EQ(s.packets, sent.size());
    }
}

#if defined(__linux__)
namespace {

// The kernel's count of datagrams dropped for the UDP socket bound to `port`
// (the last column of /proc/net/udp); -1 when no such socket is listed.
long KernelDrops(int port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // header
    char want[8];
    std::snprintf(want, sizeof want, ":%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, last, field;
        fields >> slot >> local;
        if (local.size() < 5 || local.compare(local.size() - 5, 5, want) != 0) continue;
        while (fields >> field) last = field;
        return std::strtol(last.c_str(), nullptr, 10);
    }
    return -1;
}

// Fetches until the socket has been empty for a while.
void Drain(CVerimast_Hardware& link) {
    SVerimast_Packet sample;
    uint64_t count = 0;
    for (int quiet = 0; quiet < 20;) {
        quiet = link.FetchDataPacket(sample, 0, count, false) > 0 ? 0 : quiet + 1;
        Settle();
    }
}

}  // namespace

TEST(PacketSequence, LinkCountsWhatTheSenderSkippedRepeatedAndSwapped) {
    CVerimast_Hardware link;
    ASSERT_TRUE(link.Open(UdpOptions(0)));
    ASSERT_TRUE(link.StartDataStream());
    const int port = link.GetBoundUdpPort();
    ASSERT_GT(port, 0);
    UdpSender sender(port);
    for (uint32_t n : {1u, 2u, 4u, 3u, 3u, 5u, 9u, 10u}) ASSERT_TRUE(sender.Send(WirePacket(n)));
    Drain(link);
    SPacketSequenceStatus s = link.GetPacketSequenceStatus();
    EXPECT_EQ(s.packets, 8u);
    EXPECT_EQ(s.lost, 3u);
    EXPECT_EQ(s.duplicated, 1u);
    EXPECT_EQ(s.outOfOrder, 1u);
    EXPECT_EQ(s.lastNumber, 10u);
    // A new stream starts counting again.
    link.StopDataStream();
    EXPECT_EQ(link.GetBoundUdpPort(), 0);
    link.ClearLastError();
    ASSERT_TRUE(link.Open(UdpOptions(0)));
    ASSERT_TRUE(link.StartDataStream());
    EXPECT_EQ(link.GetPacketSequenceStatus().packets, 0u);
}

// A flood the receiver does not read in time overflows the socket's buffer:
// every datagram the kernel dropped is a gap in the numbers, and the link
// counts exactly those.
TEST(PacketSequence, FloodBeyondTheSocketBufferCountsWhatTheKernelDropped) {
    CVerimast_Hardware link;
    ASSERT_TRUE(link.Open(UdpOptions(0)));
    ASSERT_TRUE(link.StartDataStream());
    const int port = link.GetBoundUdpPort();
    ASSERT_EQ(KernelDrops(port), 0);
    UdpSender sender(port);
    const uint32_t flood = 20000;
    for (uint32_t n = 1; n <= flood; ++n) ASSERT_TRUE(sender.Send(WirePacket(n)));
    Drain(link);
    const long drops = KernelDrops(port);
    ASSERT_GT(drops, 0) << "the flood fitted in the socket's buffer";
    // The last numbers may have been the dropped ones: one more tells.
    ASSERT_TRUE(sender.Send(WirePacket(flood + 1)));
    Drain(link);
    ASSERT_EQ(KernelDrops(port), drops);
    SPacketSequenceStatus s = link.GetPacketSequenceStatus();
    EXPECT_EQ(s.lost, uint64_t(drops));
    EXPECT_EQ(s.packets, flood + 1 - uint64_t(drops));
    EXPECT_EQ(s.duplicated + s.outOfOrder, 0u);
    EXPECT_EQ(s.runs, 1u);
}
#endif
