// What the link holds after the device acts on it (a take saved or not, the
// statistics cleared): the device built into the test (not loaded), so the
// test can ask its link.
#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "full_disk.h"
#include "loopback.h"
#include "temp_folder.h"
#include "verimast_solver.h"

using namespace ORSDK2015;

FBSDK_IMPLEMENT_CLASS(VerimastSolver)

namespace {

class HeldTake : public ::testing::Test {
protected:
    void SetUp() override {
        host::ResetState();
        host::SetTraceToStderr(false);
        host::SetTraceFile("");
        host::SetConfigFolder(config.Path());
        FBPlayerControl::TheOne().SetTransportFps(kFBTimeMode25Frames);
    }
    // A device live on loopback UDP, with or without the packet log.
    void Activate(bool packetLog) {
        port = FreeUdpPort();
        device = new VerimastSolver("dev");
        ASSERT_TRUE(device->FBCreate());
        for (auto [name, value] : {std::pair<const char*, std::string>{"Auto Connect", "false"},
                                   {"Use UDP Communication", "true"},
                                   {"Network Port", std::to_string(port)},
                                   {"Storage Path", storage.Path()},
                                   {"Log Packets Enable", packetLog ? "true" : "false"},
                                   {"Active", "true"}}) {
            std::string error;
            ASSERT_TRUE(device->PropertyList.Find(name)->SetText(value.c_str(), error)) << name << ": " << error;
        }
        host::RunIdle();
        host::RunIdle();
        sender = std::make_unique<UdpSender>(port);
    }
    void TearDown() override {
        host::DeleteAllComponents();
        host::ResetState();
    }
    static void Step() {
        FBTime frame;
        frame.SetSecondDouble(0.04);
        host::AdvanceTime(frame);
        host::Evaluate();
        host::RunIdle();
    }
    void Feed(int packets) {
        for (int i = 0; i < packets; ++i) {
            ASSERT_TRUE(sender->Send(WirePacket(uint32_t(++number), VerimastWire::TimeCodeWord(10, 0, 0, 0))));
            Settle();
            Step();
        }
    }
    void Take(int packets) {
        FBPlayerControl::TheOne().Record(true);
        FBPlayerControl::TheOne().Play();
        Feed(packets);
        FBPlayerControl::TheOne().Stop();
        Step();
    }

    TempFolder config, storage;
    int port = 0;
    uint32_t number = 0;
    VerimastSolver* device = nullptr;
    std::unique_ptr<UdpSender> sender;
};

TEST_F(HeldTake, AnUnsavedTakeStaysInTheLinkUntilTheNextTake) {
    const struct {
        const char* name;
        bool packetLog;
        bool fullDisk;
        int afterwards;  // packets in the link after three more arrive between takes
    } cases[] = {
        // The recording stops with the take and keeps it.
        {"no log, failed save", false, true, 4},
        // The log goes on recording behind the unsaved take.
        {"log, failed save", true, true, 4 + 3},
        // Saved: the recording is the log's again, emptied after each batch it writes.
        {"log, saved", true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fullDisk && !FullDisk::kAvailable) continue;  // no file size limit to make one
        TearDown();
        SetUp();
        Activate(c.packetLog);
        Feed(1);
        std::unique_ptr<FullDisk> full(c.fullDisk ? new FullDisk : nullptr);
        Take(4);
        Feed(3);
        EXPECT_EQ(device->Link().GetNumberOfRecordedPackets(), c.afterwards);
        EXPECT_EQ(device->TakePacketCount(), c.fullDisk ? 4 : 0);
        Take(2);  // the next take starts afresh
        EXPECT_EQ(device->TakePacketCount(), c.fullDisk ? 2 : 0);
    }
}

TEST_F(HeldTake, ClearStatsLeavesTheLinksCountersAlone) {
    Activate(false);
    Feed(3);
    ASSERT_EQ(device->Link().GetDataReceptionStatus().completePackets, 3u);
    static_cast<FBPropertyAction*>(device->PropertyList.Find("Clear Stats"))->Trigger();
    EXPECT_EQ(device->CompletePackets.GetData(), 0);
    Feed(2);
    EXPECT_EQ(device->CompletePackets.GetData(), 2);
    EXPECT_EQ(device->TotalCharsRead.GetData(), 128);
    EXPECT_EQ(device->Link().GetDataReceptionStatus().completePackets, 5u);
    EXPECT_EQ(device->Link().GetDataReceptionStatus().totalCharsRead, 320u);
    // Counted across the link's wrap from 444444 to 0.
    const uint32_t wraps[][3] = {{7, 7, 0}, {10, 4, 6}, {2, 444440, 7}, {0, 444444, 1}};
    for (const auto& w : wraps) EXPECT_EQ(VerimastSolver::ShownCount(w[0], w[1]), w[2]) << w[0] << " from " << w[1];
}

}  // namespace
