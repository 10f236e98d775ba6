// The HUD as a user sees it: orhost with the plug-in, a simulated crane on
// loopback UDP, the viewer's frames read back as PNG and checked on their pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "hud_picture.h"
#include "temp_folder.h"
#include "script_word.h"

using namespace hudtest;

namespace {

std::string Shot(const TempFolder& f, const std::string& name) {
    return "screenshot " + ScriptWord(f.File(name)) + "\n";
}

// Which frame colours each of the four live columns shows.
int Frames(const Picture& p, int column, Hue h) {
    int left = PanelLeft(p.width), quarter = kPanelWidth / 4;
    return p.Count(h, left + column * quarter, kPanelTop, left + (column + 1) * quarter, kPanelTop + kPanelHeight);
}

struct LiveCase {
    const char* what;
    int width, height;
    std::vector<std::string> sender;
    Hue columns[4];
};

void PrintTo(const LiveCase& c, std::ostream* os) { *os << c.what; }

class LivePanel : public testing::TestWithParam<LiveCase> {};

TEST_P(LivePanel, IsCentredAndFramedByItsFlags) {
    const LiveCase& c = GetParam();
    TempFolder folder;
    int port = FreeUdpPort();
    Sender sender(port, c.sender);
    OrhostRun run =
        RunOrhost(folder.Path(), DeviceScript("dev", port, true) + "viewer " + std::to_string(c.width) + " " +
                                     std::to_string(c.height) + "\nmanipulator \"Verimast Manip\" on\n" +
                                     "evaluate 30 --rate 25 --realtime\n" + Shot(folder, "hud.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    Picture p(folder.File("hud.png"));
    ASSERT_EQ(p.width, c.width) << p.error;

    // The panel's tint and border against the plain background, on a row of its top margin:
    // the run of tinted pixels through the panel's middle (the scene behind it, a camera's
    // frustum crossing the row, is no part of the panel).
    Rgb background = p.At(1, 8);
    Box panel;
    auto tinted = [&](int x) {
        Rgb v = p.At(x, 8);
        return std::abs(v.r - background.r) + std::abs(v.g - background.g) + std::abs(v.b - background.b) > 4;
    };
    const int middle = PanelLeft(c.width) + kPanelWidth / 2;
    for (int x = middle; x >= 0 && tinted(x); --x) panel.Add(x, 8);
    for (int x = middle; x < p.width && tinted(x); ++x) panel.Add(x, 8);
    // The run of rows through the panel's middle where its left edge differs from the
    // background just outside it.
    int inside = PanelLeft(c.width) + 3, outside = PanelLeft(c.width) - 3;
    auto edge = [&](int y) {
        Rgb v = p.At(inside, y), bg = p.At(outside, y);
        return std::abs(v.r - bg.r) + std::abs(v.g - bg.g) + std::abs(v.b - bg.b) > 4;
    };
    const int rows = kPanelTop + kPanelHeight + 20, half = kPanelTop + kPanelHeight / 2;
    for (int y = half; y >= 0 && edge(y); --y) panel.Add(inside, y);
    for (int y = half; y < rows && edge(y); ++y) panel.Add(inside, y);
    EXPECT_NEAR(panel.left, PanelLeft(c.width), 1);
    EXPECT_NEAR(panel.Width(), kPanelWidth, 2);
    EXPECT_EQ(panel.top, kPanelTop);
    EXPECT_NEAR(panel.bottom, kPanelTop + kPanelHeight - 1, 1);

    for (int j = 0; j < 4; ++j) {
        SCOPED_TRACE(j);
        for (Hue h : {Hue::Red, Hue::Green, Hue::Yellow})
            if (h == c.columns[j])
                EXPECT_GT(Frames(p, j, h), 150) << "the column's frame";
            else
                EXPECT_LT(Frames(p, j, h), 10) << "another colour's frame";
    }
    // The activation's "Connected on port ..." on the line below the fields.
    EXPECT_FALSE(
        p.Find(Hue::Message, PanelLeft(c.width), kPanelTop + kPanelHeight - 17, c.width, kPanelTop + kPanelHeight)
            .Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Hud, LivePanel,
    testing::Values(LiveCase{"calibrated, time code", 800, 600, {}, {Hue::Green, Hue::Green, Hue::Yellow, Hue::Yellow}},
                    LiveCase{"raw lens, frame numbers",
                             640,
                             480,
                             {"--raw-lens", "--frames"},
                             {Hue::Green, Hue::Red, Hue::Red, Hue::Red}},
                    LiveCase{
                        "calibrated, wide pane", 1100, 300, {}, {Hue::Green, Hue::Green, Hue::Yellow, Hue::Yellow}}),
    [](const testing::TestParamInfo<LiveCase>& i) { return "case" + std::to_string(i.index); });

// The value text of the time-code column: its rows' light pixels in the column's middle row.
Box TimeCodeValue(const Picture& p) {
    int left = PanelLeft(p.width) + kPanelWidth / 4 + 12, right = PanelLeft(p.width) + kPanelWidth / 2 - 15;
    Box b;
    for (int y = 45; y < 70; ++y)
        for (int x = left; x < right; ++x) {
            Rgb v = p.At(x, y);
            if (v.r > 160 && v.g > 160 && v.b > 160) b.Add(x, y);
        }
    return b;
}

TEST(Hud, ASampleWithoutTimeCodeShowsItsFrameNumberPlain) {
    Box widths[2];
    for (int frames = 0; frames < 2; ++frames) {
        TempFolder folder;
        int port = FreeUdpPort();
        Sender sender(port, frames ? std::vector<std::string>{"--frames"} : std::vector<std::string>{});
        OrhostRun run = RunOrhost(folder.Path(), DeviceScript("dev", port, true) +
                                                     "viewer 800 600\nmanipulator \"Verimast Manip\" on\n"
                                                     "evaluate 20 --rate 25 --realtime\n" +
                                                     Shot(folder, "hud.png"));
        ASSERT_EQ(run.status, 0) << run.output;
        widths[frames] = TimeCodeValue(Picture(folder.File("hud.png")));
        ASSERT_FALSE(widths[frames].Empty());
    }
    // "10:00:00:12" against a count of a few dozen, both centred in the column.
    EXPECT_GT(widths[0].Width(), 60);
    EXPECT_LT(widths[1].Width(), 40);
    EXPECT_NEAR((widths[0].left + widths[0].right) / 2, (widths[1].left + widths[1].right) / 2, 3);
}

struct OfflineCase {
    const char* what;
    bool active;
    bool sending;
};

void PrintTo(const OfflineCase& c, std::ostream* os) { *os << c.what; }

class OfflinePanel : public testing::TestWithParam<OfflineCase> {};

TEST_P(OfflinePanel, IsOneRedFrameAcrossThePanel) {
    const OfflineCase& c = GetParam();
    TempFolder folder;
    int port = FreeUdpPort();
    std::unique_ptr<Sender> sender(c.sending ? new Sender(port) : nullptr);
    OrhostRun run = RunOrhost(folder.Path(), DeviceScript("dev", port, c.active) +
                                                 "viewer 800 600\nmanipulator \"Verimast Manip\" on\n"
                                                 "evaluate 20 --rate 25 --realtime\n" +
                                                 Shot(folder, "hud.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    Picture p(folder.File("hud.png"));
    Box red = p.Find(Hue::Red, 0, 0, p.width, kPanelTop + kPanelHeight);
    ASSERT_FALSE(red.Empty());
    EXPECT_NEAR(red.Width(), 501, 2);
    EXPECT_GT(red.Height(), 70) << "four lines of text";
    EXPECT_EQ(p.Count(Hue::Green, 0, 0, p.width, kPanelTop + kPanelHeight), 0);
    EXPECT_EQ(p.Count(Hue::Yellow, 0, 0, p.width, kPanelTop + kPanelHeight), 0);
}

INSTANTIATE_TEST_SUITE_P(Hud, OfflinePanel,
                         testing::Values(OfflineCase{"inactive, crane sending", false, true},
                                         OfflineCase{"active, nothing arrives", true, false}),
                         [](const testing::TestParamInfo<OfflineCase>& i) { return "case" + std::to_string(i.index); });

TEST(Hud, TheFirstDeviceOfTheSceneIsShown) {
    for (bool firstLive : {false, true}) {
        SCOPED_TRACE(firstLive);
        TempFolder folder;
        int live = FreeUdpPort(), idle = FreeUdpPort();
        Sender sender(live);
        OrhostRun run = RunOrhost(folder.Path(), DeviceScript("first", firstLive ? live : idle, firstLive) +
                                                     DeviceScript("second", firstLive ? idle : live, !firstLive) +
                                                     "viewer 800 600\nmanipulator \"Verimast Manip\" on\n"
                                                     "evaluate 30 --rate 25 --realtime\n" +
                                                     Shot(folder, "hud.png"));
        ASSERT_EQ(run.status, 0) << run.output;
        Picture p(folder.File("hud.png"));
        EXPECT_EQ(Frames(p, 0, Hue::Green) > 150, firstLive);
        EXPECT_EQ(p.Find(Hue::Red, 0, 0, p.width, kPanelTop + kPanelHeight).Width() > 450, !firstLive);
    }
}

TEST(Hud, ShowHudOffDrawsNothing) {
    TempFolder folder;
    int port = FreeUdpPort();
    Sender sender(port);
    OrhostRun run =
        RunOrhost(folder.Path(), DeviceScript("dev", port, true) +
                                     "set dev \"Show HUD\" false\nviewer 800 600\n"
                                     "manipulator \"Verimast Manip\" on\nevaluate 20 --rate 25 --realtime\n" +
                                     Shot(folder, "hud.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    Picture p(folder.File("hud.png"));
    for (Hue h : {Hue::Red, Hue::Green, Hue::Yellow, Hue::Message})
        EXPECT_EQ(p.Count(h, 0, 0, p.width, kPanelTop + kPanelHeight), 0);
}

// ---- Fonts: beside the host program, else in system/fonts beside the configuration ----

struct FontsCase {
    const char* what;
    std::vector<const char*> besideProgram;
    std::vector<const char*> inSystemFonts;
    bool found;
};

void PrintTo(const FontsCase& c, std::ostream* os) { *os << c.what; }

class HudFonts : public testing::TestWithParam<FontsCase> {};

TEST_P(HudFonts, DecideBetweenTheLiveViewAndTheFailureLine) {
    namespace fs = std::filesystem;
    const FontsCase& c = GetParam();
    TempFolder folder;
    fs::path fonts = fs::path(ORHOST_PATH).parent_path();
    fs::create_directories(folder.File("app"));
    fs::create_directories(folder.File("user/system/fonts"));
    std::string program = CopyProgram(ORHOST_PATH, folder.File("app"), "orhost");
    for (const char* f : c.besideProgram) fs::copy_file(fonts / f, folder.File(std::string("app/") + f));
    for (const char* f : c.inSystemFonts) fs::copy_file(fonts / f, folder.File(std::string("user/system/fonts/") + f));

    int port = FreeUdpPort();
    Sender sender(port);
    OrhostRun run = RunOrhost(folder.Path(),
                              DeviceScript("dev", port, true) +
                                  "viewer 800 600\nmanipulator \"Verimast Manip\" on\n"
                                  // Two seconds: a loaded machine starts the copied host slowly.
                                  "evaluate 50 --rate 25 --realtime\n" +
                                  Shot(folder, "hud.png"),
                              program, folder.File("user/config"));
    ASSERT_EQ(run.status, 0) << run.output;
    Picture p(folder.File("hud.png"));
    EXPECT_EQ(Frames(p, 0, Hue::Green) > 150, c.found) << "the live view";
    Box red = p.Find(Hue::Red, 0, 0, p.width, kPanelTop + kPanelHeight);
    if (!c.found) {
        // The offline frame around the single line "Failed to find a HUD fonts!".
        EXPECT_NEAR(red.Width(), 501, 2);
        EXPECT_LT(red.Height(), 45);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hud, HudFonts,
    testing::Values(
        FontsCase{"none anywhere", {}, {}, false},
        FontsCase{"both beside the program", {"Cousine-Regular.ttf", "Roboto-Medium.ttf"}, {}, true},
        FontsCase{"one beside, both in system/fonts",
                  {"Cousine-Regular.ttf"},
                  {"Cousine-Regular.ttf", "Roboto-Medium.ttf"},
                  true},
        FontsCase{"one beside, the other in system/fonts", {"Cousine-Regular.ttf"}, {"Roboto-Medium.ttf"}, false}),
    [](const testing::TestParamInfo<FontsCase>& i) { return "case" + std::to_string(i.index); });

}  // namespace
