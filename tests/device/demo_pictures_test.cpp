// The demo's two pictures as the demo makes them: the simulated crane live
// in orhost, seen through the demo's camera with the HUD on from the start,
// a take recorded and saved, then imported back and drawn. Their pixels must
// show every part of the crane against the background, the camera's frustum
// in the open, the take's saved file on the HUD's message line, and the
// imported camera's path with its frustum at the take's first frame.
#include <gtest/gtest.h>

#include <orhost/viewer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crane_models.h"
#include "hud_picture.h"
#include "script_word.h"
#include "temp_folder.h"

using hudtest::Hue;
using hudtest::Picture;
using hudtest::Rgb;

namespace {

// Below the HUD panel: the scene.
constexpr int kPanelBottom = hudtest::kPanelTop + hudtest::kPanelHeight;

bool Is(Rgb p, const uint8_t* c) { return p.r == c[0] && p.g == c[1] && p.b == c[2]; }

// WCAG's relative luminance of an sRGB colour and the contrast of two.
double Luminance(Rgb p) {
    const int channels[3] = {p.r, p.g, p.b};
    double l[3];
    for (int i = 0; i < 3; ++i) {
        double v = channels[i] / 255.0;
        l[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}
double Contrast(Rgb a, Rgb b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The crane part a pixel shows, told by its colour's channel ratios (flat
// shading scales all three alike); -1 for none.
int PartOf(Rgb p, const std::vector<CraneColor>& parts) {
    for (size_t i = 0; i < parts.size(); ++i) {
        rig::Vec3 c = CraneColorRGB(parts[i]);
        double scale = (p.r + p.g + p.b) / 255.0 / (c.x + c.y + c.z);
        if (scale < 0.3) continue;
        double off = std::fabs(p.r / 255.0 - c.x * scale) + std::fabs(p.g / 255.0 - c.y * scale) +
                     std::fabs(p.b / 255.0 - c.z * scale);
        if (off < 0.04) return int(i);
    }
    return -1;
}

OrhostRun RunScript(const TempFolder& folder, const std::string& name, const std::string& script) {
    return ::RunOrhost(OrhostCall(ORHOST_PATH, PLUGIN_DIR, folder.File("config"), folder.File(name)), script);
}

}  // namespace

TEST(DemoPictures, TheCraneItsCameraAndTheTakeShow) {
    TempFolder folder;
    std::filesystem::create_directory(folder.File("takes"));
    int port = FreeUdpPort();
    // The demo's move at twice its pace: the crane stands as in the demo's
    // picture after half the demo's time.
    Sender sender(port, {"--period", "10"});
    ASSERT_TRUE(sender.Running());
    const std::string crane = folder.File("crane.png"), imported = folder.File("import.png");
    // As scripts/demo.sh writes it.
    OrhostRun live = RunScript(folder, "demo.orhost",
                         "create \"Browsing/Templates/Devices\" \"Verimast Device\" dev\n"
                         "set dev \"Auto Connect\" false\nidle\n"
                         "set dev \"Use UDP Communication\" true\n"
                         "set dev \"Network Port\" " +
                             std::to_string(port) +
                             "\n"
                             "set dev \"Camera Crane Presets\" \"Verimast VX-8 Compact\"\nidle\n"
                             "create \"Browsing/Templates/Elements\" \"Camera\" shot\n"
                             "set shot \"Lcl Translation\" 760 200 120\n"
                             "set shot \"Lcl Rotation\" -178.39 25.93 -176.33\n"
                             "viewer 800 600 shot\n"
                             "manipulator \"Verimast Manip\" on\n"
                             "set dev \"Active\" true\nidle\n"
                             "evaluate 100 --rate 25 --realtime\n"
                             "set dev \"Storage Path\" " +
                             ScriptWord(folder.File("takes")) +
                             "\n"
                             "record on\nplay\nevaluate 25 --rate 25 --realtime\nstop\nrecord off\nevaluate 1\n"
                             "evaluate 5 --rate 25 --realtime\n"
                             "screenshot " +
                             ScriptWord(crane) + "\n");
    ASSERT_EQ(live.status, 0) << live.output;
    std::string take;
    for (const auto& e : std::filesystem::directory_iterator(folder.File("takes")))
        if (e.path().extension() == ".cgi") take = e.path().string();
    ASSERT_FALSE(take.empty()) << live.output;
    OrhostRun import = RunScript(folder, "import.orhost",
                           "menu \"Verimast Importer\" " + ScriptWord(take) +
                               "\n"
                               "goto start\nevaluate 1\n"
                               "viewer 800 600\n"
                               "screenshot " +
                               ScriptWord(imported) + "\n");
    ASSERT_EQ(import.status, 0) << import.output;

    namespace palette = orhost::viewer::palette;
    {
        SCOPED_TRACE("the crane");
        Picture p(crane);
        ASSERT_EQ(p.width, 800) << p.error;
        const Rgb background{palette::kBackground[0], palette::kBackground[1], palette::kBackground[2]};
        const std::vector<CraneColor> parts = {CraneColor::Body, CraneColor::Arm, CraneColor::Head, CraneColor::Wheel};
        const char* names[] = {"body", "arm", "head", "wheels"};
        std::vector<int> seen(parts.size()), clear(parts.size());
        int frustum = 0, crane = 0, left = p.width, right = -1;
        for (int y = kPanelBottom; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                Rgb c = p.At(x, y);
                frustum += Is(c, palette::kCamera);
                if (Is(c, palette::kGrid) || Is(c, palette::kGridAxis)) continue;
                int part = PartOf(c, parts);
                if (part < 0) continue;
                ++crane;
                left = std::min(left, x), right = std::max(right, x);
                ++seen[size_t(part)];
                clear[size_t(part)] += Contrast(c, background) >= 3.0;
            }
        for (size_t i = 0; i < parts.size(); ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_GT(seen[i], 100);
            EXPECT_GE(clear[i], seen[i] * 0.9) << "of " << seen[i] << " pixels at 3:1 or more";
        }
        // Framed on the crane: it fills a good part of the pane below the HUD, nearly across.
        EXPECT_GT(crane, (p.height - kPanelBottom) * p.width / 8);
        EXPECT_GT(right - left, p.width * 7 / 10) << left << ".." << right;
        // The frustum in the open, not buried in the head.
        EXPECT_GT(frustum, 150);
        // The HUD's message line holds the take's saved file: longer than the
        // 27 characters of "Connected on port UDP 15246" by far.
        hudtest::Box message = p.Find(Hue::Message, hudtest::PanelLeft(p.width), kPanelBottom - 17,
                                      hudtest::PanelLeft(p.width) + hudtest::kPanelWidth, kPanelBottom);
        left = message.left, right = message.right;
        EXPECT_GT(right - left, 350) << "the message line from " << left << " to " << right;
    }
    {
        SCOPED_TRACE("the imported take");
        Picture p(imported);
        ASSERT_EQ(p.width, 800) << p.error;
        int left = p.width, right = -1, top = p.height, bottom = -1, path = 0, frustum = 0, meeting = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                Rgb c = p.At(x, y);
                if (Is(c, palette::kPath)) {
                    ++path;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
                if (!Is(c, palette::kCamera)) continue;
                ++frustum;
                for (int dy = -3; dy <= 3; ++dy)
                    for (int dx = -3; dx <= 3; ++dx)
                        if (x + dx >= 0 && y + dy >= 0 && x + dx < p.width && y + dy < p.height &&
                            Is(p.At(x + dx, y + dy), palette::kPath)) {
                            ++meeting;
                            dx = dy = 4;
                        }
            }
        // The path drawn out (how far depends on how fast the crane moved
        // during the take: a slow build records it later in the move), the
        // frustum where it starts.
        EXPECT_GT(path, 300);
        EXPECT_GT(std::max(right - left, bottom - top), 100) << left << ".." << right << " x " << top << ".." << bottom;
        EXPECT_GT(frustum, 300);
        EXPECT_GT(meeting, 0) << "the frustum's apex on the path";
    }
}
