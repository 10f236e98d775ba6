// The take clock against streams made here, packet by packet: rates, losses,
// repeats, swaps, midnight, a standing time code, frame numbers. Every
// expected time is written out in seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "verimast/take_clock.h"

using namespace NVerimast;

namespace {

constexpr uint32_t kTc = 0x80000000u;

// The frame word of HH:MM:SS:FF, bit by bit.
uint32_t Tc(uint32_t h, uint32_t m, uint32_t s, uint32_t f) { return kTc | h << 17 | m << 11 | s << 5 | f; }

struct Packet {
    uint32_t number;
    uint32_t word;
    uint32_t payload;  // makes the bytes of different packets differ
};

// A steady sender: `count` packets numbered from `number`, `perFrame` to a
// frame of a `fps` time code that starts at h:m:s:f (or frame numbers from
// `f` when `frames`).
std::vector<Packet> Steady(uint32_t number, uint32_t h, uint32_t m, uint32_t s, uint32_t f, int count, int perFrame,
                           uint32_t fps, bool frames = false) {
    std::vector<Packet> out;
    uint64_t frame = ((uint64_t(h) * 60 + m) * 60 + s) * fps + f;
    for (int k = 0; k < count; ++k) {
        const uint64_t at = frames ? f + uint64_t(k / perFrame) : frame + uint64_t(k / perFrame);
        uint32_t word;
        if (frames) {
            word = uint32_t(at);
        } else {
            const uint64_t inDay = at % (uint64_t(86400) * fps);
            word = Tc(uint32_t(inDay / fps / 3600), uint32_t(inDay / fps / 60 % 60), uint32_t(inDay / fps % 60),
                      uint32_t(inDay % fps));
        }
        out.push_back({number + uint32_t(k), word, uint32_t(k) * 7u + 1u});
    }
    return out;
}

std::vector<Packet> Drop(std::vector<Packet> p, size_t at) {
    p.erase(p.begin() + long(at));
    return p;
}
std::vector<Packet> Repeat(std::vector<Packet> p, size_t at) {
    p.insert(p.begin() + long(at) + 1, p[at]);
    return p;
}
std::vector<Packet> Swap(std::vector<Packet> p, size_t at) {
    std::swap(p[at], p[at + 1]);
    return p;
}
// `count` packets from `number` on, all at one frame word.
std::vector<Packet> Standing(uint32_t number, uint32_t word, int count) {
    std::vector<Packet> out;
    for (int k = 0; k < count; ++k) out.push_back({number + uint32_t(k), word, 500u + uint32_t(k)});
    return out;
}
std::vector<Packet> Join(std::vector<Packet> a, const std::vector<Packet>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

void Put(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

struct Expect {
    size_t record;
    double seconds;  // < 0: left out as a repeat of `of`
    size_t of;
};

constexpr double kLeftOut = -1;
constexpr double kNtsc = 1001.0 / 30000.0;  // a frame of 30-frame time code at 29.97

struct Case {
    const char* name;
    std::vector<Packet> packets;
    double cameraRate;
    uint32_t fps;  // decided
    bool ntsc;
    bool standsStill;
    std::vector<Expect> keys;
};

// Units fine enough for every frame here to be whole.
constexpr int64_t kUnits = 705600000;

double Seconds(const STakeClock& clock, const STakeKey& key) {
    return double(KeyUnits(clock, key, kUnits)) / double(kUnits);
}

STakeClock ClockOf(const std::vector<Packet>& packets, const STakeClockSettings& settings, bool hasStart = false,
               uint32_t startWord = 0) {
    static std::vector<std::vector<uint8_t>> bytes;
    bytes.assign(packets.size(), std::vector<uint8_t>(64, 0));
    std::vector<const uint8_t*> records;
    for (size_t i = 0; i < packets.size(); ++i) {
        Put(&bytes[i][4], packets[i].number);
        Put(&bytes[i][8], packets[i].word);
        Put(&bytes[i][16], packets[i].payload);
        records.push_back(bytes[i].data());
    }
    return ClockTake(records.data(), records.size(), settings, hasStart, startWord);
}

std::vector<Case> Cases() {
    const auto s25 = Steady(1, 10, 0, 0, 20, 40, 1, 25);
    const auto s50 = Steady(1, 10, 0, 0, 20, 80, 2, 25);
    return {
        {"25 over 25", s25, 25, 25, false, false,
         {{0, 36000.8, 0}, {4, 36000.96, 0}, {5, 36001.0, 0}, {39, 36002.36, 0}}},
        {"50 over 25", s50, 50, 25, false, false,
         {{0, 36000.8, 0}, {1, 36000.82, 0}, {10, 36001.0, 0}, {11, 36001.02, 0}, {79, 36002.38, 0}}},
        // Packet #12 (first of 10:00:01:01) lost: #13 stays at the frame's second half.
        {"50 over 25, the first of a pair lost", Drop(s50, 12), 50, 25, false, false,
         {{11, 36001.02, 0}, {12, 36001.06, 0}, {13, 36001.08, 0}}},
        {"50 over 25, a packet repeated", Repeat(s50, 5), 50, 25, false, false,
         {{5, 36000.9, 0}, {6, kLeftOut, 5}, {7, 36000.92, 0}, {80, 36002.38, 0}}},
        // #10 (10:00:00:24, second half) and #11 (10:00:01:00) swapped.
        {"50 over 25, adjacent frames swapped", Swap(s50, 9), 50, 25, false, false,
         {{8, 36000.96, 0}, {9, 36001.0, 0}, {10, 36000.98, 0}, {11, 36001.02, 0}}},
        // The one packet of 10:00:00:24 lost: still 25 frames a second.
        {"25 over 25, frame 24 lost", Drop(s25, 4), 25, 25, false, false,
         {{0, 36000.8, 0}, {3, 36000.92, 0}, {4, 36001.0, 0}, {38, 36002.36, 0}}},
        {"50 over 25, frame 24 lost", Drop(Drop(s50, 8), 8), 50, 25, false, false,
         {{7, 36000.94, 0}, {8, 36001.0, 0}, {9, 36001.02, 0}}},
        {"29.97 through midnight", Steady(1, 23, 59, 58, 0, 90, 1, 30), 29.97, 30, true, false,
         {{0, (86398 * 30) * kNtsc, 0},
          {59, (86398 * 30 + 59) * kNtsc, 0},
          {60, (86400 * 30) * kNtsc, 0},  // 00:00:00:00 of the next day: 86 486.4 s
          {89, (86400 * 30 + 29) * kNtsc, 0}}},
        {"23.976 (a 24-frame time code)", Steady(1, 1, 0, 0, 0, 30, 1, 24), 23.976, 24, true, false,
         {{0, 3600 * 24 * (1001.0 / 24000.0), 0}, {29, (3600 * 24 + 29) * (1001.0 / 24000.0), 0}}},
        {"25 through midnight", Steady(1, 23, 59, 59, 0, 50, 1, 25), 25, 25, false, false,
         {{0, 86399.0, 0}, {24, 86399.96, 0}, {25, 86400.0, 0}, {49, 86400.96, 0}}},
        {"50 over 25 through midnight", Steady(1, 23, 59, 59, 0, 100, 2, 25), 50, 25, false, false,
         {{49, 86399.98, 0}, {50, 86400.0, 0}, {51, 86400.02, 0}}},
        // 10:00:01:15 stands for two seconds of packets: placed at 25 packets a second.
        {"a time code standing still after a normal stream",
         Join(Steady(1, 10, 0, 0, 0, 40, 1, 25), Standing(41, Tc(10, 0, 1, 15), 51)), 25, 25, false, true,
         {{39, 36001.56, 0}, {40, 36001.6, 0}, {41, 36001.64, 0}, {90, 36003.6, 0}}},
        {"a standing time code, the whole take", Standing(1, Tc(10, 0, 0, 0), 30), 25, 25, false, true,
         {{0, 36000.0, 0}, {1, 36000.04, 0}, {29, 36001.16, 0}}},
        {"frame numbers at 29.97", Steady(1, 0, 0, 0, 300, 20, 1, 30, true), 29.97, 0, false, false,
         {{0, 300 * kNtsc, 0}, {1, 301 * kNtsc, 0}, {19, 319 * kNtsc, 0}}},
        {"frame numbers at 25, one lost", Drop(Steady(1, 0, 0, 0, 1000, 20, 1, 25, true), 3), 25, 0, false, false,
         {{0, 40.0, 0}, {2, 40.08, 0}, {3, 40.16, 0}}},
        {"frame numbers at 50 over 25", Steady(1, 0, 0, 0, 10, 20, 2, 25, true), 25, 0, false, false,
         {{0, 0.4, 0}, {1, 0.42, 0}, {19, 0.78, 0}}},
        // Two senders' runs (numbers from 1 again) in one take: nothing left out.
        {"a sender restarted", Join(Steady(1, 10, 0, 0, 0, 30, 1, 25), Steady(1, 10, 0, 1, 10, 30, 1, 25)), 25, 25,
         false, false,
         {{29, 36001.16, 0}, {30, 36001.4, 0}, {31, 36001.44, 0}, {59, 36002.56, 0}}},
    };
}

class Clock : public ::testing::TestWithParam<size_t> {};

TEST_P(Clock, KeysEveryRecordAtItsOwnTime) {
    std::vector<Case> cases = Cases();
    const Case& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    STakeClockSettings settings;
    settings.cameraRate = c.cameraRate;
    const STakeClock clock = ClockOf(c.packets, settings);
    ASSERT_EQ(clock.keys.size(), c.packets.size());
    EXPECT_EQ(clock.timeCodeFps, c.fps);
    EXPECT_EQ(clock.ntsc, c.ntsc);
    EXPECT_EQ(clock.standsStill, c.standsStill);
    for (const Expect& e : c.keys) {
        SCOPED_TRACE("record " + std::to_string(e.record));
        const STakeKey& key = clock.keys[e.record];
        if (e.seconds == kLeftOut) {
            EXPECT_EQ(key.state, ETakeKeyState::kDuplicate);
            EXPECT_EQ(key.sameAs, e.of);
            continue;
        }
        EXPECT_EQ(key.state, ETakeKeyState::kKeyed);
        EXPECT_NEAR(Seconds(clock, key), e.seconds, 1e-6);
    }
    // Every packet kept has a key of its own.
    std::vector<int64_t> units;
    for (const STakeKey& key : clock.keys)
        if (key.state == ETakeKeyState::kKeyed) units.push_back(KeyUnits(clock, key, kUnits));
    std::sort(units.begin(), units.end());
    EXPECT_EQ(std::adjacent_find(units.begin(), units.end()), units.end());
}

INSTANTIATE_TEST_SUITE_P(Streams, Clock, ::testing::Range<size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = Cases()[info.param].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Frame starts are whole ticks: the NTSC frame of a host counting 705 600 000
// ticks a second is 23 543 520 ticks.
TEST(ClockUnits, AnNtscFrameIsAWholeNumberOfTicks) {
    const STakeClock clock = ClockOf(Steady(1, 0, 0, 0, 0, 40, 1, 30), STakeClockSettings{29.97, true, 0});
    EXPECT_EQ(KeyUnits(clock, clock.keys[1], kUnits), 23543520);
    EXPECT_EQ(KeyUnits(clock, clock.keys[39], kUnits), 39 * 23543520LL);
}

// The take's start: the sample it started at names it, on the day of its
// first packet, so the name and the first key agree.
TEST(ClockStart, AStartBeforeMidnightLiesTheDayBeforeTheFirstPacket) {
    const STakeClock clock = ClockOf(Steady(1, 0, 0, 0, 0, 40, 1, 25), STakeClockSettings{25, true, 0}, true,
                                 Tc(23, 59, 59, 24));
    EXPECT_NEAR(Seconds(clock, clock.keys[0]), 0.0, 1e-9);
    EXPECT_NEAR(Seconds(clock, clock.start), -0.04, 1e-9);
    EXPECT_EQ(clock.startTimeCode.hours, 23u);
    EXPECT_EQ(clock.startTimeCode.frames, 24u);

    const STakeClock first = ClockOf(Steady(1, 23, 59, 59, 24, 40, 1, 25), STakeClockSettings{25, true, 0});
    EXPECT_NEAR(Seconds(first, first.start), 86399.96, 1e-9);
    EXPECT_NEAR(Seconds(first, first.keys[1]), 86400.0, 1e-9);
}

TEST(ClockStart, AFrameNumberIsNamedByItsFramesTimeCode) {
    const STakeClock clock = ClockOf(Steady(1, 0, 0, 0, 1080, 10, 1, 30, true), STakeClockSettings{29.97, true, 0});
    EXPECT_EQ(clock.startTimeCode.seconds, 36u);
    EXPECT_EQ(clock.startTimeCode.frames, 0u);
    EXPECT_NEAR(Seconds(clock, clock.start), 1080 * kNtsc, 1e-9);
}

// Too short to turn a second: the rate the stream showed, else the camera's.
TEST(ClockRate, AShortTakeTakesTheStreamsRateOrTheCameras) {
    const auto shortTake = Steady(1, 10, 0, 0, 0, 10, 2, 25);
    STakeClock clock = ClockOf(shortTake, STakeClockSettings{50, true, 25});
    EXPECT_FALSE(clock.rateFromTake);
    EXPECT_EQ(clock.timeCodeFps, 25u);
    EXPECT_NEAR(Seconds(clock, clock.keys[1]), 36000.02, 1e-9);
    clock = ClockOf(shortTake, STakeClockSettings{30, true, 0});
    EXPECT_EQ(clock.timeCodeFps, 30u);
}

// A text take carries no packet numbers: its records are in file order.
TEST(ClockOrder, RecordsWithoutNumbersKeepTheFilesOrder) {
    std::vector<Packet> packets = Steady(0, 10, 0, 0, 20, 60, 2, 25);
    for (Packet& p : packets) p.number = 0;
    const STakeClock clock = ClockOf(packets, STakeClockSettings{50, true, 0});
    EXPECT_EQ(clock.duplicates, 0u);
    EXPECT_NEAR(Seconds(clock, clock.keys[1]), 36000.82, 1e-9);
    EXPECT_NEAR(Seconds(clock, clock.keys[59]), 36001.98, 1e-9);
    // The same line twice is the same record twice.
    const STakeClock repeated = ClockOf(Repeat(packets, 3), STakeClockSettings{50, true, 0});
    EXPECT_EQ(repeated.duplicates, 1u);
    EXPECT_EQ(repeated.keys[4].state, ETakeKeyState::kDuplicate);
    EXPECT_EQ(repeated.keys[4].sameAs, 3u);
    EXPECT_NEAR(Seconds(repeated, repeated.keys[5]), 36000.88, 1e-9);
}

// With "Use TimeCode Frame Rate" off the frames count at the camera's rate
// and packets of one frame share its key.
TEST(ClockRate, TimeCodeFramesAtTheCamerasRateWhenAsked) {
    const STakeClock clock = ClockOf(Steady(1, 10, 0, 0, 0, 60, 2, 25), STakeClockSettings{50, false, 0});
    EXPECT_NEAR(Seconds(clock, clock.keys[0]), 36000.0, 1e-9);
    EXPECT_NEAR(Seconds(clock, clock.keys[1]), 36000.0, 1e-9);
    EXPECT_NEAR(Seconds(clock, clock.keys[2]), 36000.02, 1e-9);
}

}  // namespace
