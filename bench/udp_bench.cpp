// The UDP path end to end on loopback: throughput, the cost of an empty fetch
// against a bare select with the same 10 us wait, and how stale the newest
// sample is when the crane sends faster than the host fetches.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "loopback.h"
#include "ratio.h"
#include "reading_udp.h"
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

void BM_UdpFetchThroughput(benchmark::State& state) {
    const int batch = 16;
    int port = FreePort();
    CVerimast_Hardware link;
    link.Init(false, false, true);
    if (!link.Open(UdpOptions(port))) return state.SkipWithError("cannot bind a loopback port");
    Sender tx(port);
    SVerimast_Packet sample;
    uint64_t count = 0;
    uint32_t number = 0;
    int64_t received = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) tx.Send(++number);
        int got = 0;
        while (got < batch) got += link.FetchDataPacket(sample, 0, count, false);
        received += got;
    }
    state.SetItemsProcessed(received);
    state.SetLabel("packets sent and fetched on one core");
}
BENCHMARK(BM_UdpFetchThroughput);

void BM_UdpFetchEmpty(benchmark::State& state) {
    CVerimast_Hardware link;
    link.Init(false, false, false);
    if (!link.Open(UdpOptions(FreePort()))) return state.SkipWithError("cannot bind a loopback port");
    SVerimast_Packet sample;
    uint64_t count = 0;
    int calls = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(link.FetchDataPacket(sample, 0, count, false));
        // Stay under the silence limit so the socket stays open.
        if (++calls == 400) {
            state.PauseTiming();
            link.StopDataStream();
            link.Open(UdpOptions(FreePort()));
            calls = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_UdpFetchEmpty);

void BM_BareSelect10us(benchmark::State& state) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    for (auto _ : state) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval timeout{0, 10};
        benchmark::DoNotOptimize(select(fd + 1, &readable, nullptr, nullptr, &timeout));
    }
    close(fd);
}
BENCHMARK(BM_BareSelect10us);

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
BENCHMARK_TEMPLATE(BM_UdpStaleness, CReadingUDP)->Iterations(1)->Unit(benchmark::kSecond)->Name("BM_UdpStaleness/drain");
BENCHMARK_TEMPLATE(BM_UdpStaleness, CReadingUDPOneReceive)->Iterations(1)->Unit(benchmark::kSecond)->Name("BM_UdpStaleness/one_receive_per_call");

}  // namespace

VERIMAST_RATIO("BM_UdpFetchEmpty", "BM_BareSelect10us", "empty fetch / bare 10 us select");
