// The CGI importer as the user runs it: the plug-in's menu item, given a file.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "verimast/cgi_take.h"
#include "wire_encoder.h"

using namespace ORSDK2015;

namespace {

std::string Record(uint32_t frameWord, float x) {
    VerimastWire::WireFields f;
    f.frameWord = frameWord;
    f.x = x, f.y = 2.5f, f.z = 3.5f;
    f.pan = 10, f.tilt = 20, f.roll = 30;
    f.zoom = -35, f.focus = -0.5f, f.iris = 2.8f, f.track = 1.25f;
    std::string b(64, '\0');
    VerimastWire::EncodeWirePacket(f, reinterpret_cast<uint8_t*>(&b[0]));
    return b;
}

const char* const kLine = "R100.00,1.5,2.5,3.5,10,20,30,-35,-0.5,2.8,0,1.25";

class Importer : public HostTest {
protected:
    // Runs the menu item on a file of the private folder; returns the new camera.
    FBCamera* Import(const std::string& name) {
        FBMenuItem* item = host::FindMenuItem("Verimast Importer");
        EXPECT_NE(item, nullptr);
        if (!item) return nullptr;
        int before = FBSystem::TheOne().Scene->Cameras.GetCount();
        EXPECT_TRUE(item->Execute(folder.File(name).c_str()));
        auto& cameras = FBSystem::TheOne().Scene->Cameras;
        EXPECT_EQ(cameras.GetCount(), before + 1);
        FBCamera* camera = cameras.GetCount() > before ? cameras[cameras.GetCount() - 1] : nullptr;
        // A second import beside the first gets the host's next free name.
        if (camera) {
            EXPECT_EQ(std::string(camera->LongName.GetData().c_str()).rfind("Verimast:Imported Camera", 0), 0u);
        }
        return camera;
    }
    static int Keys(FBCamera* camera, const char* property) {
        FBProperty* p = camera->PropertyList.Find(property);
        return p && p->GetAnimationNode() ? p->GetAnimationNode()->KeyCount() : 0;
    }
    static bool TraceHas(const std::vector<std::string>& trace, const std::string& text) {
        for (const std::string& l : trace)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    TempFolder folder;
};

TEST_F(Importer, MenuItemIsTheFileImportCommand) {
    FBMenuItem* item = host::FindMenuItem("Verimast Importer");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->ClassName(), "VerimastCameraImport");
    EXPECT_TRUE(item->Is(FBMenuItem::TypeInfo));
    EXPECT_TRUE(item->Is(FBVisualComponent::TypeInfo));
    EXPECT_EQ(item->Type.GetData(), kFBMenuItemFileImport);
    EXPECT_STREQ(item->Extension.GetData().c_str(), "*.cgi");
    EXPECT_STREQ(item->Description.GetData().c_str(), "Verimast Camera Importer (*.CGI)");
    // Type ids in the library's order: the importer, the manipulator, the device.
    FBComponent* device = NewDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(item->GetTypeId() + 2, device->GetTypeId());
}

TEST_F(Importer, TakeFilesOfBothForms) {
    const std::string line = kLine;
    struct Case {
        const char* name;
        std::string content;
        int keys;           // per channel
        const char* trace;  // expected on the trace, or null for nothing
        bool rangeSet;
    };
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += Record(uint32_t(i), -1.0f);
    const Case cases[] = {
        {"text lines", line + "\n" + line + "\n", 1, nullptr, true},
        {"carriage returns", line + "\r\n" + line + "\r\n", 1, nullptr, true},
        {"last line without a line feed", "R99.00,1,2,3,4,5,6,7,8,9,0,1\n" + line, 2, nullptr, true},
        {"twelve values", "R99.00,1,2,3,4,5,6,7,8,9,1\n", 0, "loadCGI ERROR: Parse error for line 1", false},
        {"twelve values after a good line", line + "\nR101.00,1,2,3,4,5,6,7,8,9,1\n" + line + "\n", 1,
         "loadCGI ERROR: Parse error for line 2", false},
        {"binary with stray bytes", hundred + std::string(10, '\x7f'), 100, nullptr, true},
        {"empty", "", 0, "not a CGI take", false},
        {"missing", "", 0, "loadCGI ERROR: Cannot open file to read CGI data.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string name = std::string(c.name) + ".cgi";
        if (std::string(c.name) != "missing") folder.Write(name, c.content);
        FBPlayerControl::TheOne().LoopStart = FBTime(0, 0, 50, 0);
        FBPlayerControl::TheOne().LoopStop = FBTime(0, 0, 60, 0);
        host::TakeNewTraceLines();
        FBCamera* camera = Import(name);
        ASSERT_NE(camera, nullptr);
        std::vector<std::string> trace = host::TakeNewTraceLines();
        if (c.trace)
            EXPECT_TRUE(TraceHas(trace, std::string("[ERROR: Verimast Importer] - ") + c.trace));
        else
            EXPECT_FALSE(TraceHas(trace, "[ERROR: Verimast Importer]"));
        for (const char* channel : {"Lcl Translation", "Lcl Rotation", "zoom", "focus", "iris", "trackPos"})
            EXPECT_EQ(Keys(camera, channel), c.keys) << channel;
        EXPECT_EQ(FBPlayerControl::TheOne().LoopStart.GetData() != FBTime(0, 0, 50, 0), c.rangeSet);
    }
}

TEST_F(Importer, TextLineKeysItsValues) {
    folder.Write("line.cgi", std::string(kLine) + "\n");
    FBCamera* camera = Import("line.cgi");
    ASSERT_NE(camera, nullptr);
    FBTime frame100;
    frame100.SetFrame(100);
    double v[3];
    ASSERT_TRUE(camera->Translation.GetAnimationNode()->ReadData(v, frame100));
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{-250, 350, -150}));
    ASSERT_TRUE(camera->Rotation.GetAnimationNode()->ReadData(v, frame100));
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{20, -10, -30}));
    struct Expected {
        const char* property;
        double value;
    };
    for (const Expected& e : {Expected{"zoom", -35}, {"focus", -0.5}, {"iris", 2.8}, {"trackPos", 1.25}}) {
        FBProperty* p = camera->PropertyList.Find(e.property);
        ASSERT_NE(p, nullptr) << e.property;
        EXPECT_STREQ(p->GetPropertyTypeName(), "Number");
        const FBFCurveKey* k = p->GetAnimationNode()->FCurve->KeyGet(0);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->time, frame100);
        EXPECT_DOUBLE_EQ(k->value, double(float(e.value))) << e.property;
    }
    EXPECT_EQ(FBPlayerControl::TheOne().LoopStart.GetData(), frame100);
    EXPECT_EQ(FBPlayerControl::TheOne().LoopStop.GetData(), frame100);
    EXPECT_EQ(camera->RotationOrder.GetData(), kFBEulerZXY);
    EXPECT_EQ(camera->PreRotation.AsText(), "0 -90 0");
}

TEST_F(Importer, BinaryTimeCodeRecordsAndASecondImport) {
    folder.Write("tc.cgi", Record(VerimastWire::TimeCodeWord(10, 20, 30, 12), -1.0f) +
                               Record(VerimastWire::TimeCodeWord(10, 20, 30, 13), -2.0f));
    FBCamera* first = Import("tc.cgi");
    ASSERT_NE(first, nullptr);
    FBAnimationNode* x = first->Translation.GetAnimationNode()->Nodes[2];
    ASSERT_EQ(x->FCurve->KeyGetCount(), 2);
    EXPECT_EQ(x->FCurve->KeyGet(0)->time, FBTime(10, 20, 30, 12));
    EXPECT_EQ(x->FCurve->KeyGet(0)->value, 100);
    EXPECT_EQ(x->FCurve->KeyGet(1)->time, FBTime(10, 20, 30, 13));
    EXPECT_EQ(FBPlayerControl::TheOne().LoopStart.GetData(), FBTime(10, 20, 30, 12));
    EXPECT_EQ(FBPlayerControl::TheOne().LoopStop.GetData(), FBTime(10, 20, 30, 13));
    EXPECT_STREQ(first->LongName.GetData().c_str(), "Verimast:Imported Camera");
    FBCamera* second = Import("tc.cgi");
    ASSERT_NE(second, first);
    EXPECT_STREQ(second->LongName.GetData().c_str(), "Verimast:Imported Camera 1");
    EXPECT_EQ(second->Translation.GetAnimationNode()->KeyCount(), 2);
}

}  // namespace

namespace {

std::string Records(uint32_t count, uint32_t fps) {
    std::string take;
    for (uint32_t k = 0; k < count; ++k) take += Record(VerimastWire::TimeCodeWord(10, 0, k / fps, k % fps), float(k));
    return take;
}

// What the link's take reader holds to be a take is what gets keys: every
// other file says why on the trace, and records that are not crane packets
// are counted, not keyed.
TEST_F(Importer, OnlyCranePacketsAreKeyed) {
    std::string damaged = Records(12, 25);
    damaged[3 * 64 + 20] ^= 0x40;  // two records whose checksum no longer holds
    damaged[7 * 64 + 44] ^= 0x01;
    std::string random(640, '\0');
    uint32_t seed = 12345;
    for (char& c : random) c = char((seed = seed * 1103515245u + 12345u) >> 24);
    const std::string good = "R100.00,1,2,3,4,5,6,7,8,9,0,1\n";
    struct Case {
        const char* name;
        std::string content;
        int keys;
        const char* trace;  // on the trace, as an error when it starts with "[ERROR"
    };
    const Case cases[] = {
        {"a readme",
         "# Verimast Tracker \xe2\x80\x94 notes\n\nSome text, \xc3\xa9t\xc3\xa9 and more text that goes on "
         "for a while so that it fills more than one record of sixty-four bytes.\n",
         0, "[ERROR: Verimast Importer] - not a CGI take"},
        {"random bytes", random, 0, "[ERROR: Verimast Importer] - not a CGI take"},
        {"damaged records", damaged, 10, "2 of 12 records skipped: the checksum does not hold"},
        {"a zero tail", Records(5, 25) + std::string(3 * 64, '\0'), 5, "3 all-zero records at the end not keyed"},
        {"a line of nan", good + "R101.00,nan,2,3,4,5,6,7,8,9,0,1\n" + good, 1,
         "1 line skipped for values that are not finite numbers (the first is line 2)"},
        {"a value beyond a float", good + "R101.00,1,2,3,4,5,6,7,8,1e39,0,1\n", 1, "(the first is line 2)"},
        // Finite in metres, beyond a float in centimetres: no axis keyed, none half.
        {"x of 3.4e38 m", good + "R101.00,3.4e38,2,3,4,5,6,7,8,9,0,1\n", 1,
         "1 line skipped for values that are not finite numbers (the first is line 2)"},
        {"z of -3.4e38 m", "R99.00,1,2,-3.4e38,4,5,6,7,8,9,0,1\n" + good, 1,
         "1 line skipped for values that are not finite numbers (the first is line 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write(std::string(c.name) + ".cgi", c.content);
        host::TakeNewTraceLines();
        FBCamera* camera = Import(std::string(c.name) + ".cgi");
        ASSERT_NE(camera, nullptr);
        const std::vector<std::string> trace = host::TakeNewTraceLines();
        EXPECT_TRUE(TraceHas(trace, c.trace));
        EXPECT_EQ(TraceHas(trace, "[ERROR: Verimast Importer]"), c.keys == 0);
        for (const char* channel : {"Lcl Translation", "Lcl Rotation", "zoom", "trackPos"})
            EXPECT_EQ(Keys(camera, channel), c.keys) << channel;
    }
}

#if !defined(_WIN32)  // a named pipe and /dev/zero: POSIX
// A device or a pipe need not end: only a regular file is read.
TEST_F(Importer, OnlyRegularFilesAreRead) {
    ASSERT_EQ(mkfifo(folder.File("pipe.cgi").c_str(), 0600), 0);
    for (const std::string& path : {folder.File("pipe.cgi"), std::string("/dev/zero"), folder.Path()}) {
        SCOPED_TRACE(path);
        host::TakeNewTraceLines();
        FBMenuItem* item = host::FindMenuItem("Verimast Importer");
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->Execute(path.c_str()));
        EXPECT_TRUE(TraceHas(host::TakeNewTraceLines(), path + " is not a regular file"));
    }
}
#endif

// A take keys at its own time-code rate whatever the scene's; one too short
// to tell its rate is read at the scene's, and the trace says so.
TEST_F(Importer, TimeCodesAreReadAtTheTakesOwnRate) {
    FBPlayerControl::TheOne().SetTransportFps(kFBTimeMode30Frames);
    folder.Write("second.cgi", Records(50, 25));
    FBCamera* camera = Import("second.cgi");
    ASSERT_NE(camera, nullptr);
    const FBFCurve* x = camera->Translation.GetAnimationNode()->Nodes[0]->FCurve;
    ASSERT_EQ(x->KeyGetCount(), 50);
    for (int k = 0; k < 50; ++k)
        EXPECT_EQ(x->KeyGet(k)->time, FBTime(10, 0, k / 25, k % 25, 0, kFBTimeMode25Frames)) << k;

    folder.Write("short.cgi", Records(12, 25));
    host::TakeNewTraceLines();
    camera = Import("short.cgi");
    ASSERT_NE(camera, nullptr);
    EXPECT_TRUE(TraceHas(host::TakeNewTraceLines(),
                         "too short to tell its time code's rate; it is read at the scene's 30 fps"));
    x = camera->Translation.GetAnimationNode()->Nodes[0]->FCurve;
    ASSERT_EQ(x->KeyGetCount(), 12);
    EXPECT_EQ(x->KeyGet(11)->time, FBTime(10, 0, 0, 11, 0, kFBTimeMode30Frames));
}

}  // namespace
