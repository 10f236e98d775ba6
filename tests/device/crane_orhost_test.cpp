// The crane as a user drives it: the crane simulator swings a camera on
// loopback UDP, orhost runs the plug-in with a crane preset chosen, the
// model's head follows the camera, a take keys the joints, a full crane
// plots, and the viewer's picture shows the crane.
#include <gtest/gtest.h>

#include <orhost/png.h>
#include <orhost/viewer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "crane_models.h"
#include "crane_sender.h"
#include "loopback.h"
#include "run_orhost.h"
#include "printed_values.h"
#include "temp_folder.h"
#include "script_word.h"

namespace {

struct Output {
    int status = -1;
    std::map<std::string, std::string> values;  // "OBJECT \"Property\"" -> value, from get
    std::string text;
};

Output RunOrhost(const TempFolder& folder, const std::string& script) {
    OrhostRun run =
        ::RunOrhost(OrhostCall(ORHOST_PATH, PLUGIN_DIR, folder.File("config"), folder.File("crane.orhost")), script);
    return {run.status, PrintedValues(run.output), run.output};
}

rig::Vec3 Numbers(const Output& out, const std::string& key) {
    auto it = out.values.find(key);
    rig::Vec3 v{NAN, NAN, NAN};
    if (it != out.values.end()) std::istringstream(it->second) >> v.x >> v.y >> v.z;
    return v;
}

// World matrix of a model of the crane from the local values orhost printed for its chain.
rig::Mat4 WorldOf(const Output& out, const CraneModel& model, const std::string& name) {
    int n = model.Find(name);
    if (n < 0) return rig::Mat4();
    rig::Mat4 parent = WorldOf(
        out, model,
        model.nodes[size_t(n)].parent >= 0 ? model.nodes[size_t(model.nodes[size_t(n)].parent)].name : std::string());
    std::string object = "Verimast:Model:" + name;
    return rig::Multiply(parent, rig::TranslationRotation(Numbers(out, object + " \"Lcl Translation\""),
                                                          Numbers(out, object + " \"Lcl Rotation\"")));
}

std::string Chain(const CraneModel& model, const std::string& name) {
    std::string gets;
    for (int n = model.Find(name); n >= 0; n = model.nodes[size_t(n)].parent)
        for (const char* p : {"Lcl Translation", "Lcl Rotation"})
            gets += "get \"Verimast:Model:" + model.nodes[size_t(n)].name + "\" \"" + p + "\"\n";
    return gets;
}

}  // namespace

TEST(CraneInOrhost, HeadFollowsTheSimulatedCraneKeysPlotsAndShows) {
    TempFolder folder;
    int port = FreeUdpPort();
    Sender sender(port, {"--period", "40"});
    ASSERT_TRUE(sender.Running());
    const CraneModel compact = ShippedCraneModels()[2];
    ASSERT_EQ(compact.fileName, "VerimastVX8.gltf");

    std::string script =
        "create \"Browsing/Templates/Devices\" \"Verimast Device\" dev\n"
        "set dev \"Auto Connect\" false\n"
        "idle\n"
        "set dev \"Use UDP Communication\" true\n"
        "set dev \"Network Port\" " +
        std::to_string(port) +
        "\n"
        "set dev \"Camera Crane Presets\" \"Verimast VX-8 Compact\"\n"
        "idle\n"
        "get dev \"Camera Pivot Offset\"\n"
        // The head meets the camera itself.
        "set dev \"Camera Pivot Offset\" 0 0 0\n"
        "set dev \"Active\" true\n"
        "idle\n"
        "evaluate 75 --rate 25 --realtime\n"
        "get \"Verimast:Camera\" \"Lcl Translation\"\n"
        "get Root \"Lcl Translation\"\n" +
        Chain(compact, "jointHead") +
        "viewer 640 480\n"
        "screenshot " +
        ScriptWord(folder.File("crane.png")) +
        "\n"
        // A take keys the joints while the crane moves.
        "record on\n"
        "play\n"
        "evaluate 25 --rate 25 --realtime\n"
        "stop\n"
        "record off\n"
        "evaluate 1\n"
        "keys \"Verimast:Model:jointBeams\" \"Lcl Rotation\"\n"
        "set dev \"Active\" false\n"
        // The crane with all 33 joints plots over the take.
        "set dev \"Camera Crane Presets\" \"Verimast VX-30 Telescopic\"\n"
        "idle\n"
        "action dev \"Plot Crane Animation\"\n"
        "idle\n"
        "keys \"Verimast:Model:jointBeam4\" \"Lcl Translation\"\n"
        "trace\n";
    Output out = RunOrhost(folder, script);
    ASSERT_EQ(out.status, 0) << out.text;
    EXPECT_EQ(out.values["dev \"Camera Pivot Offset\""], "0 -24 14");

    rig::Vec3 camera = Numbers(out, "Verimast:Camera \"Lcl Translation\"");
    EXPECT_EQ(out.values["Root \"Lcl Translation\""], "0 0 0");
    rig::Vec3 head = rig::Translation(WorldOf(out, compact, "jointHead"));
    EXPECT_LT(rig::Distance(head, camera), 5.0) << "head " << head.x << " " << head.y << " " << head.z << ", camera "
                                                << camera.x << " " << camera.y << " " << camera.z;
    // The simulated crane swings the camera about 3 m from its column: the head is out on the arm.
    EXPECT_GT(std::hypot(camera.x, camera.z - rig::Translation(WorldOf(out, compact, "jointRoot")).z), 200.0);

    // Keys of the arm's tilt: about one per evaluation of the one-second take
    // that found a new packet. Under Wine the host's timer and the simulator's
    // beat against each other more, so fewer evaluations find one.
    const std::string tilt = "Verimast:Model:jointBeams \"Lcl Rotation\" X: ";
    size_t at = out.text.find(tilt);
    ASSERT_NE(at, std::string::npos) << out.text;
    std::string keys = out.text.substr(at + tilt.size(), out.text.find('\n', at) - at - tilt.size());
#if defined(_WIN32)
    const long kFewestKeys = 12;
#else
    const long kFewestKeys = 20;
#endif
    EXPECT_GE(std::count(keys.begin(), keys.end(), ','), kFewestKeys);

    EXPECT_NE(out.text.find("Verimast:Model:jointBeam4 \"Lcl Translation\" Z: 0 "), std::string::npos) << out.text;

    // The picture: the arm's orange where the crane stands.
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    std::string error;
    ASSERT_TRUE(orhost::ReadPngRgb(folder.File("crane.png"), w, h, rgb, error)) << error;
    rig::Vec3 arm = CraneColorRGB(CraneColor::Arm);
    int orange = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        double r = rgb[i] / 255.0, g = rgb[i + 1] / 255.0, b = rgb[i + 2] / 255.0;
        // Shading scales the colour: compare hue by the channel ratios.
        if (r > 0.25 && std::fabs(g / r - arm.y / arm.x) < 0.08 && std::fabs(b / r - arm.z / arm.x) < 0.08) ++orange;
    }
    EXPECT_GT(orange, 200) << "pixels of the arm's colour";
}

namespace {

// Pixels unlike each of their eight neighbours, the grid and the background
// aside: flat-shaded boxes have none (a thin edge on screen still has its
// neighbours along it), faces fighting for a plane or far faces taking
// silhouette pixels make them.
std::string Speckles(const std::vector<uint8_t>& rgb, int w, int h) {
    auto at = [&](int x, int y) { return &rgb[(size_t(y) * w + x) * 3]; };
    auto differ = [](const uint8_t* a, const uint8_t* b) {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 48;
    };
    auto scenery = [](const uint8_t* p) {
        for (const uint8_t* c :
             {orhost::viewer::palette::kGrid, orhost::viewer::palette::kGridAxis, orhost::viewer::palette::kBackground})
            if (p[0] == c[0] && p[1] == c[1] && p[2] == c[2]) return true;
        return false;
    };
    std::string where;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const uint8_t* p = at(x, y);
            bool alone = !scenery(p);
            for (int dy = -1; dy <= 1 && alone; ++dy)
                for (int dx = -1; dx <= 1 && alone; ++dx) alone = (dx == 0 && dy == 0) || differ(p, at(x + dx, y + dy));
            if (alone) where += " " + std::to_string(x) + "," + std::to_string(y);
        }
    return where;
}

// The demo's crane as it stands, seen as the demo frames it (through its
// camera "shot") and as the viewer frames a scene: where the wheels meet the
// base and along the arm. (Seen exactly along a row of equal boxes a
// rasteriser leaves pixels between their coinciding outlines; no view here
// looks that way. At the demo's size a face seen nearly edge-on can show as
// one pixel where it meets two others, gone at a larger size; faces fighting
// for a plane and far faces on a silhouette leave dozens at every size.)
TEST(CraneInOrhost, TheDemosCraneDrawsWithoutSpeckles) {
    TempFolder folder;
    std::string script =
        "create \"Browsing/Templates/Devices\" \"Verimast Device\" dev\n"
        "set dev \"Auto Connect\" false\nidle\n"
        "set dev \"Camera Crane Presets\" \"Verimast VX-8 Compact\"\nidle\n"
        "create \"Browsing/Templates/Elements\" \"Camera\" shot\n"
        "set shot \"Lcl Translation\" 760 200 120\n"
        "set shot \"Lcl Rotation\" -178.39 25.93 -176.33\n";
    struct Shot {
        const char* name;
        const char* viewer;
        size_t mostSpeckles;
    } shots[] = {
        {"shot.png", "viewer 800 600 shot", 3},
        {"shot-large.png", "viewer 1280 960 shot", 0},
        {"framed.png", "viewer 800 600", 3},
        {"framed-large.png", "viewer 1280 960", 0},
    };
    for (const Shot& s : shots) script += std::string(s.viewer) + "\nscreenshot " + ScriptWord(folder.File(s.name)) + "\n";
    Output out = RunOrhost(folder, script);
    ASSERT_EQ(out.status, 0) << out.text;
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        std::string error;
        ASSERT_TRUE(orhost::ReadPngRgb(folder.File(s.name), w, h, rgb, error)) << error;
        std::string where = Speckles(rgb, w, h);
        EXPECT_LE(size_t(std::count(where.begin(), where.end(), ' ')), s.mostSpeckles) << where;
    }
}

}  // namespace
