// Two links streaming at once in one process, each packet split over two
// datagrams and the fetches interleaved, so that a framer shared between the
// links would splice one stream's bytes into the other's packets.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "loopback.h"
#include "verimast/datalink.h"
#include "verimast/stream.h"

using namespace NVerimast;

namespace {

// One receiving end: where its crane sends, and a fetch that returns the
// packet number of the sample handed out.
struct End {
    int port;
    std::function<float()> fetch;
};

// Sends packet `number` to `end` cut at `cut`, fetching after each part.
float SendSplit(UdpSender& tx, End& end, uint32_t number, size_t cut, bool secondHalf) {
    Bytes p = WirePacket(number);
    Bytes part = secondHalf ? Bytes(p.begin() + long(cut), p.end()) : Bytes(p.begin(), p.begin() + long(cut));
    EXPECT_TRUE(tx.Send(part));
    Settle();
    return end.fetch();
}

// Interleaves `packets` split packets to both ends; each fetch after a second
// half must hand out that end's own packet.
void Interleave(End& a, End& b, int packets) {
    UdpSender toA(a.port), toB(b.port);
    for (int i = 1; i <= packets; ++i) {
        SCOPED_TRACE(i);
        size_t cut = 2 + size_t(i * 7) % 60;  // through the sync and through the data
        SendSplit(toA, a, uint32_t(i), cut, false);
        SendSplit(toB, b, uint32_t(1000 + i), cut, false);
        EXPECT_EQ(SendSplit(toA, a, uint32_t(i), cut, true), float(i));
        EXPECT_EQ(SendSplit(toB, b, uint32_t(1000 + i), cut, true), float(1000 + i));
    }
}

void ExpectCleanStream(const dataReceptionStatus& st, int packets) {
    EXPECT_EQ(st.totalCharsRead, uint32_t(64 * packets));
    EXPECT_EQ(st.completePackets, uint32_t(packets));
    EXPECT_EQ(st.checkSumErrors, 0u);
    EXPECT_EQ(st.missedSyncs, 0u);
    EXPECT_EQ(st.nextSyncPosition, 64 * packets);
}

End LinkEnd(CVerimast_Hardware& link) {
    End e{FreeUdpPort(), nullptr};
    EXPECT_TRUE(link.Open(UdpOptions(e.port)));
    e.fetch = [&link] {
        SVerimast_Packet s;
        uint64_t count = 0;
        link.FetchDataPacket(s, 0, count, false);
        return s.packetNumber;
    };
    return e;
}

}  // namespace

TEST(TwoLinks, StreamsInterleavedStayApart) {
    const int packets = 20;
    CVerimast_Hardware first, second;
    End a = LinkEnd(first), b = LinkEnd(second);
    Interleave(a, b, packets);
    ExpectCleanStream(first.GetDataReceptionStatus(), packets);
    ExpectCleanStream(second.GetDataReceptionStatus(), packets);
}

TEST(TwoLinks, FlatInterfaceBesideALink) {
    const int packets = 20;
    CVerimast_Hardware link;
    End a = LinkEnd(link);
    End flat{FreeUdpPort(), [] { return static_cast<SVerimast_Packet*>(MapPacket())->packetNumber; }};
    ASSERT_EQ(StartStream(true, flat.port), 1);
    Interleave(flat, a, packets);
    ExpectCleanStream(link.GetDataReceptionStatus(), packets);
    StopStream();
}
