/*
 * Records packets from a real UDP loopback, saves them and compares the resulting file, log lines
 * and folder contents. The fixture opens a link on a free port and points a sender at it; fetching
 * is what adds packets to a take, and only between StartDataRecording and StopDataRecording. A
 * saved take is a row of 64-byte records whose sync word is zero. The failure cases need a take in
 * memory first, then check that one message is logged. The last test drives CPacketStore directly,
 * without a link.
 */
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "log_capture.h"
#include "packet_store.h"
#include "verimast/cgi_take.h"
#include "loopback.h"
#include "temp_folder.h"
#include "verimast/datalink.h"
#include "verimast/wire_format.h"

using namespace NVerimast;
namespace fs = std::filesystem;

namespace {

const char* const kNothing = "there are no recorded packets to save";
const char* const kOpenError = "error while opening a file to save recorded packets!";
const char* const kWriteError = "error writing saved packets to a cgi file!";

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Recording : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running. StartDataStream is not called:
    // after Open alone, fetches already deliver packets.
    void SetUp() override {
        SOptions udp;
        SetDefaultOptions(udp);
        udp.useUdp = true;
        udp.port = FreeUdpPort();
        ASSERT_TRUE(link.Open(udp));
        tx = std::make_unique<UdpSender>(udp.port);
    }
    // Sends `n` packets numbered from `first` in one go and fetches once;
    // returns how many the fetch reported.
    int SendAndFetch(int n, uint32_t first) {
        for (int i = 0; i < n; ++i) tx->Send(WirePacket(first + uint32_t(i)));
        Settle();
        SVerimast_Packet s;
        uint64_t count = 0;
        return link.FetchDataPacket(s, 0, count, false);
    }
    // A recording of `n` packets, fetched in batches of 25.
    void Record(int n) {
        // Record(60) sends 25, 25 and 10 packets, numbered from 1, 26 and 51. The count check at
        // the end matters because UDP may drop datagrams and the save tests rely on exact sizes.
        // These fatal assertions end this helper, not the calling test.
        ASSERT_TRUE(link.StartDataRecording());
        for (int sent = 0; sent < n; sent += 25) SendAndFetch(std::min(25, n - sent), uint32_t(sent + 1));
        ASSERT_EQ(link.GetNumberOfRecordedPackets(), n);
    }
    // The index must be below GetNumberOfRecordedPackets, as the returned pointer is read without
    // a check.
    uint32_t RecordedNumber(int index) const {
        return LoadWireWord(static_cast<const uint8_t*>(link.GetRawPacketData(index)) + kWirePacketNumber);
    }

    CVerimast_Hardware link;
    std::unique_ptr<UdpSender> tx;
    TempFolder folder;
};

}  // namespace

TEST_F(Recording, OnlyPacketsFetchedWhileRecordingAreKept) {
    EXPECT_EQ(SendAndFetch(2, 1), 2);  // before the take
    ASSERT_TRUE(link.StartDataRecording());
    EXPECT_EQ(link.GetNumberOfRecordedPackets(), 0);
    // Numbers 10 to 44. A count of 35 with the right ends shows that the two packets fetched
    // before the take are not in it.
    EXPECT_EQ(SendAndFetch(35, 10), 35);  // more than the cache holds, none lost
    ASSERT_EQ(link.GetNumberOfRecordedPackets(), 35);
    EXPECT_EQ(RecordedNumber(0), 10u);
    EXPECT_EQ(RecordedNumber(34), 44u);

    ASSERT_TRUE(link.StopDataRecording());
    SendAndFetch(3, 100);
    EXPECT_EQ(link.GetNumberOfRecordedPackets(), 35);  // the take stays, unextended

    ASSERT_TRUE(link.StartDataRecording());  // a new take starts empty
    EXPECT_EQ(link.GetNumberOfRecordedPackets(), 0);
}

TEST_F(Recording, SaveWithNothingRecordedCreatesNoFile) {
    ASSERT_TRUE(link.StartDataRecording());
    LogCapture log;
    EXPECT_FALSE(link.SaveRecordedData(folder.File("take.cgi").c_str()));
    ASSERT_EQ(LogCapture::Lines().size(), 1u);
    EXPECT_EQ(LogCapture::Lines()[0], std::make_pair(std::string(kNothing), int(kLogWarning)));
    EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST_F(Recording, ThreePacketsSaveAsPacketsWithZeroSync) {
    Record(3);
    std::string path = folder.File("take.cgi");
    LogCapture log;
    ASSERT_TRUE(link.SaveRecordedData(path.c_str()));
    EXPECT_TRUE(LogCapture::Lines().empty());
    Bytes file = ReadAll(path);
    ASSERT_EQ(file.size(), 192u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const uint8_t* record = file.data() + 64 * i;
        EXPECT_EQ(LoadWireWord(record), 0u);
        // The copy in memory has a zero sync word too, since it must match the file byte for byte.
        EXPECT_EQ(std::memcmp(record, link.GetRawPacketData(i), 64), 0);
        EXPECT_EQ(LoadWireWord(record + kWireChecksum), ComputeChecksum(record));
    }
    // One entry, the take itself: no temporary file stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

TEST_F(Recording, MissingFolderFailsToOpen) {
    // Without packets the save would stop at the nothing-recorded warning and not reach the open
    // error.
    Record(3);
    LogCapture log;
    EXPECT_FALSE(link.SaveRecordedData(folder.File("no/such/folder/take.cgi").c_str()));
    ASSERT_EQ(LogCapture::Lines().size(), 1u);
    EXPECT_EQ(LogCapture::Lines()[0], std::make_pair(std::string(kOpenError), int(kLogError)));
}

#if !defined(_WIN32)
// A device that fails every write with ENOSPC.
TEST_F(Recording, WriteFailureToADeviceIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    Record(100);
    LogCapture log;
    EXPECT_FALSE(link.SaveRecordedData("/dev/full"));
    EXPECT_EQ(log.Texts(), std::vector<std::string>{kWriteError});
    EXPECT_TRUE(fs::is_character_file("/dev/full"));  // written in place, never replaced
}

// A real full filesystem: a 64 KiB tmpfs in a private mount namespace held by
// a child process, reached through its /proc root. The failed save must leave
// neither a partial take nor a temporary file, and must not harm the earlier
// take under the same name.
TEST_F(Recording, FullDiskLeavesTheEarlierTakeAlone) {
    // Through ready the child sends one byte, '1' once the tmpfs is mounted. Nothing is written to
    // hold: the child blocks reading it until the parent closes the write end.
    int ready[2], hold[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(hold), 0);
    std::string mountPoint = folder.Path();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child must drop its own copy of hold's write end, or its read would not see end of
        // file when the parent closes, and the parent's waitpid would hang.
        close(ready[0]);
        close(hold[1]);
        bool ok = unshare(CLONE_NEWNS) == 0;
        if (!ok) {
            // A private mount namespace needs privilege; failing that, a new user namespace grants
            // it inside. The ids are read beforehand because getuid and getgid do not give the
            // real ones again until the maps are written.
            uid_t uid = getuid();
            gid_t gid = getgid();
            ok = unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0;
            auto put = [](const char* file, const std::string& text) {
                int fd = open(file, O_WRONLY);
                bool done = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
                if (fd >= 0) close(fd);
                return done;
            };
            // The order matters: the kernel refuses an unprivileged gid_map until setgroups is
            // denied. Each map ties id 0 inside to the caller's id outside.
            ok = ok && put("/proc/self/setgroups", "deny") &&
                 put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                 put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        }
        // The tree is made private first, so that the tmpfs does not propagate to the parent's
        // namespace.
        ok = ok && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             mount("verimast-full", mountPoint.c_str(), "tmpfs", 0, "size=64k") == 0;
        char c = ok ? '1' : '0';
        if (write(ready[1], &c, 1)) {}
        if (read(hold[0], &c, 1)) {}  // until the parent is done
        // _exit, not exit: the forked copy must not run the test program's exit handlers or flush
        // its inherited buffers.
        _exit(0);
    }
    // With this end closed, a child that dies early makes the read return 0 and c stays '0',
    // instead of blocking the test.
    close(ready[1]);
    close(hold[0]);
    char c = '0';
    bool mounted = read(ready[0], &c, 1) == 1 && c == '1';
    close(ready[0]);
    // The child keeps the mount namespace alive, so the tmpfs goes with it. Nothing under root can
    // be read after this call.
    auto release = [&] {
        close(hold[1]);
        waitpid(child, nullptr, 0);
    };
    if (!mounted) {
        release();
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    std::string root = "/proc/" + std::to_string(child) + "/root" + mountPoint;
    std::string path = root + "/take.cgi";

    Record(1500);  // 96 000 bytes: more than the filesystem holds
    std::string earlier(4096, 'E');
    std::ofstream(path, std::ios::binary) << earlier;
    {
        LogCapture log;
        EXPECT_FALSE(link.SaveRecordedData(path.c_str()));
        EXPECT_EQ(log.Texts(), std::vector<std::string>{kWriteError});
    }
    Bytes kept = ReadAll(path);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), earlier);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 1);
    release();
}
#endif  // !_WIN32

// A long take: appends never move what was recorded, and the runs a save
// writes are the packets in order.
TEST(PacketStore, GrowsWithoutMovingAndSavesInOrder) {
    CPacketStore store;
    store.ReserveFirstBlock();
    // Two full blocks and five packets more, so the save must yield three runs, the last of five.
    const size_t total = 2 * CPacketStore::kBlockPackets + 5;
    std::vector<const CPacketStore::Packet*> first;
    for (size_t n = 0; n < total; ++n) {
        CPacketStore::Packet& p = store.Append();
        p.fill(0);
        StoreWireWord(p.data() + kWirePacketNumber, uint32_t(n));
        if (n < 3) first.push_back(&p);
    }
    ASSERT_EQ(store.Size(), total);
    // These addresses were taken before the later blocks were added.
    for (size_t n = 0; n < 3; ++n) EXPECT_EQ(&store[n], first[n]);
    std::vector<CgiSpan> runs;
    // The spans hold pointers, not packets, so the store must stay unchanged until WriteCgiTake
    // has read them.
    store.ForEachRun([&](const CgiRecord* p, size_t count) { runs.push_back({p, count}); });
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2].count, 5u);
    TempFolder folder;
    int err = 0;
    ASSERT_EQ(WriteCgiTake(folder.File("long.cgi").c_str(), runs.data(), runs.size(), ECgiForm::kBinary, err),
              ECgiWriteError::kNone);
    Bytes file = ReadAll(folder.File("long.cgi"));
    ASSERT_EQ(file.size(), total * 64);
    for (size_t n = 0; n < total; n += 997) EXPECT_EQ(LoadWireWord(file.data() + 64 * n + kWirePacketNumber), n);
    store.Clear();
    EXPECT_TRUE(store.Empty());
    EXPECT_EQ(&store.Append(), first[0]);  // the first block serves the next take
}
