// The UDP path end to end on loopback: throughput, the cost of a fetch (empty,
// or with one datagram) against the bare socket calls with the same 10 us
// wait, a backlog, and how stale the newest sample is when the crane sends
// faster than the host fetches.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "loopback.h"
#include "ratio.h"
#include "reading_udp.h"
#include "socket_shim.h"
#include "verimast/datalink.h"
#include "wire_encoder.h"

using namespace NVerimast;

namespace {

// One wire packet per datagram, numbered by the caller.
struct Sender {
    explicit Sender(int port) : tx(port) {}
    void Send(uint32_t number) { tx.Send(WirePacket(number, number)); }
    UdpSender tx;
};

int FreePort() { return FreeUdpPort(); }

// A link on a fresh loopback port, and its crane.
struct LoopbackLink {
    explicit LoopbackLink(bool convert) : port(FreePort()), tx(port) {
        link.Init(false, false, convert);
        open = link.Open(UdpOptions(port));
    }
    // Sends n packets, then fetches until all of them arrived.
    void SendAndFetch(int n) {
        for (int i = 0; i < n; ++i) tx.Send(++number);
        for (int got = 0; got < n;) got += link.FetchDataPacket(sample, 0, count, false);
    }
    int port;
    Sender tx;
    CVerimast_Hardware link;
    bool open = false;
    SVerimast_Packet sample;
    uint64_t count = 0;
    uint32_t number = 0;
};

void BM_UdpFetchThroughput(benchmark::State& state) {
    const int batch = 16;
    LoopbackLink l(true);
    if (!l.open) return state.SkipWithError("cannot bind a loopback port");
    for (auto _ : state) l.SendAndFetch(batch);
    state.SetItemsProcessed(int64_t(state.iterations()) * batch);
    state.SetLabel("packets sent and fetched on one core");
}
BENCHMARK(BM_UdpFetchThroughput);

// 100 packets per iteration, recorded: fetched as they come in fives (the
// baseline) or after a stall, all 100 waiting for one fetch, more than the
// cache holds.
void UdpFetchRecorded(benchmark::State& state, int perFetch) {
    const int packets = 100;
    LoopbackLink l(false);
    if (!l.open) return state.SkipWithError("cannot bind a loopback port");
    for (auto _ : state) {
        l.link.StartDataRecording();
        for (int sent = 0; sent < packets; sent += perFetch) l.SendAndFetch(perFetch);
        if (l.link.GetNumberOfRecordedPackets() != packets) return state.SkipWithError("packets lost");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * packets);
}
void BM_UdpFetchRecordedInFives(benchmark::State& s) { UdpFetchRecorded(s, 5); }
void BM_UdpFetchRecordedBacklog100(benchmark::State& s) { UdpFetchRecorded(s, 100); }
BENCHMARK(BM_UdpFetchRecordedInFives);
BENCHMARK(BM_UdpFetchRecordedBacklog100);

void BM_UdpFetchEmpty(benchmark::State& state) {
    LoopbackLink l(false);
    if (!l.open) return state.SkipWithError("cannot bind a loopback port");
    for (auto _ : state) benchmark::DoNotOptimize(l.link.FetchDataPacket(l.sample, 0, l.count, false));
}
BENCHMARK(BM_UdpFetchEmpty);

// One datagram waiting, sent outside the timing: the whole fetch (wait,
// receive, the drain's look for more, framing, decoding) against what any
// receiver pays at least.
void BM_UdpFetchOneDatagram(benchmark::State& state) {
    LoopbackLink l(false);
    if (!l.open) return state.SkipWithError("cannot bind a loopback port");
    for (auto _ : state) {
        l.tx.Send(++l.number);
        const auto start = std::chrono::steady_clock::now();
        const int got = l.link.FetchDataPacket(l.sample, 0, l.count, false);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (got != 1) return state.SkipWithError("not received");
    }
}
// Timed by hand around the fetch alone: pausing the timer costs more than
// a fetch does.
BENCHMARK(BM_UdpFetchOneDatagram)->UseManualTime();

// A socket as the link makes it: UDP on loopback, non-blocking, with the
// link's own wait (10 us) and receive calls.
struct BareSocket {
    BareSocket() : fd(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {
        sockaddr_in a = Loopback(0);
        SetNonBlocking(fd);
        bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        SockLen len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~BareSocket() { CloseSocket(fd); }
    int Receive() {
        uint8_t buffer[CStreamReading::kMaxChunk];
        sockaddr_in from{};
        SockLen fromLen = sizeof from;
        return WaitReadable(fd, 10) > 0 ? ReceiveDatagram(fd, buffer, sizeof buffer, &from, &fromLen) : 0;
    }
    SocketHandle fd;
    int port = 0;
};

void BM_BarePoll10us(benchmark::State& state) {
    BareSocket bare;
    for (auto _ : state) benchmark::DoNotOptimize(WaitReadable(bare.fd, 10));
}
BENCHMARK(BM_BarePoll10us);

void BM_BarePollRecv(benchmark::State& state) {
    BareSocket bare;
    Sender tx(bare.port);
    uint32_t number = 0;
    for (auto _ : state) {
        tx.Send(++number);
        const auto start = std::chrono::steady_clock::now();
        const int got = bare.Receive();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (got != kWirePacketSize) return state.SkipWithError("not received");
    }
}
BENCHMARK(BM_BarePollRecv)->UseManualTime();

// One receive per call, as a transport without the drain would do.
class CReadingUDPOneReceive : public CReadingUDP {
public:
    int GetReadCount() override {
        CReadingUDP::GetReadCount();
        return 1;
    }
};

// A crane at 100 Hz, a host fetching at 25 Hz, for 10 s: how many packets
// behind the newest sent is the newest sample handed out?
template <class Transport>
void BM_UdpStaleness(benchmark::State& state) {
    for (auto _ : state) {
        int port = FreePort();
        Transport udp;
        if (!udp.Open(UdpOptions(port))) return state.SkipWithError("cannot bind a loopback port");
        std::atomic<uint32_t> newest{0};
        std::atomic<bool> stop{false};
        std::thread crane([&] {
            Sender tx(port);
            auto next = std::chrono::steady_clock::now();
            for (uint32_t n = 1; !stop; ++n) {
                tx.Send(n);
                newest = n;
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        });
        uint32_t held = 0, maxAge = 0, lastAge = 0;
        double sumAge = 0;
        int fetches = 0;
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < 250; ++i) {
            next += std::chrono::milliseconds(40);
            std::this_thread::sleep_until(next);
            uint32_t sent = newest;
            udp.ProcessStream();
            if (udp.GetWaitingCount() > 0)
                held = LoadWireWord(udp.GetCachedPacket(int(udp.GetWaitingCount() - 1)) + kWirePacketNumber);
            udp.ClearWaiting();
            lastAge = sent > held ? sent - held : 0;
            if (i >= 5) {  // past the start-up
                maxAge = std::max(maxAge, lastAge);
                sumAge += lastAge;
                ++fetches;
            }
        }
        stop = true;
        crane.join();
        state.counters["max_age_packets"] = maxAge;
        state.counters["mean_age_packets"] = sumAge / fetches;
        state.counters["final_age_packets"] = lastAge;
    }
}
BENCHMARK_TEMPLATE(BM_UdpStaleness, CReadingUDP)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->Name("BM_UdpStaleness/drain");
BENCHMARK_TEMPLATE(BM_UdpStaleness, CReadingUDPOneReceive)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->Name("BM_UdpStaleness/one_receive_per_call");

}  // namespace

VERIMAST_RATIO("BM_UdpFetchEmpty", "BM_BarePoll10us", "empty fetch / bare 10 us poll");
VERIMAST_RATIO_AIM("BM_UdpFetchOneDatagram/manual_time", "BM_BarePollRecv/manual_time",
                   "fetch of one datagram / bare poll + recv (each timed around the call alone)",
                   "at most 1.5");
VERIMAST_RATIO_AIM("BM_UdpFetchRecordedBacklog100", "BM_UdpFetchRecordedInFives",
                   "100-packet backlog / the same fetched in fives", "about 1");
