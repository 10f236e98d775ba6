#include <fbsdk/fbhost.h>
#include <gtest/gtest.h>

#include <thread>

#include "hud_message_queue.h"

namespace {

class HudQueue : public ::testing::Test {
protected:
    void SetUp() override {
        // Every message is traced too: thousands of them belong neither in the
        // user's trace file nor on the test's output.
        ORSDK2015::host::SetTraceFile("");
        ORSDK2015::host::SetTraceToStderr(false);
        HudMessageQueue::Instance().Clear();
    }
    void TearDown() override { HudMessageQueue::Instance().Clear(); }
    HudMessageQueue& q = HudMessageQueue::Instance();
};

}  // namespace

TEST_F(HudQueue, ArrivalOrderAndOwnedCopies) {
    char text[] = "Connected on port COM3";
    PostHudMessage(text);
    text[0] = 'X';  // the queue holds its own copy
    PostHudMessage("100% done");
    PostHudMessage("100% done");  // equal texts are not merged
    ASSERT_EQ(q.Size(), 3u);
    EXPECT_EQ(q.Oldest(), "Connected on port COM3");
    q.RemoveOldest();
    std::string t;
    ASSERT_TRUE(q.TakeOldest(t));
    EXPECT_EQ(t, "100% done");
    ASSERT_TRUE(q.TakeOldest(t));
    EXPECT_FALSE(q.TakeOldest(t));
    EXPECT_TRUE(q.IsEmpty());
    q.RemoveOldest();  // harmless when empty
    EXPECT_EQ(q.Oldest(), "");
}

TEST_F(HudQueue, LongTextsKeepEveryCharacter) {
    std::string long_(5000, 'm');
    PostHudMessage(long_.c_str());
    EXPECT_EQ(q.Oldest(), long_);
}

TEST_F(HudQueue, PostAndTakeFromTwoThreads) {
    const int n = 20000;
    std::thread poster([&] {
        for (int i = 0; i < n; ++i) PostHudMessage(std::to_string(i).c_str());
    });
    int expected = 0;
    std::string t;
    while (expected < n) {
        if (q.TakeOldest(t)) {
            ASSERT_EQ(t, std::to_string(expected));
            ++expected;
        }
    }
    poster.join();
    EXPECT_TRUE(q.IsEmpty());
}
