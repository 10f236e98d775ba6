// The crane's stabilisation debug points, drawn by the HUD manipulator in
// scene coordinates: each pivot in its colour where it projects in the viewer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include "hud_picture.h"
#include "printed_values.h"
#include "rig_math.h"
#include "temp_folder.h"
#include "script_word.h"

using namespace hudtest;

namespace {

std::map<std::string, rig::Vec3> Vectors(const std::string& output) {
    std::map<std::string, rig::Vec3> values;
    for (const auto& [name, text] : PrintedValues(output)) {
        rig::Vec3 v{NAN, NAN, NAN};
        std::istringstream(text) >> v.x >> v.y >> v.z;  // a single number fills x
        values[name] = v;
    }
    return values;
}

// The viewer's projection through an unrotated camera at eye (looking down +X,
// +Y up, +Z to the right) with a horizontal field of view in degrees.
void ToPixel(rig::Vec3 p, rig::Vec3 eye, double fov, int width, int height, int& x, int& y) {
    rig::Vec3 d = p - eye;
    double t = std::tan(fov * M_PI / 360.0), aspect = double(width) / height;
    x = int(std::lround((d.z / d.x / t + 1.0) * 0.5 * width));
    y = int(std::lround((1.0 - d.y / d.x / (t / aspect)) * 0.5 * height));
}

bool NearHue(const Picture& p, int x, int y, Hue h) { return p.Count(h, x - 3, y - 3, x + 4, y + 4) >= 4; }

// The VX-8 stabilised about pivots beside the head, live on port, its debug
// display on, seen by the camera "eye" from the side.
std::string CraneInView(int port) {
    return DeviceScript("dev", port, false) +
           "set dev \"Camera Crane Presets\" \"Verimast VX-8 Compact\"\nidle\n"
           "set dev \"Camera Pivot Offset\" 0 0 0\n"
           "set dev \"Tilt Pivot Offset\" 0 0 40\n"
           "set dev \"Pan Pivot Offset\" 0 -40 0\n"
           "set dev \"Stabilize Crane\" true\nset dev \"Stabilize Crane Debug Display\" true\n"
           "set dev \"Active\" true\nidle\n"
           "create \"Browsing/Templates/Elements\" \"Camera\" eye\n"
           "set eye \"Lcl Translation\" -1500 190 -290\n"
           "viewer 800 600 eye\nmanipulator \"Verimast Manip\" on\n";
}

TEST(HudDebugPoints, PivotsShowInTheirColoursWhereTheyProject) {
    TempFolder folder;
    int port = FreeUdpPort();
    Sender sender(port);
    const rig::Vec3 eye{-1500, 190, -290};
    std::string script = CraneInView(port) +
                         "evaluate 40 --rate 25 --realtime\n"
                         "get \"Verimast:Camera\" \"Lcl Translation\"\nget \"Verimast:Camera\" \"Lcl Rotation\"\n"
                         "get eye \"Field Of View\"\n"
                         "screenshot " +
                         ScriptWord(folder.File("on.png")) +
                         "\n"
                         "set dev \"Stabilize Crane Debug Display\" false\nredraw\n"
                         "screenshot " +
                         ScriptWord(folder.File("off.png")) + "\n";
    OrhostRun run = RunOrhost(folder.Path(), script);
    ASSERT_EQ(run.status, 0) << run.output;
    auto values = Vectors(run.output);
    rig::Mat4 camera = rig::TranslationRotation(values["Verimast:Camera \"Lcl Translation\""],
                                                values["Verimast:Camera \"Lcl Rotation\""]);
    double fov = values["eye \"Field Of View\""].x;
    ASSERT_GT(fov, 0.0) << run.output;

    Picture on(folder.File("on.png")), off(folder.File("off.png"));
    ASSERT_EQ(on.width, 800) << on.error;
    struct Pivot {
        const char* name;
        rig::Vec3 local;
        Hue hue;
    } pivots[] = {{"pan pivot", {0, -40, 0}, Hue::Green}};
    for (const Pivot& pivot : pivots) {
        SCOPED_TRACE(pivot.name);
        int x = 0, y = 0;
        ToPixel(rig::TransformPoint(camera, pivot.local), eye, fov, on.width, on.height, x, y);
        EXPECT_TRUE(NearHue(on, x, y, pivot.hue)) << "at " << x << ", " << y;
        EXPECT_FALSE(NearHue(off, x, y, pivot.hue)) << "gone with the display off";
    }
    // The tilt pivot beside the head, in red (its side is the rig's business, not the drawing's).
    EXPECT_GE(on.Count(Hue::Red, 0, 140), off.Count(Hue::Red, 0, 140) + 20);
}

TEST(HudDebugPoints, ACollectingCalibrationShowsTheCameraPositions) {
    TempFolder folder;
    int port = FreeUdpPort();
    Sender sender(port);
    const rig::Vec3 eye{-1500, 190, -290};
    // No crane model in the way: the camera's positions in the open.
    std::string script = DeviceScript("dev", port, false) +
                         "set dev \"Stabilize Crane Debug Display\" true\nset dev \"Active\" true\nidle\n"
                         "create \"Browsing/Templates/Elements\" \"Camera\" eye\n"
                         "set eye \"Lcl Translation\" -1500 190 -290\n"
                         "viewer 800 600 eye\nmanipulator \"Verimast Manip\" on\nevaluate 10 --rate 25 --realtime\n"
                         "screenshot " +
                         ScriptWord(folder.File("before.png")) +
                         "\n"
                         "action dev \"Calibrate Pan Offset\"\nevaluate 25 --rate 25 --realtime\n"
                         "get \"Verimast:Camera\" \"Lcl Translation\"\nget eye \"Field Of View\"\n"
                         "screenshot " +
                         ScriptWord(folder.File("collecting.png")) + "\n";
    OrhostRun run = RunOrhost(folder.Path(), script);
    ASSERT_EQ(run.status, 0) << run.output;
    auto values = Vectors(run.output);
    int x = 0, y = 0;
    ToPixel(values["Verimast:Camera \"Lcl Translation\""], eye, values["eye \"Field Of View\""].x, 800, 600, x, y);
    auto collected = [](const Picture& p, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int yy = std::max(y0, kPanelTop + kPanelHeight); yy < std::min(y1, p.height); ++yy)
            for (int xx = std::max(0, x0); xx < std::min(x1, p.width); ++xx) {
                Rgb v = p.At(xx, yy);
                n += std::abs(v.r - 178) < 6 && std::abs(v.g - 178) < 6 && std::abs(v.b - 153) < 6;
            }
        return n;
    };
    Picture before(folder.File("before.png")), collecting(folder.File("collecting.png"));
    ASSERT_EQ(collecting.width, 800) << collecting.error;
    EXPECT_EQ(collected(before, 0, 0, 800, 600), 0);
    EXPECT_GT(collected(collecting, 0, 0, 800, 600), 49) << "points of 7 x 7 in (0.7, 0.7, 0.6)";
    EXPECT_GT(collected(collecting, x - 4, y - 4, x + 5, y + 5), 10) << "the newest at the camera, " << x << ", " << y;
}

// With the crane's model around them and a calibration collecting, all five
// kinds of point show: the camera (inside the head), the three pivots and the
// collected positions.
TEST(HudDebugPoints, AllFiveShowWithTheCraneAroundThem) {
    TempFolder folder;
    int port = FreeUdpPort();
    Sender sender(port);
    std::string script = CraneInView(port) +
                         "evaluate 30 --rate 25 --realtime\n"
                         "action dev \"Calibrate Pan Offset\"\nevaluate 10 --rate 25 --realtime\n"
                         "screenshot " +
                         ScriptWord(folder.File("on.png")) +
                         "\n"
                         "set dev \"Stabilize Crane Debug Display\" false\nredraw\n"
                         "screenshot " +
                         ScriptWord(folder.File("off.png")) + "\n";
    OrhostRun run = RunOrhost(folder.Path(), script);
    ASSERT_EQ(run.status, 0) << run.output;
    Picture on(folder.File("on.png")), off(folder.File("off.png"));
    ASSERT_EQ(on.width, 800) << on.error;
    ASSERT_EQ(off.width, 800) << off.error;
    // Below the panel, where only the scene and the points are.
    auto count = [](const Picture& p, auto test) {
        int n = 0;
        for (int y = kPanelTop + kPanelHeight; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) n += test(p.At(x, y));
        return n;
    };
    struct Kind {
        const char* name;
        bool (*test)(Rgb);
    } kinds[] = {
        {"camera", [](Rgb v) { return IsHue(v, Hue::White); }},
        {"roll pivot", [](Rgb v) { return IsHue(v, Hue::Blue); }},
        {"pan pivot", [](Rgb v) { return IsHue(v, Hue::Green); }},
        {"tilt pivot", [](Rgb v) { return IsHue(v, Hue::Red); }},
        {"collected",
         [](Rgb v) { return std::abs(v.r - 178) < 6 && std::abs(v.g - 178) < 6 && std::abs(v.b - 153) < 6; }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        EXPECT_GE(count(on, k.test), count(off, k.test) + 9);
    }
}

}  // namespace
