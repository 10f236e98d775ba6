/*
 * Checks three steps that build on each other: decoding a frame word into a time of day, carrying
 * times of day on past midnight, and finding the frame rate from a run of time code words. The
 * rate finder gets encoded words, as a stream would deliver them, and reports 0 until it knows the
 * rate.
 */
#include <gtest/gtest.h>

#include "verimast/timecode.h"

using namespace NVerimast;

namespace {

// Written out bit by bit, not through the encoder: a wrong shift shows here.
TEST(TimeCode, DecodesTheFrameWordsFieldsAndRefusesFrameNumbers) {
    // 1 | hours 10 << 17 | minutes 20 << 11 | seconds 30 << 5 | frames 12
    const uint32_t word = 0x80000000u | 0x140000u | 0xA000u | 0x3C0u | 0xCu;
    STimeCode tc;
    ASSERT_TRUE(DecodeTimeCode(word, tc));
    EXPECT_EQ(tc.hours, 10u);
    EXPECT_EQ(tc.minutes, 20u);
    EXPECT_EQ(tc.seconds, 30u);
    EXPECT_EQ(tc.frames, 12u);
    EXPECT_EQ(EncodeTimeCode(tc), word);
    // 10 * 3600 + 20 * 60 + 30 is 37230 seconds; frame 12 at 25 fps adds 12 / 25 = 0.48 s.
    EXPECT_EQ(TimeCodeFrameCount(tc, 25), (37230u * 25u) + 12u);
    EXPECT_DOUBLE_EQ(TimeCodeSecondsOfDay(tc, 25.0), 37230.48);

    STimeCode untouched{1, 2, 3, 4};
    // 1234 has the top bit clear, so it is a plain frame number. The call returns false and leaves
    // the caller's struct as it was.
    EXPECT_FALSE(DecodeTimeCode(1234u, untouched));
    EXPECT_EQ(untouched.frames, 4u);
}

TEST(TimeCode, TimesOfATakeIncreaseThroughMidnight) {
    CDayUnwrap unwrap(86399.96);  // the take started at 23:59:59:24 (25 fps)
    EXPECT_DOUBLE_EQ(unwrap.Next(86399.96), 86399.96);
    // Falling from 86399.96 to 0 is a step back of almost a whole day, so 86400 is added from here
    // on.
    EXPECT_DOUBLE_EQ(unwrap.Next(0.0), 86400.0);
    EXPECT_DOUBLE_EQ(unwrap.Next(0.04), 86400.04);
    // A small step back (a repeated or late packet) is not a day.
    EXPECT_DOUBLE_EQ(unwrap.Next(0.0), 86400.0);

    // Without a start time, the first value given becomes the reference.
    CDayUnwrap fromFirst;
    EXPECT_DOUBLE_EQ(fromFirst.Next(36000.0), 36000.0);
    EXPECT_DOUBLE_EQ(fromFirst.Next(36000.04), 36000.04);
}

TEST(TimeCode, ATakesRateIsKnownOnceASecondTurnsOver) {
    struct Case {
        const char* what;
        uint32_t firstFrame, count, fps;
        uint32_t expected;
    } cases[] = {
        {"half a second of 25 fps", 0, 12, 25, 0},
        {"a second turned over at 25 fps", 20, 12, 25, 25},
        {"two seconds at 30 fps", 0, 60, 30, 30},
        {"just over a second at 24 fps", 23, 2, 24, 24},
    };
    // 25 packets a second under a 30 fps time code never show frame 29.
    {
        CTimeCodeRate sparse;
        for (uint32_t p = 0; p < 50; ++p) {
            // Packets 0 to 5 carry frames 0, 1, 2, 3, 4 and 6; packet 24 carries 28 and packet 25
            // starts the next second. Taking the highest frame seen plus one would give 29, not
            // 30.
            const uint32_t f = p * 30 / 25;
            sparse.Add(EncodeTimeCode(STimeCode{10, 0, f / 30, f % 30}));
        }
        EXPECT_EQ(sparse.FramesPerSecond(), 30u);
    }
    for (const Case& c : cases) {
        CTimeCodeRate rate;
        for (uint32_t k = 0; k < c.count; ++k) {
            // Counts frames from midnight, starting at ten o'clock. In the last case frame 23 is
            // followed by frame 0 of the next second, so two words are enough to give 24.
            const uint64_t n = 36000ull * c.fps + c.firstFrame + k;
            STimeCode tc{uint32_t(n / c.fps / 3600), uint32_t(n / c.fps / 60 % 60), uint32_t(n / c.fps % 60),
                         uint32_t(n % c.fps)};
            rate.Add(EncodeTimeCode(tc));
        }
        EXPECT_EQ(rate.FramesPerSecond(), c.expected) << c.what;
        EXPECT_EQ(rate.Known(), c.expected != 0) << c.what;
    }
    CTimeCodeRate frameNumbers;
    // These words lack the time code bit, so however many arrive, no rate comes out of them.
    for (uint32_t k = 0; k < 100; ++k) frameNumbers.Add(k);
    EXPECT_FALSE(frameNumbers.Known());
}

}  // namespace
