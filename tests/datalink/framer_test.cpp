/*
 * Feeds hand-built byte streams to the packet framer and checks what it reports, counts, caches
 * and hands over. Small helpers build the streams from valid packets, wrong checksums, cut packets
 * and garbage. The first tests drive FeedByte directly with a state and an assembly buffer; later
 * ones let a CReadingMemory process the stream and then examine its status, its cached packets and
 * what a drain received. The last test runs the same streams through bulk framing and a byte-wise
 * reference, step by step, so that a change in only one of them shows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framer.h"
#include "framing_twin.h"
#include "log_capture.h"
#include "reading_memory.h"
#include "wire_encoder.h"

using namespace NVerimast;
using namespace VerimastWire;
using Bytes = std::vector<uint8_t>;

namespace {

// Builds one 64-byte wire packet whose fields follow from its number, so a test can tell packets
// apart by the word at offset 4. The delta is added after encoding: 0 leaves the checksum valid,
// anything else makes it wrong while the data stays intact.
Bytes Packet(uint32_t number, uint32_t checksumDelta = 0) {
    WireFields f;
    f.packetNumber = number;
    f.frameWord = number * 3;
    f.x = 1.25f * float(number);
    f.zoom = -35.0f;
    Bytes b(64);
    EncodeWirePacket(f, b.data());
    StoreWireWord(b.data() + 60, LoadWireWord(b.data() + 60) + checksumDelta);
    return b;
}

// Cuts a packet short; n must not exceed the size of b.
Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class Framer : public ::testing::Test {};

}  // namespace

TEST_F(Framer, ResultSequenceOfOnePacket) {
    Bytes p = Packet(7);
    SFramerState framer;
    // State and buffer must live through all 64 calls, since each call adds one byte. The zeros
    // matter: they let the check on word 0 show that the sync bytes were not written.
    uint8_t assembly[64] = {};
    for (int i = 0; i < 64; ++i) {
        int r = FeedByte(framer, p[i], assembly);
        ASSERT_EQ(r, i == 63 ? 64 : i + 1) << "byte " << i;
    }
    EXPECT_EQ(0, std::memcmp(assembly + 4, p.data() + 4, 60));
    EXPECT_EQ(LoadWireWord(assembly), 0u);  // sync bytes are never stored
}

TEST_F(Framer, SyncPatternCases) {
    // Each result is the number of packet bytes matched so far. In "restart after three" the
    // second 0xA5 reports 0 yet still counts as a first sync byte, because the 0x5A after it
    // reports 2; after only two matched bytes the same 0xA5 reports 1.
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<int> results;
    } cases[] = {
        {"plain", {0xA5, 0x5A, 0x7A, 0x7F}, {1, 2, 3, 4}},
        {"doubled first byte", {0xA5, 0xA5, 0x5A, 0x7A, 0x7F}, {1, 1, 2, 3, 4}},
        {"restart after three", {0xA5, 0x5A, 0x7A, 0xA5, 0x5A, 0x7A, 0x7F}, {1, 2, 3, 0, 2, 3, 4}},
        {"restart after two", {0xA5, 0x5A, 0xA5, 0x5A, 0x7A, 0x7F}, {1, 2, 1, 2, 3, 4}},
        {"noise", {0x00, 0x5A, 0xA5, 0x00, 0x7F}, {0, 0, 1, 0, 0}},
        {"broken third", {0xA5, 0x5A, 0x00, 0x7A}, {1, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SFramerState framer;
        uint8_t assembly[64] = {};
        std::vector<int> got;
        for (uint8_t b : c.bytes) got.push_back(FeedByte(framer, b, assembly));
        EXPECT_EQ(got, c.results);
    }
}

TEST(Checksum, KnownValues) {
    uint8_t p[64] = {};
    EXPECT_EQ(ComputeChecksum(p), 0u);
    StoreWireWord(p + 4, 1);
    // The word at offset 4 is subtracted, so a lone 1 there gives 0 - 1, which wraps to
    // 0xFFFFFFFF.
    EXPECT_EQ(ComputeChecksum(p), 0xFFFFFFFFu);
    // Sync and checksum words take no part.
    StoreWireWord(p + 0, 0x12345678);
    StoreWireWord(p + 60, 0x9ABCDEF0);
    EXPECT_EQ(ComputeChecksum(p), 0xFFFFFFFFu);
    StoreWireWord(p + 8, 3);
    StoreWireWord(p + 56, 0xFFFFFFFF);  // sums wrap modulo 2^32
    // The words at 8 and 56 are added and the one at 4 subtracted: 3 + 0xFFFFFFFF - 1 wraps to 1.
    EXPECT_EQ(ComputeChecksum(p), 3u + 0xFFFFFFFFu - 1u);
}

TEST_F(Framer, StreamCountersTable) {
    const Bytes garbage1 = {0x55};
    const Bytes garbage2 = {0x55, 0x66};
    // Missed syncs count bytes, not events, and include the late sync itself: one garbage byte
    // plus four sync bytes make 5, two make 6. Garbage before the first packet counts nothing
    // here, as 60 bytes and the sync come to just 64.
    struct Case {
        const char* name;
        Bytes stream;
        uint32_t complete, checksumErrors, missed, cached;
    } cases[] = {
        {"back to back", Concat({Packet(1), Packet(2), Packet(3)}), 3, 0, 0, 3},
        {"one garbage byte between", Concat({Packet(1), garbage1, Packet(2)}), 2, 0, 5, 2},
        {"two garbage bytes between", Concat({Packet(1), garbage2, Packet(2)}), 2, 0, 6, 2},
        {"leading garbage under 64 bytes", Concat({Bytes(60, 0x11), Packet(1)}), 1, 0, 0, 1},
        {"checksum off by one", Concat({Packet(1), Packet(2, 1), Packet(3)}), 2, 1, 0, 2},
        // The cut packet swallows 24 bytes of the next; its other 40 bytes and the
        // late sync of the third are out of place.
        {"cut short", Concat({Head(Packet(1), 40), Packet(2), Packet(3)}), 1, 1, 44, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created before the stream is processed and anew for each case, so the log counts below
        // belong to this case alone.
        LogCapture log;
        CReadingMemory s(c.stream.data(), c.stream.size());
        s.ProcessStream();
        const dataReceptionStatus& st = s.GetReceptionStatus();
        EXPECT_EQ(st.totalCharsRead, c.stream.size());
        EXPECT_EQ(st.completePackets, c.complete);
        EXPECT_EQ(st.checkSumErrors, c.checksumErrors);
        EXPECT_EQ(st.missedSyncs, c.missed);
        EXPECT_EQ(s.GetWaitingCount(), c.cached);
        EXPECT_EQ(log.Count("[Stream process] missed sync"), c.missed);
        EXPECT_EQ(log.Count("[Stream process] checksum error"), c.checksumErrors);
        // Whatever waits in the cache has a zero sync word and a matching checksum; a packet that
        // fails its checksum is counted but does not wait.
        for (uint64_t i = 0; i < s.GetWaitingCount(); ++i) {
            const uint8_t* p = s.GetCachedPacket(int(i));
            EXPECT_EQ(LoadWireWord(p), 0u);
            EXPECT_EQ(ComputeChecksum(p), LoadWireWord(p + 60));
        }
    }
}

TEST_F(Framer, CutShortPacketIsCountedAsChecksumErrorAndFramingRecovers) {
    // A packet cut at 40 bytes swallows the next packet's first 24 bytes: one
    // wrong checksum, then framing resumes on the third packet's sync.
    Bytes s = Concat({Head(Packet(1), 40), Packet(2), Packet(3)});
    CReadingMemory r(s.data(), s.size());
    r.ProcessStream();
    ASSERT_EQ(r.GetWaitingCount(), 1u);
    // Packet 2 arrived whole but is lost with packet 1, so the first cached packet is number 3.
    EXPECT_EQ(LoadWireWord(r.GetCachedPacket(0) + 4), 3u);
}

TEST_F(Framer, PacketSplitAcrossReadsAndCalls) {
    Bytes s = Concat({Packet(1), Packet(2)});
    CReadingMemory r(s.data(), s.size());
    // The 128 bytes take six calls of 21 and a seventh of 2. Packet 1 ends at byte 64, in the
    // fourth call, and packet 2 in the seventh, so two calls report a completed packet.
    r.SetChunking(7, 3);  // 21 bytes per call
    int calls = 0, completedCalls = 0;
    while (r.Remaining()) {
        completedCalls += r.ProcessStream();
        ++calls;
    }
    EXPECT_EQ(calls, 7);
    EXPECT_EQ(completedCalls, 2);
    EXPECT_EQ(r.GetWaitingCount(), 2u);
    EXPECT_EQ(0, std::memcmp(r.GetCachedPacket(1) + 4, Packet(2).data() + 4, 60));
}

namespace {

// Remembers the packet numbers a full cache hands over, call by call.
struct RecordingDrain : CPacketDrain {
    // Copies the numbers out during the call, so nothing kept here points into the cache
    // afterwards.
    void TakeWaiting(const CachedPacket* packets, uint64_t count) override {
        std::vector<uint32_t> numbers;
        for (uint64_t i = 0; i < count; ++i) numbers.push_back(LoadWireWord(packets[i] + 4));
        calls.push_back(numbers);
    }
    std::vector<std::vector<uint32_t>> calls;
};

std::vector<uint32_t> Numbers(uint32_t first, uint32_t last) {
    std::vector<uint32_t> n;
    for (uint32_t i = first; i <= last; ++i) n.push_back(i);
    return n;
}

}  // namespace

TEST_F(Framer, FullCacheGoesToTheDrainInOrder) {
    // The cache holds 30 packets and is handed over only when more follow: 30 packets cause no
    // call, 31 cause one and leave number 31 waiting. With 100, three calls take 1 to 90 and 91 to
    // 100 wait.
    struct Case {
        uint32_t packets;
        int chunk;
        std::vector<std::vector<uint32_t>> drained;
        uint32_t waitingFrom;
    } cases[] = {
        {30, 300, {}, 1},
        {31, 300, {Numbers(1, 30)}, 31},
        {35, 7, {Numbers(1, 30)}, 31},
        {100, 64, {Numbers(1, 30), Numbers(31, 60), Numbers(61, 90)}, 91},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packets);
        Bytes s;
        for (uint32_t n = 1; n <= c.packets; ++n) s = Concat({s, Packet(n)});
        CReadingMemory r(s.data(), s.size());
        // The huge read limit lets a single ProcessStream call take the whole stream, whatever the
        // chunk size.
        r.SetChunking(c.chunk, 1 << 30);
        RecordingDrain drain;
        EXPECT_TRUE(r.ProcessStream(&drain));
        EXPECT_EQ(drain.calls, c.drained);
        std::vector<uint32_t> waiting;
        for (uint64_t i = 0; i < r.GetWaitingCount(); ++i)
            waiting.push_back(LoadWireWord(r.GetCachedPacket(int(i)) + 4));
        EXPECT_EQ(waiting, Numbers(c.waitingFrom, c.packets));
        EXPECT_EQ(r.GetReceptionStatus().completePackets, c.packets);
        EXPECT_EQ(LoadWireWord(r.GetCachedPacket(CStreamReading::kSpareSlot) + 4), 0u);  // never needed
    }
}

TEST_F(Framer, WithoutADrainTheCacheKeepsThirty) {
    Bytes s;
    for (uint32_t n = 1; n <= 35; ++n) s = Concat({s, Packet(n)});
    CReadingMemory r(s.data(), s.size());
    EXPECT_TRUE(r.ProcessStream());
    // Packets 31 to 35 are counted as complete but do not wait; each overwrites the one before it
    // in slot 30, so number 35 is left there.
    EXPECT_EQ(r.GetWaitingCount(), 30u);
    EXPECT_EQ(r.GetReceptionStatus().completePackets, 35u);
    EXPECT_EQ(LoadWireWord(r.GetCachedPacket(29) + 4), 30u);
    EXPECT_EQ(LoadWireWord(r.GetCachedPacket(30) + 4), 35u);  // the spare slot took the surplus
}

TEST_F(Framer, ClosedTransportReadsNothing) {
    Bytes s = Packet(1);
    CReadingMemory r(s.data(), s.size());
    r.Close();
    EXPECT_FALSE(r.ProcessStream());
    // The packet stays unread in the source, so closing neither consumes nor counts bytes.
    EXPECT_EQ(r.Remaining(), 64u);
    EXPECT_EQ(r.GetReceptionStatus().totalCharsRead, 0u);
}

TEST_F(Framer, ByteCounterWrapsExactly) {
    // 444444 is the highest value the counter shows; the next byte takes it to 0, so it counts
    // modulo 444445.
    Bytes noise(444444, 0x00);
    CReadingMemory r(noise.data(), noise.size());
    r.ProcessStream();
    EXPECT_EQ(r.GetReceptionStatus().totalCharsRead, 444444u);
    Bytes one = {0x00};
    // New data goes to the same reader because the counter must carry over from the first stream.
    r.SetData(one.data(), one.size());
    r.ProcessStream();
    EXPECT_EQ(r.GetReceptionStatus().totalCharsRead, 0u);
}

// The bulk path against the byte-wise reference over streams with every kind
// of fault, in reads that cut packets and sync patterns anywhere.
TEST_F(Framer, BulkFramingMatchesTheReference) {
    // Seventy packets are more than two full caches of 30.
    Bytes many;
    for (uint32_t n = 1; n <= 70; ++n) many = Concat({many, Packet(n)});
    const Bytes sync = {0xA5, 0x5A, 0x7A, 0x7F};
    struct Case {
        const char* name;
        Bytes stream;
        size_t prefix = 0;
        bool oneReadSize = false;
    } cases[] = {
        {"back to back, more than the cache", many},
        {"garbage between", Concat({Packet(1), {0x55}, Packet(2), {0x55, 0xA5, 0x66}, Packet(3)})},
        {"sync fragments", Concat({{0xA5, 0x5A, 0x7A}, Packet(1), {0xA5, 0xA5}, Packet(2), {0xA5, 0x5A}, Packet(3)})},
        {"bad checksums", Concat({Packet(1, 1), Packet(2), Packet(3, 0x80000000u), Packet(4)})},
        {"cut short", Concat({Head(Packet(1), 40), Packet(2), Head(Packet(3), 3), Packet(4)})},
        {"long leading garbage", Concat({Bytes(200, 0x11), Packet(1), Bytes(70, 0xA5), Packet(2)})},
        {"sync bytes inside the data", Concat({Packet(0xA57A5AA5u), sync, sync, Packet(0x7F7A5AA5u)})},
        // Zeros take the byte counter and the missed syncs to their wrap, in large reads.
        {"counters wrap", Concat({Bytes(444444 - 100, 0x00), Packet(1), Packet(2), {0x55}, Packet(3)}), 444444 - 200,
         true},
    };
    // Single bytes, sizes below, at and just above a packet, several packets at once, and a
    // mixture that shifts the cuts as it goes.
    const std::vector<std::vector<int>> chunkings = {{1}, {7}, {64}, {65}, {300}, {3, 61, 300, 1, 128}};
    for (const Case& c : cases) {
        for (const std::vector<int>& chunks : chunkings) {
            // The very long stream runs with the mixed read sizes only.
            if (c.oneReadSize && chunks != chunkings.back()) continue;
            for (bool drain : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + ", first read " + std::to_string(chunks[0]) +
                             (drain ? ", drained" : ""));
                framing_twin::Twin twin(c.stream.data(), c.stream.size(), chunks, 4, drain, c.prefix);
                // An empty string means both framers agree after this step; the assertion stops at
                // the first call where they differ.
                for (int call = 0; !twin.Done(); ++call) ASSERT_EQ(twin.Step(call % 3 == 2), "") << "call " << call;
                // Holds for short and long streams: the wrap case has 444537 bytes, which leaves
                // 92.
                EXPECT_EQ(twin.Bulk().GetReceptionStatus().totalCharsRead, c.stream.size() % 444445);
            }
        }
    }
}
