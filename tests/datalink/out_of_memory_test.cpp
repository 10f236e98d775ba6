// The link under an allocator that fails on request: every operation that
// allocates reports the failure by result, code and log line, and nothing
// leaves the library as an exception.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "loopback.h"
#include "pty_port.h"
#include "temp_folder.h"
#include "verimast/datalink.h"
#include "verimast/freed.h"
#include "verimast/opentrackio.h"
#include "verimast/stage_sample.h"
#include "verimast/stream.h"
#include "verimast/udp_sender.h"

using NVerimast::SOptions;
using NVerimast::SVerimast_Packet;

namespace {

// How many allocations may still succeed; -1 for any number.
std::atomic<int> g_allocationsLeft{-1};

void* Allocate(std::size_t size) noexcept {
    const int left = g_allocationsLeft.load();
    if (left == 0) return nullptr;
    if (left > 0) g_allocationsLeft.store(left - 1);
    return std::malloc(size ? size : 1);
}

// While one of these lives, allocations fail after the first `allowed`.
struct NoMemory {
    explicit NoMemory(int allowed = 0) { g_allocationsLeft = allowed; }
    ~NoMemory() { g_allocationsLeft = -1; }
};

// The link's log lines, kept with the allocator working for the capture.
std::vector<std::string> g_lines;
void CaptureLine(const char* text, int) {
    const int left = g_allocationsLeft.exchange(-1);
    g_lines.emplace_back(text);
    g_allocationsLeft = left;
}

bool Logged(const std::string& line) {
    for (const std::string& l : g_lines)
        if (l == line) return true;
    return false;
}

class OutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        NVerimast::SetLogCallback(CaptureLine);
    }
    void TearDown() override { NVerimast::SetLogCallback(nullptr); }
};

TEST_F(OutOfMemory, EachAllocatingOperationFailsWithItsCodeAndLine) {
    PtyPort port("COM3");
    ASSERT_TRUE(port.Ok());
    TempFolder folder;
    const std::string take = folder.File("take.cgi");
    SOptions serial;
    NVerimast::SetDefaultOptions(serial);
    serial.serialPort = 3;
    const struct {
        const char* operation;
        std::function<bool(NVerimast::CVerimast_Hardware&)> call;
        int code;
        const char* line;
    } cases[] = {
        {"Init", [](auto& link) { return link.Init(false, false, false); }, 4, "[Init] out of memory"},
        {"Open", [&](auto& link) { return link.Open(serial); }, 2, "[Open] out of memory"},
        {"StartDataRecording", [](auto& link) { return link.StartDataRecording(); }, 4, "[Record] out of memory"},
        {"SaveRecordedData",
         [&](auto& link) {
             link.StopDataRecording();
             return link.SaveRecordedData(take.c_str());
         },
         4, "[Save] out of memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        g_lines.clear();
        NVerimast::CVerimast_Hardware link;
        // SaveRecordedData needs a take to save: one packet, recorded while memory lasts.
        if (std::string(c.operation) == "SaveRecordedData") {
            ASSERT_TRUE(link.Open(serial));
            ASSERT_TRUE(link.StartDataRecording());
            ASSERT_TRUE(port.Write(WirePacket(1)));
            ASSERT_TRUE(port.WaitQueued(64));
            SVerimast_Packet sample;
            uint64_t count = 0;
            ASSERT_EQ(link.FetchDataPacket(sample, 0, count, false), 1);
        }
        bool result = true;
        {
            NoMemory none;
            result = c.call(link);
        }
        EXPECT_FALSE(result);
        EXPECT_EQ(link.GetLastError(), c.code);
        EXPECT_TRUE(Logged(c.line)) << testing::PrintToString(g_lines);
        // With memory again, the same call succeeds on the same link.
        link.ClearLastError();
        EXPECT_TRUE(c.call(link));
        EXPECT_EQ(link.GetLastError(), 0);
    }
    EXPECT_EQ(std::filesystem::file_size(take), 64u);
}

// The next block itself cannot be had, or it can and the list of blocks
// cannot grow to hold it (a block that must not be lost then: the sanitizer
// build counts what leaks).
TEST_F(OutOfMemory, ARecordingThatCannotGrowStopsWithWhatItHoldsAndSamplesGoOn) {
    for (int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        g_lines.clear();
        NVerimast::CVerimast_Hardware link;
        const int udpPort = FreeUdpPort();
        ASSERT_TRUE(link.Open(UdpOptions(udpPort)));
        UdpSender crane(udpPort);
        ASSERT_TRUE(link.StartDataRecording());
        SVerimast_Packet sample;
        uint64_t count = 0;
        uint32_t number = 0;
        // The packets are made before the sending, which must not allocate.
        std::vector<Bytes> batch;
        const auto makeBatch = [&](int n) {
            batch.clear();
            for (int i = 0; i < n; ++i) batch.push_back(WirePacket(++number));
        };
        const auto sendAndFetch = [&](int n) {
            if (batch.empty()) makeBatch(n);
            for (const Bytes& packet : batch) crane.Send(packet);
            batch.clear();
            Settle();
            return link.FetchDataPacket(sample, 0, count, false);
        };
        const int firstBlock = 2048;  // the block the recording starts with
        for (int sent = 0; sent < firstBlock; sent += 32) ASSERT_EQ(sendAndFetch(32), 32);
        ASSERT_EQ(link.GetNumberOfRecordedPackets(), firstBlock);
        makeBatch(5);
        {
            NoMemory none(allowed);
            EXPECT_EQ(sendAndFetch(5), 5);
        }
        EXPECT_EQ(sample.packetNumber, float(number));
        EXPECT_EQ(link.GetLastError(), 4);
        EXPECT_TRUE(Logged("[Record] out of memory"));
        EXPECT_TRUE(Logged("[Record] out of memory: recording stopped after 2048 packets"));
        // Stopped: with memory back nothing more is added, and the take saves whole.
        EXPECT_EQ(sendAndFetch(5), 5);
        EXPECT_EQ(link.GetNumberOfRecordedPackets(), firstBlock);
        TempFolder folder;
        EXPECT_TRUE(link.SaveRecordedData(folder.File("take.cgi").c_str()));
        EXPECT_EQ(std::filesystem::file_size(folder.File("take.cgi")), uintmax_t(firstBlock) * 64u);
    }
}

TEST_F(OutOfMemory, TheFlatStreamStartsNothingAndLaterStarts) {
    const int udpPort = FreeUdpPort();
    {
        NoMemory none;
        EXPECT_EQ(StartStream(true, udpPort), 0);
        EXPECT_EQ(MapPacket(), nullptr);
    }
    EXPECT_TRUE(Logged("[Open] out of memory"));
    EXPECT_EQ(StartStream(true, udpPort), 1);
    EXPECT_NE(MapPacket(), nullptr);
    EXPECT_EQ(StopStream(), 1);
}

// Forwarding a sample on (the bridge's path) allocates nothing once the
// stream and the sender are made: with no memory at all, every step works.
TEST_F(OutOfMemory, ForwardingASampleNeedsNoMemory) {
    const int port = FreeUdpPort();
    NVerimast::CUdpSender sender;
    ASSERT_TRUE(sender.Open(htonl(INADDR_LOOPBACK), port));
    NVerimast::COpenTrackIOStream stream(1);
    NVerimast::SOpenTrackIOFrame frame;
    frame.withStatic = true;
    frame.trackerModel = "VX-15";
    const Bytes wire = WirePacket(7, VerimastWire::TimeCodeWord(10, 0, 0, 1));
    const NVerimast::SLensRanges ranges;
    auto send = [](void* context, const uint8_t* d, size_t n) {
        static_cast<NVerimast::CUdpSender*>(context)->Send(d, n);
        return true;
    };
    NoMemory none;
    const NVerimast::SStageSample s = NVerimast::ToStageSample(wire.data(), ranges);
    uint8_t message[NVerimast::kFreeDD1Size];
    NVerimast::EncodeFreeDD1(s, 1, message);
    EXPECT_TRUE(sender.Send(message, sizeof message));
    for (auto encoding : {NVerimast::EOpenTrackIOEncoding::kJson, NVerimast::EOpenTrackIOEncoding::kCbor}) {
        const auto r = stream.Send(s, frame, encoding, NVerimast::kOpenTrackIODefaultSegment, send, &sender);
        EXPECT_TRUE(r.written);
        EXPECT_EQ(r.datagrams, 1);
    }
}

}  // namespace

// Every form of operator new the library can reach, failing while asked to.
void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
