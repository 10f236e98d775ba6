// Pivot calibration on the live device and the offsets file actions.
#include <cmath>
#include <sstream>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "crane_fixture.h"
#include "temp_folder.h"

using namespace ORSDK2015;

namespace {

class Calibration : public CraneHost {
protected:
    void SetUp() override {
        CraneHost::SetUp();
        port = FreeUdpPort();
        device = Device(port);
        Set(device, "Active", "true");
        host::RunIdle();
        tx.reset(new UdpSender(port));
    }
    // One evaluation with the camera at `p`, turned by nothing.
    void Frame(rig::Vec3 p) {
        position = p;
        ASSERT_TRUE(tx->Send(PacketAt(number++, p, 0, 0)));
        Settle();
        Run(1);
    }
    // Directions of a head turning about a pivot 30 cm away, frame by frame.
    static rig::Vec3 Direction(double phase, int i) {
        double a = phase + i * 0.21, b = 0.6 * std::sin(i * 0.37);
        return {std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b)};
    }
    // Turns on from where the camera is, about the pivot that puts it there at `phase`; returns that pivot.
    // The device reads the camera as the previous evaluation left it, so the turn starts where it stands.
    rig::Vec3 Turn(int frames, double phase) {
        rig::Vec3 centre = position - Direction(phase, 0) * 30.0;
        for (int i = 1; i <= frames; ++i) Frame(centre + Direction(phase, i) * 30.0);
        return centre;
    }
    rig::Vec3 Vector(const char* name) {
        std::istringstream in(Get(device, name));
        rig::Vec3 v;
        in >> v.x >> v.y >> v.z;
        return v;
    }
    static void ExpectNear(rig::Vec3 a, rig::Vec3 b, double tolerance) {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }
    // The offset a sphere centre gives: camera-local, with X and Z mirrored.
    static rig::Vec3 OffsetOf(rig::Vec3 centre) {
        FBMatrix world, inverse;
        static_cast<FBModel*>(FBSystem::TheOne().Scene->FindComponent("Verimast:Camera"))->GetMatrix(world);
        FBMatrixInverse(inverse, world);
        FBVector4d l;
        FBVectorMatrixMult(l, inverse, FBVector4d(centre.x, centre.y, centre.z, 1));
        return {-l[0], l[1], -l[2]};
    }

    int port = 0;
    FBConstraint* device = nullptr;
    std::unique_ptr<UdpSender> tx;
    uint32_t number = 1;
    rig::Vec3 position{40, 180, -300};
};

}  // namespace

TEST_F(Calibration, PanThenTiltThenStopPanGivesBothTheFitSinceTiltStarted) {
    Frame(position);
    Trigger(device, "Calibrate Pan Offset");
    Turn(20, 0);
    Trigger(device, "Calibrate Tilt Offset");  // empties the list: only the tilt's positions remain
    const rig::Vec3 tiltCentre = Turn(30, 1);
    Trigger(device, "Calibrate Pan Offset");
    const rig::Vec3 expect = OffsetOf(tiltCentre);
    ExpectNear(Vector("Pan Pivot Offset"), expect, 1e-3);
    ExpectNear(Vector("Tilt Pivot Offset"), expect, 1e-3);

    // Tilt goes on collecting, afresh from the stop of pan.
    const rig::Vec3 panCentre = Turn(30, 2);
    Trigger(device, "Calibrate Tilt Offset");
    ExpectNear(Vector("Tilt Pivot Offset"), OffsetOf(panCentre), 1e-3);
    ExpectNear(Vector("Pan Pivot Offset"), expect, 1e-3);
}

TEST_F(Calibration, AFitThatFailsChangesNoOffset) {
    struct Case {
        const char* what;
        int frames;
        bool moving;
        bool message;
    };
    const Case cases[] = {
        {"four positions", 4, true, false},
        {"a head that never turned", 12, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Get(device, "Pan Pivot Offset");
        Trigger(device, "Calibrate Pan Offset");
        if (c.moving)
            Turn(c.frames, 0);
        else
            for (int i = 0; i < c.frames; ++i) Frame(position);
        HudClear();
        Trigger(device, "Calibrate Pan Offset");
        EXPECT_EQ(Get(device, "Pan Pivot Offset"), before);
        EXPECT_EQ(HudTake().size(), c.message ? 1u : 0u);
    }
}

TEST_F(Calibration, SaveAndLoadTheOffsetsFile) {
    TempFolder folder;
    Set(device, "Camera Pivot Offset", "1.25 -2 3");
    Set(device, "Roll Pivot Offset", "4 5 6.5");
    host::QueueFilePopupAnswer(folder.File("rig.xml"));
    Trigger(device, "Crane Calibration Save");
    EXPECT_TRUE(Boxes().empty());
    Trigger(device, "Crane Calibration Reset");
    EXPECT_EQ(Get(device, "Roll Pivot Offset"), "18 -4.6 -1.3");
    host::QueueFilePopupAnswer(folder.File("rig.xml"));
    Trigger(device, "Crane Calibration Load");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Get(device, "Camera Pivot Offset"), "1.25 -2 3");
    EXPECT_EQ(Get(device, "Roll Pivot Offset"), "4 5 6.5");
    // The rig mirrors what the file set.
    EXPECT_EQ(Get(device, "Tilt Pivot Offset"), "28 -2.96 -10.97");

    struct Case {
        const char* what;
        std::string content;
        const char* box;
    };
    const Case cases[] = {
        {"not XML", "<CraneOffsets", "failed to load a file"},
        {"no roll pivot", "<CraneOffsets><CameraPivot/><TiltPivot/><PanPivot/></CraneOffsets>", "wrong file format"},
        {"nan", "<CraneOffsets><CameraPivot/><RollPivot/><TiltPivot/><PanPivot X=\"1\" Z=\"nan\"/></CraneOffsets>",
         "wrong file format"},
        {"hexadecimal", "<CraneOffsets><CameraPivot/><RollPivot/><TiltPivot/><PanPivot Y=\"-0x10\"/></CraneOffsets>",
         "wrong file format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folder.Write("bad.xml", c.content);
        host::QueueFilePopupAnswer(folder.File("bad.xml"));
        Trigger(device, "Crane Calibration Load");
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
        EXPECT_EQ(Get(device, "Roll Pivot Offset"), "4 5 6.5");
        EXPECT_EQ(Get(device, "Pan Pivot Offset"), "28 -1.98 -13.07");
    }

    host::QueueFilePopupAnswer(folder.File("no such folder/rig.xml"));
    Trigger(device, "Crane Calibration Save");
    EXPECT_EQ(Boxes(), std::vector<std::string>{"failed to save a file"});
    host::QueueFilePopupAnswer("");  // cancelled: nothing happens
    Trigger(device, "Crane Calibration Load");
    EXPECT_TRUE(Boxes().empty());
}

#if !defined(_WIN32)
// Offsets files a user may be handed: values that are not numbers, a value
// missing, an element of countless attributes, a link to an endless device,
// a pipe. Each is refused at once with its message and changes no offset.
TEST_F(Calibration, OffsetsFilesThatAreNotOffsetsChangeNothing) {
    TempFolder folder;
    const std::string before[4] = {Get(device, "Camera Pivot Offset"), Get(device, "Roll Pivot Offset"),
                                   Get(device, "Tilt Pivot Offset"), Get(device, "Pan Pivot Offset")};
    auto offsets = [](const std::string& roll) {
        return "<CraneOffsets><CameraPivot X=\"1\" Y=\"2\" Z=\"3\"/><RollPivot " + roll +
               "/><TiltPivot X=\"4\" Y=\"5\" Z=\"6\"/><PanPivot X=\"7\" Y=\"8\" Z=\"9\"/></CraneOffsets>";
    };
    std::string wide;
    for (int i = 0; i < 80000; ++i) wide += " a" + std::to_string(i) + "=\"1\"";
    ASSERT_EQ(symlink("/dev/zero", folder.File("zero.xml").c_str()), 0);
    ASSERT_EQ(mkfifo(folder.File("pipe.xml").c_str(), 0600), 0);
    struct Case {
        const char* what;
        const char* file;
        std::string content;  // empty: made above
        const char* box;
    };
    const Case cases[] = {
        {"text, nothing and a number with text after it", "values.xml", offsets("X=\"abc\" Y=\"\" Z=\"12abc\""),
         "wrong file format"},
        {"X missing", "no-x.xml", offsets("Y=\"1\" Z=\"2\""), "wrong file format"},
        {"Y missing", "no-y.xml", offsets("X=\"1\" Z=\"2\""), "wrong file format"},
        {"Z missing", "no-z.xml", offsets("X=\"1\" Y=\"2\""), "wrong file format"},
        {"80 000 attributes on one element", "wide.xml", offsets("X=\"1\" Y=\"2\" Z=\"3\"" + wide),
         "failed to load a file"},
        {"a link to /dev/zero", "zero.xml", "", "failed to load a file"},
        {"a pipe", "pipe.xml", "", "failed to load a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.content.empty()) folder.Write(c.file, c.content);
        host::QueueFilePopupAnswer(folder.File(c.file));
        Trigger(device, "Crane Calibration Load");
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
        EXPECT_EQ(Get(device, "Camera Pivot Offset"), before[0]);
        EXPECT_EQ(Get(device, "Roll Pivot Offset"), before[1]);
        EXPECT_EQ(Get(device, "Tilt Pivot Offset"), before[2]);
        EXPECT_EQ(Get(device, "Pan Pivot Offset"), before[3]);
    }
}
#endif
