// Takes recorded by the device in the stand-in host: the transport's record
// mode and playback, packets over real loopback UDP, the rebuilt curves and
// the auto-saved files in a private folder.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "full_disk.h"
#include "plugin_fixture.h"
#include "loopback.h"
#if !defined(_WIN32)  // pseudo-terminals as serial lines: POSIX only
#include "pty_port.h"
#endif
#include "verimast/cgi_take.h"
#include "verimast/datalink.h"

using namespace ORSDK2015;

namespace {

// What the host's scene saver was asked to do.
struct SceneSave {
    std::vector<std::string> paths;
    std::vector<std::string> selected;
    bool selectedOnly = false;
    bool works = true;
};
SceneSave g_save;

bool SaveScene(const char* path, const FBFbxOptions* options) {
    g_save.paths.push_back(path);
    FBModelList models;
    FBGetSelectedModels(models);
    g_save.selected.clear();
    for (int i = 0; i < models.GetCount(); ++i) g_save.selected.push_back(models[i]->LongName.GetData().str());
    std::sort(g_save.selected.begin(), g_save.selected.end());
    g_save.selectedOnly = options && options->SaveSelectedModelsOnly;
    if (!g_save.works) return false;
    std::ofstream out(path);
    out << "scene\n";
    return bool(out);
}

// Packet n of a take: time code 10:00:00:00 plus n frames at 25 per second.
FBTime TakeTime(uint32_t n) { return FBTime(10, 0, int(n / 25), int(n % 25), 0, kFBTimeMode25Frames); }

Bytes PacketWith(uint32_t n, uint32_t frameWord) {
    VerimastWire::WireFields f;
    f.packetNumber = n;
    f.frameWord = frameWord;
    f.x = float(n) / 100.0f, f.y = 2, f.z = 3;
    f.pan = 10, f.tilt = 20, f.roll = 30;
    f.zoom = -35, f.focus = -0.5f, f.iris = -2.8f, f.track = 1.5f;
    Bytes b(64);
    VerimastWire::EncodeWirePacket(f, b.data());
    return b;
}

Bytes TakePacket(uint32_t n) { return PacketWith(n, VerimastWire::TimeCodeWord(10, 0, n / 25, n % 25)); }

// The time-code word of frame `index` since midnight, counting `fps` frames a second.
uint32_t FrameIndexWord(uint64_t index, uint32_t fps) {
    const uint64_t s = index / fps;
    return VerimastWire::TimeCodeWord(unsigned(s / 3600 % 24), unsigned(s / 60 % 60), unsigned(s % 60),
                                      unsigned(index % fps));
}

class Takes : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        g_save = SceneSave();
        host::SetFileSaveHook(&SaveScene);
        FBPlayerControl::TheOne().SetTransportFps(kFBTimeMode25Frames);
    }
    void TearDown() override {
        host::SetFileSaveHook(nullptr);
        HostTest::TearDown();
    }

    // A device live on UDP, saving into `folder`.
    FBConstraint* LiveDevice(const std::string& folder, bool packetLog = false) {
        int port = FreeUdpPort();
        FBComponent* d = NewDevice();
        Set(d, "Auto Connect", "false");
        Set(d, "Use UDP Communication", "true");
        Set(d, "Network Port", std::to_string(port));
        Set(d, "Storage Path", folder);
        if (packetLog) Set(d, "Log Packets Enable", "true");
        host::RunIdle();
        Set(d, "Active", "true");
        host::RunIdle();
        m_sender = std::make_unique<UdpSender>(port);
        return static_cast<FBConstraint*>(d);
    }
    // One evaluation a frame later, then (unless told not to) an idle tick.
    static void Step(bool idle = true) {
        FBTime frame;
        frame.SetSecondDouble(0.04);
        host::AdvanceTime(frame);
        host::Evaluate();
        if (idle) host::RunIdle();
    }
    void Feed(uint32_t first, uint32_t last) {
        for (uint32_t n = first; n <= last; ++n) {
            ASSERT_TRUE(m_sender->Send(TakePacket(n)));
            Settle();
            Step();
        }
    }
    // Packets numbered from `first` with the given frame words, one an evaluation.
    void FeedWords(const std::vector<uint32_t>& words, uint32_t first) {
        for (size_t k = 0; k < words.size(); ++k) {
            ASSERT_TRUE(m_sender->Send(PacketWith(first + uint32_t(k), words[k])));
            Settle();
            Step();
        }
    }
    // Runs the importer's menu item on a file; returns the camera it made.
    static FBCamera* Import(const std::string& path) {
        auto& cameras = FBSystem::TheOne().Scene->Cameras;
        const int before = cameras.GetCount();
        FBMenuItem* item = host::FindMenuItem("Verimast Importer");
        if (!item || !item->Execute(path.c_str()) || cameras.GetCount() != before + 1) return nullptr;
        return cameras[cameras.GetCount() - 1];
    }
    static std::vector<FBTime> KeyTimes(const FBFCurve* curve) {
        std::vector<FBTime> times;
        for (int k = 0; curve && k < curve->KeyGetCount(); ++k) times.push_back(curve->KeyGet(k)->time);
        return times;
    }
    // Packet 0 before the take names it; packets first..last are the take.
    void RecordTake(uint32_t first, uint32_t last) {
        Feed(0, 0);
        FBPlayerControl::TheOne().Record(true);
        FBPlayerControl::TheOne().Play();
        Feed(first, last);
        FBPlayerControl::TheOne().Stop();  // ends record mode too
    }
    static FBCamera* Camera() {
        return static_cast<FBCamera*>(FBSystem::TheOne().Scene->FindComponent("Verimast:Camera"));
    }
    static FBFCurve* Curve(FBComponent* c, const char* property, int child = -1) {
        FBProperty* p = c->PropertyList.Find(property);
        FBAnimationNode* node = p ? p->GetAnimationNode() : nullptr;
        if (node && child >= 0) node = node->Nodes[child];
        return node ? node->FCurve : nullptr;
    }
    // Which take packets a CGI file holds, by their time codes (the text form has no packet numbers).
    static std::vector<uint32_t> PacketNumbers(const std::string& path) {
        NVerimast::SCgiTake take;
        std::string error;
        EXPECT_TRUE(NVerimast::ReadCgiTake(path.c_str(), take, error)) << error;
        std::vector<uint32_t> numbers;
        for (const auto& r : take.records) {
            uint32_t word = NVerimast::LoadWireWord(r.data() + NVerimast::kWireFrame);
            numbers.push_back(((word >> 5) & 0x3F) * 25 + (word & 0x1F));
        }
        return numbers;
    }
    static std::vector<uint32_t> Range(uint32_t first, uint32_t last) {
        std::vector<uint32_t> v;
        for (uint32_t n = first; n <= last; ++n) v.push_back(n);
        return v;
    }
    static bool Has(const std::vector<std::string>& lines, const std::string& text) {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }
    static bool HasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }

    TempFolder storage;
    std::unique_ptr<UdpSender> m_sender;
};

TEST_F(Takes, RecordedTakeIsRebuiltFromItsPacketsAndSaved) {
    FBConstraint* d = LiveDevice(storage.Path());
    Set(d, "Record Relative Time", "false");
    auto* other = new FBModelNull("Other");
    other->Selected = true;
    Feed(0, 0);
    FBPlayerControl::TheOne().Record(true);
    Step();
    // Presets and tracks cannot change while record mode is on.
    EXPECT_TRUE(Prop(d, "Camera Crane Presets")->GetPropertyFlag(kFBPropertyFlagLocked));
    EXPECT_TRUE(Prop(d, "Amount Of Tracks")->GetPropertyFlag(kFBPropertyFlagLocked));
    FBPlayerControl::TheOne().Play();
    Feed(1, 50);
    HudClear();
    FBPlayerControl::TheOne().Stop();
    Step();
    EXPECT_FALSE(Prop(d, "Camera Crane Presets")->GetPropertyFlag(kFBPropertyFlagLocked));
    EXPECT_FALSE(Prop(d, "Amount Of Tracks")->GetPropertyFlag(kFBPropertyFlagLocked));

    const std::string fbx = storage.File("10_00_00_00.fbx"), cgi = storage.File("10_00_00_00.cgi");
    EXPECT_EQ(HudTake(), (std::vector<std::string>{"FBX Camera Saved - " + fbx, "Doroza CGI Saved - " + cgi}));
    EXPECT_EQ(g_save.paths, std::vector<std::string>{fbx});
    EXPECT_TRUE(g_save.selectedOnly);
    EXPECT_EQ(g_save.selected, (std::vector<std::string>{"Root", "Verimast:Camera"}));
    // The user's selection is back.
    EXPECT_TRUE(other->Selected.GetData());
    EXPECT_FALSE(Camera()->Selected.GetData());
    EXPECT_EQ(PacketNumbers(cgi), Range(1, 50));

    // One constant key per packet at the crane's time code, the live keys gone.
    struct Channel {
        const char* property;
        int child;
        double (*value)(uint32_t n);
    };
    const Channel channels[] = {
        {"Lcl Translation", 0, [](uint32_t) { return -200.0; }},
        {"Lcl Translation", 2, [](uint32_t n) { return double(float(n) / 100.0f * -100.0f); }},
        {"Lcl Rotation", 1, [](uint32_t) { return -10.0; }},
        {"Zoom", -1, [](uint32_t) { return 35.0; }},
        {"Specific Distance", -1, [](uint32_t) { return 200.0; }},
        {"TimeCode", 3, [](uint32_t n) { return double(n % 25); }},
        {"Packet Number", -1, [](uint32_t n) { return double(n); }},
    };
    for (const Channel& c : channels) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.child));
        FBFCurve* curve = Curve(Camera(), c.property, c.child);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->KeyGetCount(), 50);
        for (uint32_t n = 1; n <= 50; ++n) {
            const FBFCurveKey* k = curve->KeyGet(int(n - 1));
            EXPECT_EQ(k->time, TakeTime(n)) << n;
            EXPECT_NEAR(k->value, c.value(n), 1e-4) << n;
            EXPECT_EQ(k->interpolation, kFBInterpolationConstant);
        }
    }
}

TEST_F(Takes, ATrackingDelayLeavesTheTakesKeysAtTheirTimeCodes) {
    FBConstraint* d = LiveDevice(storage.Path());
    Set(d, "Record Relative Time", "false");
    Set(d, "Tracking Delay", "3");
    RecordTake(1, 10);
    Step();
    EXPECT_EQ(PacketNumbers(storage.File("10_00_00_00.cgi")), Range(1, 10));
    FBFCurve* curve = Curve(Camera(), "Packet Number");
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->KeyGetCount(), 10);
    for (uint32_t n = 1; n <= 10; ++n) {
        EXPECT_EQ(curve->KeyGet(int(n - 1))->time, TakeTime(n)) << n;
        EXPECT_EQ(curve->KeyGet(int(n - 1))->value, double(n)) << n;
    }
}

#if !defined(_WIN32)
TEST_F(Takes, ASerialLineLostMidTakeSavesWhatWasRecorded) {
    struct Case {
        const char* what;
        const char* answer;  // to the cable question; null: the user switches "Active" off
        bool saved;
    };
    const Case cases[] = {
        {"reconnect refused", "Yes", true},
        {"no retry", "No", true},
        {"the user switches off", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        PtyPort com3("com3");
        ASSERT_TRUE(com3.Ok());
        FBComponent* d = NewDevice();
        Set(d, "Auto Connect", "false");
        Set(d, "Storage Path", folder.Path());
        host::RunIdle();
        Set(d, "Active", "true");
        host::RunIdle();
        ASSERT_EQ(Get(d, "Live"), "true");
        auto feed = [&](uint32_t first, uint32_t last) {
            for (uint32_t n = first; n <= last; ++n) {
                ASSERT_TRUE(com3.Write(TakePacket(n)));
                ASSERT_TRUE(com3.WaitQueued(64));
                Step();
            }
        };
        feed(0, 0);
        FBPlayerControl::TheOne().Record(true);
        FBPlayerControl::TheOne().Play();
        feed(1, 75);
        HudClear();
        if (c.answer) {
            com3.HangUp();
            host::QueueMessageBoxAnswer(c.answer);
            for (int i = 0; i < 5; ++i) Step();
            EXPECT_EQ(host::PendingMessageBoxAnswers(), 0u);
        } else {
            Set(d, "Active", "false");
        }
        EXPECT_EQ(Get(d, "Active"), "false");
        FBPlayerControl::TheOne().Stop();
        host::RunIdle();
        const std::vector<std::string> hud = HudTake();
        const std::string cgi = folder.File("10_00_00_00.cgi");
        EXPECT_EQ(std::filesystem::exists(cgi), c.saved);
        EXPECT_EQ(Has(hud, "Doroza CGI Saved - " + cgi), c.saved);
        EXPECT_EQ(Has(hud, "Link lost during a take: the packets recorded so far are saved as the take"), c.saved);
        // "Yes" retries: the line does not open again.
        EXPECT_EQ(HasPrefix(hud, "FAILED to connect on port "), c.answer && std::string(c.answer) == "Yes");
        if (c.saved) {
            EXPECT_EQ(PacketNumbers(cgi), Range(1, 75));
            ASSERT_NE(Curve(Camera(), "Packet Number"), nullptr);
            EXPECT_EQ(Curve(Camera(), "Packet Number")->KeyGetCount(), 75);
        }
        host::DeleteAllComponents();
    }
}
#endif

TEST_F(Takes, RightHandedCoordSysTurnsTheRebuiltPositionsAsTheLiveOnes) {
    FBConstraint* d = LiveDevice(storage.Path());
    Set(d, "Right Handed Coord Sys", "true");
    RecordTake(1, 4);
    Step();
    // Packet n lies at (-200, 300, -n) live without the turn: (x, z, -y) with it.
    for (uint32_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const double want[3] = {-200, double(float(n) / 100.0f * -100.0f), -300};
        for (int axis = 0; axis < 3; ++axis) {
            FBFCurve* curve = Curve(Camera(), "Lcl Translation", axis);
            ASSERT_NE(curve, nullptr);
            ASSERT_EQ(curve->KeyGetCount(), 4);
            EXPECT_NEAR(curve->KeyGet(int(n - 1))->value, want[axis], 1e-4) << axis;
        }
    }
}

TEST_F(Takes, MultRotationScalesTheRebuiltRotationsAsTheLiveOnes) {
    FBConstraint* d = LiveDevice(storage.Path());
    Set(d, "Mult Rotation", "2 1 -0.5");
    RecordTake(1, 3);
    Step();
    // Live (20, -10, -30) as the packets give them, times the factors.
    const double want[3] = {40, -10, 15};
    for (int axis = 0; axis < 3; ++axis) {
        FBFCurve* curve = Curve(Camera(), "Lcl Rotation", axis);
        ASSERT_NE(curve, nullptr);
        ASSERT_EQ(curve->KeyGetCount(), 3);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(curve->KeyGet(k)->value, want[axis]) << axis;
    }
}

TEST_F(Takes, PlayingWithoutRecordModeRecordsNothing) {
    LiveDevice(storage.Path());
    FBPlayerControl::TheOne().Play();
    Feed(1, 5);
    int jobs = FBSystem::TheOne().OnUIIdle.GetCount();
    FBPlayerControl::TheOne().Stop();
    Step(false);
    EXPECT_EQ(FBSystem::TheOne().OnUIIdle.GetCount(), jobs);
    host::RunIdle();
    EXPECT_TRUE(std::filesystem::is_empty(storage.Path()));
    EXPECT_TRUE(g_save.paths.empty());
}

TEST_F(Takes, TheSaveWaitsUntilRecordModeIsOff) {
    LiveDevice(storage.Path());
    RecordTake(1, 5);
    // Record mode back on before the device sees the stop: the take ends, its save waits.
    FBPlayerControl::TheOne().Record(true);
    Step();
    Step();
    EXPECT_TRUE(std::filesystem::is_empty(storage.Path()));
    FBPlayerControl::TheOne().Record(false);
    Step();
    EXPECT_EQ(PacketNumbers(storage.File("10_00_00_00.cgi")), Range(1, 5));
}

TEST_F(Takes, RecordModeOffDuringPlaybackEndsTheTake) {
    LiveDevice(storage.Path());
    Feed(0, 0);
    FBPlayerControl::TheOne().Record(true);
    FBPlayerControl::TheOne().Play();
    Feed(1, 4);
    FBPlayerControl::TheOne().Record(false);
    Feed(5, 8);  // still playing: not part of the take
    EXPECT_TRUE(FBPlayerControl::TheOne().IsPlaying.GetData());
    EXPECT_EQ(PacketNumbers(storage.File("10_00_00_00.cgi")), Range(1, 4));
    EXPECT_EQ(Curve(Camera(), "Packet Number")->KeyGetCount(), 4);
}

TEST_F(Takes, RelativeTimePutsTheTakeWherePlayingStarted) {
    FBConstraint* d = LiveDevice(storage.Path());
    Set(d, "Record Relative Time", "true");
    FBPlayerControl::TheOne().Goto(FBTime(0, 0, 5, 0));
    RecordTake(1, 3);
    Step();
    // Playing started at 5 s plus the first frame; the take's time runs from
    // the last sample before it, one frame before packet 1.
    FBFCurve* curve = Curve(Camera(), "Packet Number");
    ASSERT_EQ(curve->KeyGetCount(), 3);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(curve->KeyGet(k)->time, FBTime(0, 0, 5, 2 + k, 0, kFBTimeMode25Frames)) << k;
}

TEST_F(Takes, NothingIsMadeWhenTheDeviceIsOffAtSaveTime) {
    FBConstraint* d = LiveDevice(storage.Path());
    RecordTake(1, 3);
    Step(false);
    Set(d, "Active", "false");
    HudClear();
    host::RunIdle();
    EXPECT_TRUE(std::filesystem::is_empty(storage.Path()));
    EXPECT_TRUE(HudTake().empty());
    // The transport's live keys stay: no rebuild.
    FBFCurve* curve = Curve(Camera(), "Packet Number");
    ASSERT_NE(curve, nullptr);
    ASSERT_GT(curve->KeyGetCount(), 0);
    EXPECT_NE(curve->KeyGet(0)->interpolation, kFBInterpolationConstant);
}

TEST_F(Takes, FailedSavesAreReportedAsFailures) {
    struct Case {
        const char* name;
        std::string folder;  // relative to the private folder; "-" for an empty Storage Path
        bool fullDisk;       // no file can grow while the take saves
        bool sceneSaverWorks;
        bool fbxSaved;
        bool cgiSaved;
    };
    const Case cases[] = {
        {"missing folder", "missing", false, true, false, false},
        {"empty Storage Path", "-", false, true, false, false},
        {"full disk", "", true, true, true, false},
        {"scene saver fails", "", false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.fullDisk && !FullDisk::kAvailable) continue;  // no file size limit to make one
        TempFolder folder;
        std::string storagePath = c.folder == "-" ? "" : c.folder.empty() ? folder.Path() : folder.File(c.folder);
        g_save = SceneSave();
        g_save.works = c.sceneSaverWorks;
        FBConstraint* d = LiveDevice(storagePath);
        if (storagePath.empty()) Set(d, "Storage Path", "");
        RecordTake(1, 3);
        HudClear();
        {
            std::unique_ptr<FullDisk> full(c.fullDisk ? new FullDisk : nullptr);
            Step();
        }
        std::vector<std::string> trace = host::TakeNewTraceLines();
        std::vector<std::string> hud;
        for (const std::string& l : trace)
            if (l.rfind("[HUD] ", 0) == 0) hud.push_back(l.substr(6, l.find_last_not_of('\n') - 5));
        std::string base = storagePath.empty() ? std::string() : storagePath + kPathSeparator;
        for (const auto& [what, ext, saved] :
             {std::tuple<std::string, std::string, bool>{"FBX Camera", ".fbx", c.fbxSaved},
              {"Doroza CGI", ".cgi", c.cgiSaved}}) {
            std::string path = base + "10_00_00_00" + ext;
            EXPECT_EQ(Has(hud, what + " Saved - " + path), saved) << what;
            EXPECT_EQ(HasPrefix(hud, what + " Save FAILED - " + path + " ("), !saved) << what;
            if (!saved) {
                EXPECT_TRUE(HasPrefix(trace, "Verimast: " + what + " Save FAILED - " + path)) << what;
            }
        }
        // The system's own word for a take that did not fit (a file may not grow: "File too large").
        if (c.fullDisk) {
            EXPECT_TRUE(Has(hud, "Doroza CGI Save FAILED - " + base +
                                     "10_00_00_00.cgi (cannot write: " + std::strerror(EFBIG) + ")"));
        }
        fb::host::DeleteAllComponents();
    }
}

TEST_F(Takes, PacketLogAndTakeBothKeepEveryPacket) {
    FBConstraint* d = LiveDevice(storage.Path(), true);
    RecordTake(1, 10);
    // The save waits while record mode is back on; the log goes on meanwhile.
    FBPlayerControl::TheOne().Record(true);
    Step();
    Feed(11, 13);
    FBPlayerControl::TheOne().Record(false);
    Feed(14, 15);
    std::string log = Get(d, "Log Packets Filename");
    Set(d, "Active", "false");
    EXPECT_EQ(PacketNumbers(storage.File("10_00_00_00.cgi")), Range(1, 10));
    EXPECT_EQ(PacketNumbers(log), Range(0, 15));
}

}  // namespace

namespace {

// A take as the crane sends it: the camera's rate, the time code's own rate,
// both read as the host shows them. Keys lie at the time codes as sent (the
// host's display of a key made from time code T shows T), packets sharing a
// time-code frame spread over it in order, the files carry the time code as
// sent, and the take imported from its CGI keys at exactly the same times.
TEST_F(Takes, KeysLieAtTheTimeCodeAtItsOwnRate) {
    struct Case {
        double cameraRate;
        FBTimeMode scene;
        uint32_t timeCodeFps;
        FBTimeMode timeCodeMode;
    } cases[] = {
        {25, kFBTimeMode25Frames, 25, kFBTimeMode25Frames},
        {24, kFBTimeMode24Frames, 24, kFBTimeMode24Frames},
        {23.976, kFBTimeMode23976Frames, 24, kFBTimeMode23976Frames},
        {29.97, kFBTimeMode2997Frames, 30, kFBTimeMode2997Frames},
        {30, kFBTimeMode30Frames, 30, kFBTimeMode30Frames},
        {50, kFBTimeMode50Frames, 25, kFBTimeMode25Frames},
        {60, kFBTimeMode60Frames, 30, kFBTimeMode30Frames},
        {25, kFBTimeMode25Frames, 30, kFBTimeMode30Frames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cameraRate) + " fps camera, " + std::to_string(c.timeCodeFps) + " fps time code");
        TempFolder folder;
        FBPlayerControl::TheOne().SetTransportFps(c.scene);
        FBConstraint* d = LiveDevice(folder.Path());
        Set(d, "Record Relative Time", "false");
        Set(d, "Camera Frame Rate", std::to_string(c.cameraRate));
        // Two seconds of packets from 10:20:30:12, each at the time-code frame it falls in.
        const uint32_t camera = uint32_t(std::lround(c.cameraRate));
        const uint64_t start = 37230ull * c.timeCodeFps + 12;
        std::vector<uint32_t> words;
        std::vector<uint64_t> frames;
        for (uint32_t p = 0; p < 2 * camera; ++p) {
            frames.push_back(start + uint64_t(p) * c.timeCodeFps / camera);
            words.push_back(FrameIndexWord(frames.back(), c.timeCodeFps));
        }
        FeedWords({FrameIndexWord(start - 1, c.timeCodeFps)}, 1);  // the sample before the take names it
        FBPlayerControl::TheOne().Record(true);
        FBPlayerControl::TheOne().Play();
        FeedWords(words, 2);
        FBPlayerControl::TheOne().Stop();
        Step();

        std::vector<FBTime> expected;
        const int64_t frame = FBTime::TicksPerFrame(c.timeCodeMode);
        for (size_t p = 0; p < frames.size();) {
            size_t run = 1;
            while (p + run < frames.size() && frames[p + run] == frames[p]) ++run;
            const uint32_t s = uint32_t(frames[p] / c.timeCodeFps);
            const FBTime base(int(s / 3600), int(s / 60 % 60), int(s % 60), int(frames[p] % c.timeCodeFps), 0,
                              c.timeCodeMode);
            for (size_t j = 0; j < run; ++j) expected.push_back(FBTime(base.Get() + int64_t(j) * frame / int64_t(run)));
            p += run;
        }
        const std::vector<FBTime> keys = KeyTimes(Curve(Camera(), "Packet Number"));
        EXPECT_EQ(keys, expected);
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.front().GetTimeString(c.timeCodeMode).str(), "10:20:30:12");
        EXPECT_TRUE(std::filesystem::exists(folder.File("10_20_30_11.fbx")));
        EXPECT_TRUE(std::filesystem::exists(folder.File("10_20_30_11.cgi")));

        FBCamera* imported = Import(folder.File("10_20_30_11.cgi"));
        ASSERT_NE(imported, nullptr);
        EXPECT_EQ(KeyTimes(Curve(imported, "Lcl Translation", 0)), keys);
        fb::host::DeleteAllComponents();
    }
}

TEST_F(Takes, ATakeThroughMidnightKeepsGoingForward) {
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative time" : "the crane's time");
        TempFolder folder;
        FBConstraint* d = LiveDevice(folder.Path());
        Set(d, "Record Relative Time", relative ? "true" : "false");
        const uint64_t start = 86399ull * 25 + 20;  // 23:59:59:20
        std::vector<uint32_t> words;
        for (uint64_t f = start; f < start + 15; ++f) words.push_back(FrameIndexWord(f % (86400ull * 25), 25));
        FeedWords({FrameIndexWord(start - 1, 25)}, 1);
        FBPlayerControl::TheOne().Record(true);
        FBPlayerControl::TheOne().Play();
        FeedWords(words, 2);
        FBPlayerControl::TheOne().Stop();
        Step();
        const std::vector<FBTime> keys = KeyTimes(Curve(Camera(), "Packet Number"));
        ASSERT_EQ(keys.size(), 15u);
        for (size_t k = 1; k < keys.size(); ++k)
            EXPECT_EQ((keys[k] - keys[k - 1]).Get(), FBTime::TicksPerFrame(kFBTimeMode25Frames)) << k;
        if (!relative) {
            EXPECT_EQ(keys.front(), FBTime(23, 59, 59, 20, 0, kFBTimeMode25Frames));
            EXPECT_EQ(keys.back(), FBTime(24, 0, 0, 9, 0, kFBTimeMode25Frames));
            FBCamera* imported = Import(folder.File("23_59_59_19.cgi"));
            ASSERT_NE(imported, nullptr);
            EXPECT_EQ(KeyTimes(Curve(imported, "Lcl Translation", 0)), keys);
            EXPECT_LT(FBPlayerControl::TheOne().LoopStart.GetData(), FBPlayerControl::TheOne().LoopStop.GetData());
        }
        fb::host::DeleteAllComponents();
    }
}

// Two takes of one time code, by one device or by two into one folder: every
// take keeps its files, and the HUD names the files actually written.
TEST_F(Takes, ATakeNeverReplacesAnEarlierOne) {
    LiveDevice(storage.Path());
    RecordTake(1, 5);
    Step();
    HudClear();
    RecordTake(1, 3);
    Step();
    const std::string fbx = storage.File("10_00_00_00-2.fbx"), cgi = storage.File("10_00_00_00-2.cgi");
    EXPECT_EQ(HudTake(), (std::vector<std::string>{"FBX Camera Saved - " + fbx, "Doroza CGI Saved - " + cgi}));
    EXPECT_EQ(PacketNumbers(storage.File("10_00_00_00.cgi")), Range(1, 5));
    EXPECT_EQ(PacketNumbers(cgi), Range(1, 3));

    // A second device saving the same take into the same folder.
    std::unique_ptr<UdpSender> first = std::move(m_sender);
    LiveDevice(storage.Path());
    std::unique_ptr<UdpSender> second = std::move(m_sender);
    FBPlayerControl::TheOne().Record(true);
    FBPlayerControl::TheOne().Play();
    for (uint32_t n = 1; n <= 4; ++n) {
        ASSERT_TRUE(first->Send(TakePacket(n)));
        ASSERT_TRUE(second->Send(TakePacket(n)));
        Settle();
        Step();
    }
    FBPlayerControl::TheOne().Stop();
    Step();
    EXPECT_EQ(PacketNumbers(storage.File("10_00_00_00.cgi")), Range(1, 5));
    EXPECT_EQ(PacketNumbers(cgi), Range(1, 3));
    int takes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(storage.Path()))
        takes += entry.path().extension() == ".cgi";
    EXPECT_EQ(takes, 4);
}

// Without a sample of the current stream when playing starts, the take is
// named after its own first packet, not a stale or empty sample.
TEST_F(Takes, ATakeWithoutACurrentSampleIsNamedByItsFirstPacket) {
    FBConstraint* d = LiveDevice(storage.Path());
    Set(d, "Record Relative Time", "false");
    FBPlayerControl::TheOne().Record(true);
    FBPlayerControl::TheOne().Play();
    FeedWords({VerimastWire::TimeCodeWord(10, 0, 7, 0), VerimastWire::TimeCodeWord(10, 0, 7, 1)}, 1);
    FBPlayerControl::TheOne().Stop();
    Step();
    EXPECT_TRUE(std::filesystem::exists(storage.File("10_00_07_00.cgi")));

    // The last sample is two seconds old: the stream stopped in between.
    FBTime pause;
    pause.SetSecondDouble(2.0);
    host::AdvanceTime(pause);
    FBPlayerControl::TheOne().Record(true);
    FBPlayerControl::TheOne().Play();
    FeedWords({VerimastWire::TimeCodeWord(10, 0, 9, 0)}, 3);
    FBPlayerControl::TheOne().Stop();
    Step();
    EXPECT_TRUE(std::filesystem::exists(storage.File("10_00_09_00.cgi")));

    // No packet at all: nothing saved, and said.
    HudClear();
    FBPlayerControl::TheOne().Record(true);
    FBPlayerControl::TheOne().Play();
    Step();
    Step();
    FBPlayerControl::TheOne().Stop();
    Step();
    const std::vector<std::string> hud = HudTake();
    ASSERT_EQ(hud.size(), 2u);
    EXPECT_EQ(hud[0].rfind("FBX Camera Save FAILED - ", 0), 0u) << hud[0];
    EXPECT_NE(hud[0].find("(no packets were recorded)"), std::string::npos) << hud[0];
    EXPECT_NE(hud[1].find("(no packets were recorded)"), std::string::npos) << hud[1];
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(storage.Path())) files += !entry.is_directory();
    EXPECT_EQ(files, 4);
}

}  // namespace
