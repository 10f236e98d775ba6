// The HUD's message line and pointer input, driven through orhost scripts as a
// user would: device events post the messages, evaluations advance the time,
// `mouse` reaches the manipulator.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include <stdlib.h>

#include "hud_picture.h"
#include "temp_folder.h"
#include "script_word.h"

using namespace hudtest;

namespace {

std::string Shot(const TempFolder& f, const std::string& name) {
    return "screenshot " + ScriptWord(f.File(name)) + "\n";
}

// The extent of the message line's text, below the panel's fields.
Box MessageLine(const Picture& p) {
    int left = PanelLeft(p.width);
    return p.Find(Hue::Message, left, kPanelTop + kPanelHeight - 20, left + kPanelWidth, kPanelTop + kPanelHeight);
}

// Activating on a port posts "Connected on port UDP <port>", or
// "FAILED to connect on port UDP <port>" when the port is taken.
std::string Connect(int port) {
    return "set dev \"Network Port\" " + std::to_string(port) +
           "\nset dev \"Active\" true\nidle\n"
           "set dev \"Active\" false\nidle\n";
}

int FreeFourDigitPort() {
    for (int port = 4100; port < 9999; port += 7) {
        UdpHold h(port);
        if (h.Port() == port) return port;
    }
    return 0;
}

TEST(HudMessages, ThreeAtOnceShowOneAfterAnotherEachForTheDuration) {
    TempFolder folder;
    int shortPort = FreeFourDigitPort();
    ASSERT_NE(shortPort, 0);
    UdpHold taken;
    int longPort = FreeUdpPort();
    // Posted in this order: "Connected … 4xxx", "FAILED … <taken>", "Connected … <5 digits>".
    std::string script = DeviceScript("dev", shortPort, false) + "set dev \"Show HUD Message Duration\" 1\n" +
                         Connect(shortPort) + Connect(taken.Port()) + Connect(longPort) +
                         "viewer 800 600\nmanipulator \"Verimast Manip\" on\n"
                         // 25 evaluations a second: each text is taken, shown for 1 s, then dropped.
                         "evaluate 10 --rate 25\n" +
                         Shot(folder, "1.png") + "evaluate 30 --rate 25\n" + Shot(folder, "2.png") +
                         "evaluate 27 --rate 25\n" + Shot(folder, "3.png") + "evaluate 27 --rate 25\n" +
                         Shot(folder, "4.png");
    OrhostRun run = RunOrhost(folder.Path(), script);
    ASSERT_EQ(run.status, 0) << run.output;
    Box first = MessageLine(Picture(folder.File("1.png")));
    Box second = MessageLine(Picture(folder.File("2.png")));
    Box third = MessageLine(Picture(folder.File("3.png")));
    ASSERT_FALSE(first.Empty());
    ASSERT_FALSE(second.Empty());
    ASSERT_FALSE(third.Empty());
    // Left-aligned at the same place, told apart by their lengths.
    EXPECT_EQ(first.left, second.left);
    EXPECT_EQ(first.left, third.left);
    EXPECT_LT(first.right, third.right) << "a four-digit port before a five-digit one";
    EXPECT_LT(third.right, second.right) << "\"FAILED to connect\" is the longest";
    EXPECT_TRUE(MessageLine(Picture(folder.File("4.png"))).Empty()) << "all three shown and gone";
}

TEST(HudMessages, PostedWhileTheHudIsOffShowWhenItIsOn) {
    TempFolder folder;
    std::string script =
        DeviceScript("dev", FreeUdpPort(), false) + "set dev \"Show HUD\" false\n" + Connect(FreeUdpPort()) +
        "viewer 800 600\nmanipulator \"Verimast Manip\" on\n"
        "evaluate 100 --rate 25\n" +
        Shot(folder, "off.png") + "set dev \"Show HUD\" true\nevaluate 3 --rate 25\n" + Shot(folder, "on.png");
    OrhostRun run = RunOrhost(folder.Path(), script);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(MessageLine(Picture(folder.File("off.png"))).Empty());
    EXPECT_FALSE(MessageLine(Picture(folder.File("on.png"))).Empty());
}

TEST(HudMessages, ADurationChangedWhileOneShowsAppliesAtOnce) {
    TempFolder folder;
    std::string script = DeviceScript("dev", FreeUdpPort(), false) + "set dev \"Show HUD Message Duration\" 10\n" +
                         Connect(FreeUdpPort()) +
                         "viewer 800 600\nmanipulator \"Verimast Manip\" on\n"
                         "evaluate 50 --rate 25\n" +
                         Shot(folder, "long.png") +
                         "set dev \"Show HUD Message Duration\" 0.5\nevaluate 2 --rate 25\n" +
                         Shot(folder, "short.png");
    OrhostRun run = RunOrhost(folder.Path(), script);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_FALSE(MessageLine(Picture(folder.File("long.png"))).Empty()) << "2 s into 10 s";
    EXPECT_TRUE(MessageLine(Picture(folder.File("short.png"))).Empty()) << "2 s is past 0.5 s";
}

// "current = NAME" lines in the order printed.
std::vector<std::string> Currents(const std::string& output) {
    std::vector<std::string> names;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("current = ", 0) == 0) names.push_back(line.substr(10));
    return names;
}

std::string ClickAt(int x, int y) {
    return "select other on\nmouse " + std::to_string(x) + " " + std::to_string(y) + " press\nredraw\nmouse " +
           std::to_string(x) + " " + std::to_string(y) + " release\nredraw\ncurrent\n";
}

int ColumnCentre(int paneWidth, int column) {
    return PanelLeft(paneWidth) + 8 + (kPanelWidth - 16) * (2 * column + 1) / 8;
}

TEST(HudClicks, OnlyTheReceptionColumnSelectsTheDeviceWhileLive) {
    TempFolder folder;
    int port = FreeUdpPort();
    Sender sender(port);
    std::string script = "create \"Browsing/Templates/Elements\" \"Null\" other\n" + DeviceScript("dev", port, true) +
                         "viewer 800 600\nmanipulator \"Verimast Manip\" on\nevaluate 20 --rate 25 --realtime\n";
    for (int j = 0; j < 4; ++j) script += ClickAt(ColumnCentre(800, j), 60);
    OrhostRun run = RunOrhost(folder.Path(), script);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Currents(run.output), (std::vector<std::string>{"dev", "other", "other", "other"})) << run.output;
}

TEST(HudClicks, AnywhereOnTheOfflinePanelSelectsTheDevice) {
    TempFolder folder;
    std::string script = "create \"Browsing/Templates/Elements\" \"Null\" other\n" +
                         DeviceScript("dev", FreeUdpPort(), false) +
                         "viewer 800 600\nmanipulator \"Verimast Manip\" on\nredraw\n" + ClickAt(200, 40) +
                         ClickAt(600, 90) + ClickAt(400, 400);  // the last one below the panel
    OrhostRun run = RunOrhost(folder.Path(), script);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Currents(run.output), (std::vector<std::string>{"dev", "dev", "other"})) << run.output;
}

int Differing(const Picture& a, const Picture& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            Rgb u = a.At(x, y), v = b.At(x, y);
            n += std::abs(u.r - v.r) + std::abs(u.g - v.g) + std::abs(u.b - v.b) > 30;
        }
    return n;
}

TEST(HudClicks, HoveringShowsTheTooltip) {
    TempFolder folder;
    std::string script = DeviceScript("dev", FreeUdpPort(), false) +
                         "viewer 800 600\nmanipulator \"Verimast Manip\" on\nmouse 5 590 move\nredraw 2\n" +
                         Shot(folder, "away.png") + "redraw\n" + Shot(folder, "still.png") +
                         "mouse 300 60 move\nredraw 2\n" + Shot(folder, "hover.png");
    OrhostRun run = RunOrhost(folder.Path(), script);
    ASSERT_EQ(run.status, 0) << run.output;
    Picture away(folder.File("away.png")), still(folder.File("still.png")), hover(folder.File("hover.png"));
    EXPECT_EQ(Differing(away, still), 0);
    // "Verimast Tracker Is Offline" in its box beside the pointer.
    EXPECT_GT(Differing(away, hover), 300);
}

}  // namespace

namespace {

// The message line after a take saved into folder: "FBX Camera Saved - <folder>/<time code>.fbx".
Box SavedMessage(const TempFolder& folder, const std::string& storage) {
    int port = FreeUdpPort();
    Sender sender(port);
    std::filesystem::create_directories(storage);
    std::string script = DeviceScript("dev", port, false) + "set dev \"Show HUD Message Duration\" 0.2\n" +
                         "set dev \"Storage Path\" \"" + storage + "\"\nset dev \"Active\" true\nidle\n" +
                         "viewer 800 600\nmanipulator \"Verimast Manip\" on\nevaluate 15 --rate 25 --realtime\n"
                         "record on\nplay\nevaluate 25 --rate 25 --realtime\nstop\nrecord off\nevaluate 1\n"
                         "redraw 2\n" +
                         Shot(folder, "saved.png");
    OrhostRun run = RunOrhost(folder.Path(), script);
    EXPECT_EQ(run.status, 0) << run.output;
    return MessageLine(Picture(folder.File("saved.png")));
}

// A short folder of its own under /tmp, so the whole path fits on the line.
struct ShortFolder {
    ShortFolder() {
#if defined(_WIN32)
        // The temporary folder's own name is long on Windows: the drive's root.
        for (int i = 0; i < 100 && path.empty(); ++i) {
            // Six digits always, so two folders' paths are as long as each other.
            std::string digits = std::to_string(1000000 + std::rand() % 1000000).substr(1);
            std::string name = "C:\\h" + digits;
            std::error_code ec;
            if (std::filesystem::create_directory(name, ec)) path = name;
        }
#else
        char name[] = "/tmp/hXXXXXX";
        if (mkdtemp(name)) path = name;
#endif
    }
    ~ShortFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

TEST(HudMessages, PercentSignsShowAsWritten) {
    // The same length in the monospaced text font: only a format expansion would change the width.
    TempFolder plain, percent;
    ShortFolder a, b;
    ASSERT_FALSE(a.path.empty() || b.path.empty());
    Box shownPlain = SavedMessage(plain, a.path + "/abcdef");
    Box shownPercent = SavedMessage(percent, b.path + "/%s%d%n");
    ASSERT_FALSE(shownPlain.Empty());
    ASSERT_FALSE(shownPercent.Empty());
    // "FBX Camera Saved - " and the path: longer than any connection message, shorter than the line.
    EXPECT_GT(shownPlain.Width(), 300);
    EXPECT_LT(shownPlain.right, PanelLeft(800) + kPanelWidth - 20);
    EXPECT_NEAR(shownPlain.Width(), shownPercent.Width(), 1);
}

}  // namespace

namespace {

bool FrameHue(Rgb c) { return IsHue(c, Hue::Red) || IsHue(c, Hue::Green) || IsHue(c, Hue::Yellow); }

// The live columns' frames along their top edge: [left, right] of each run.
struct FrameTop {
    int left, right, y;
};
std::vector<FrameTop> FrameTops(const Picture& p) {
    std::vector<FrameTop> runs;
    for (int y = kPanelTop; y < kPanelTop + kPanelHeight && runs.empty(); ++y)
        for (int x = 0; x < p.width; ++x) {
            if (!FrameHue(p.At(x, y))) continue;
            int end = x;
            while (end + 1 < p.width && FrameHue(p.At(end + 1, y))) ++end;
            if (end - x >= 20) runs.push_back({x, end, y});
            x = end;
        }
    return runs;
}

// A press and a release with no redraw between, as a person clicks.
std::string QuickClick(int x, int y) {
    return "select other on\nmouse " + std::to_string(x) + " " + std::to_string(y) + " press\nmouse " +
           std::to_string(x) + " " + std::to_string(y) + " release\ncurrent\n";
}

// The live HUD takes clicks and shows tooltips on its frames, all of each and
// nothing beside, whatever the pane's width.
TEST(HudClicks, TheLiveColumnsAreasAreTheirFrames) {
    for (int width : {320, 800, 1920}) {
        SCOPED_TRACE(width);
        TempFolder folder;
        int port = FreeUdpPort();
        Sender sender(port);
        std::string start = "create \"Browsing/Templates/Elements\" \"Null\" other\n" +
                            DeviceScript("dev", port, true) + "viewer " + std::to_string(width) +
                            " 240\nmanipulator \"Verimast Manip\" on\nevaluate 20 --rate 25 --realtime\n"
                            "mouse 0 239 move\n";
        OrhostRun first = RunOrhost(folder.Path(), start + Shot(folder, "live.png"));
        ASSERT_EQ(first.status, 0) << first.output;
        Picture live(folder.File("live.png"));
        std::vector<FrameTop> tops = FrameTops(live);
        ASSERT_GE(tops.size(), 2u) << "the live view's frames";
        const int mid = tops[0].y + 30;

        // The reception frame selects from its first to its last pixel, and not a pixel beside.
        std::string clicks;
        std::vector<std::string> expected;
        for (int dx : {-1, 0}) {
            if (tops[0].left + dx < 0) continue;
            clicks += QuickClick(tops[0].left + dx, mid);
            expected.push_back(dx == 0 ? "dev" : "other");
        }
        clicks += QuickClick(tops[0].right, mid) + QuickClick(tops[0].right + 1, mid);
        expected.insert(expected.end(), {"dev", "other"});
        // Every whole frame's right end shows its tooltip (a new window shows from its second frame).
        std::vector<int> hovered;
        for (size_t j = 0; j < tops.size(); ++j) {
            if (tops[j].right + 1 >= width) continue;
            clicks += "mouse " + std::to_string(tops[j].right - 1) + " " + std::to_string(mid) + " move\nredraw\n" +
                      Shot(folder, "hover" + std::to_string(j) + ".png") + "mouse 0 239 move\n";
            hovered.push_back(int(j));
        }
        OrhostRun run = RunOrhost(folder.Path(), start + "redraw\n" + Shot(folder, "away.png") + clicks);
        ASSERT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(Currents(run.output), expected) << run.output;
        Picture away(folder.File("away.png"));
        for (int j : hovered) {
            SCOPED_TRACE(j);
            Picture hover(folder.File("hover" + std::to_string(j) + ".png"));
            EXPECT_GT(Differing(away, hover), 300) << "a tooltip box beside the pointer";
        }
    }
}

}  // namespace

namespace {

// A message wider than the panel keeps its start and its end (the saved file's
// name) on whole characters, inside the panel.
TEST(HudMessages, ALongMessageShowsItsStartAndEndInsideThePanel) {
    TempFolder folder;
    const std::string storage = folder.File("a_very_long_folder_name_for_the_takes_of_the_day_that_goes_on_and_on");
    Box shown = SavedMessage(folder, storage);
    ASSERT_FALSE(shown.Empty());
    EXPECT_GT(shown.Width(), 400) << "as much as fits";
    EXPECT_LE(shown.right, PanelLeft(800) + kPanelWidth - 8) << "not cut at the panel's edge";
}

}  // namespace
