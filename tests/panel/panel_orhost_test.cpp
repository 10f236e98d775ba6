// The device's panel as a user drives it: orhost loads the plug-in, a script
// opens the panel of a "Verimast Device", clicks its buttons and edits
// through its editors; the tests read the laid-out regions, the trace, the
// device's properties and the panel's picture.
#include <gtest/gtest.h>

#include <orhost/png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "loopback.h"
#include "run_orhost.h"
#include "temp_folder.h"
#include "script_word.h"

namespace {

// One laid-out panel: region path -> what the host printed after it.
using Panel = std::map<std::string, std::string>;

struct Output {
    int status = -1;
    std::string text;
    std::vector<Panel> panels;  // in the order the script printed them
};

constexpr const char* kOpen =
    "create \"Browsing/Templates/Devices\" \"Verimast Device\" dev\n"
    "set dev \"Auto Connect\" false\n"
    "idle\n"
    "panel dev 1100 250\n";

Output RunOrhost(const TempFolder& folder, const std::string& script) {
    OrhostCall call{ORHOST_PATH, PLUGIN_DIR, folder.File("config"), folder.File("panel.orhost")};
    // Without a desktop the reveal operation writes its folder to the trace.
    call.withoutDesktop = true;
    OrhostRun run = RunOrhost(call, script);
    Output out;
    out.text = run.output;
    out.status = run.status;
    std::istringstream lines(out.text);
    Panel* panel = nullptr;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("panel dev VerimastSolverLayout ", 0) == 0) {
            out.panels.emplace_back();
            panel = &out.panels.back();
        } else if (panel && line.rfind("  ", 0) == 0) {
            size_t start = line.find_first_not_of(' ');
            size_t gap = line.find("  ", start);
            (*panel)[line.substr(start, gap - start)] = gap == std::string::npos ? "" : line.substr(gap + 2);
        } else {
            panel = nullptr;
        }
    }
    return out;
}

struct Rect {
    int x = -1, y = -1, w = -1, h = -1;
};

Rect RectOf(const Panel& panel, const std::string& path) {
    Rect r;
    auto it = panel.find(path);
    if (it != panel.end()) std::sscanf(it->second.c_str(), "%d,%d %dx%d", &r.x, &r.y, &r.w, &r.h);
    return r;
}

std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    size_t a = text.find(from);
    if (a == std::string::npos) return "";
    a += from.size();
    return text.substr(a, text.find(to, a) - a);
}

}  // namespace

// The first row, the title image and the bottom row in each mode, 1100 x 250.
TEST(PanelInOrhost, EachModeFillsTheFirstRowFromItsTable) {
    TempFolder folder;
    Output out = RunOrhost(folder, std::string(kOpen) +
                                       "click dev \"Camera Setup >\"\n"
                                       "panel dev\n"
                                       "click dev \"Close Setup <\"\n"
                                       "click dev \"Crane Setup >\"\n"
                                       "panel dev\n"
                                       "click dev \"Close Setup <\"\n"
                                       "panel dev\n"
                                       "list\n");
    ASSERT_EQ(out.status, 0) << out.text;
    ASSERT_EQ(out.panels.size(), 4u) << out.text;
    // The layout is the device class's, registered once although the library announced itself twice.
    const std::string registration = "class \"UI_Associated_ClassName\" \"VerimastSolver\"\n";
    size_t first = out.text.find(registration);
    EXPECT_NE(first, std::string::npos) << out.text;
    EXPECT_EQ(out.text.find(registration, first + 1), std::string::npos) << out.text;
    struct Case {
        int panel;  // 0 Main, 1 CameraSetup, 2 CraneSetup, 3 Main again
        const char* region;
        const char* shown;
    } cases[] = {
        {0, "", "5,5 1090x240  layout  title \"Verimast Tracker\""},
        {0, "/Active", "14,27 65x24  edit  \"Active\"  -> dev \"Active\" = false"},
        {0, "/Button1", "94,27 95x24  button  \"Camera Setup >\""},
        {0, "/Button2", "204,27 80x24  button  \"Crane Setup >\""},
        {0, "/CameraFPS", "204,27 135x24  empty"},
        {0, "/SensorUnits", "753,27 80x24  empty"},
        {0, "/Units", "881,27 205x24  empty"},
        {0, "/Main", "14,56 1072x151  image  file \"Verimast_title.png\""},
        {0, "/Arrow", "14,212 205x24  arrow  \"Settings\"  closed height 25"},
        {0, "/Help", "921,212 80x24  button  \"Help\""},
        {0, "/About", "1006,212 80x24  button  \"About\""},
        {1, "/Button1", "94,27 95x24  button  \"Close Setup <\""},
        {1, "/Button2", "204,27 80x24  empty"},
        {1, "/CameraFPS", "204,27 130x24  edit  \"Camera Frame Rate:\"  -> dev \"Camera Frame Rate\" = 25"},
        {1, "/CameraPresets", "349,27 130x24  edit  -> dev \"Camera Rate Presets\" = 25.00"},
        {1, "/SensorWidth", "503,27 135x24  edit  \"Sensor Width\"  -> dev \"Sensor Width\" = 23.7744"},
        {1, "/SensorHeight", "653,27 135x24  edit  \"Sensor Height\"  -> dev \"Sensor Height\" = 13.3604"},
        {1, "/SensorUnits", "798,27 80x24  label  \" mm \""},
        {1, "/Units", "881,27 205x24  edit  \"Units:\"  -> dev \"Units\" = Metric System"},
        {2, "/Button1", "94,27 95x24  button  \"Close Setup <\""},
        {2, "/CameraFPS", "204,27 250x24  edit  \"Crane Presets:\"  -> dev \"Camera Crane Presets\" = None"},
        {2, "/CameraPresets", "469,27 250x24  edit  \"Amount Of Tracks:\"  -> dev \"Amount Of Tracks\" = 1"},
        {2, "/SensorWidth", "743,27 135x24  button  \"Select Root\""},
        {2, "/SensorHeight", "893,27 135x24  empty"},
        {2, "/SensorUnits", "1038,27 80x24  empty"},
        {2, "/Units", "881,27 205x24  empty"},
        {3, "/Button1", "94,27 95x24  button  \"Camera Setup >\""},
        {3, "/Button2", "204,27 80x24  button  \"Crane Setup >\""},
        {3, "/CameraFPS", "204,27 250x24  empty"},
        {3, "/SensorWidth", "743,27 135x24  empty"},
    };
    for (const Case& c : cases) {
        std::string path = std::string("MainLayout") + c.region;
        SCOPED_TRACE(std::to_string(c.panel) + " " + path);
        auto it = out.panels[c.panel].find(path);
        ASSERT_NE(it, out.panels[c.panel].end()) << out.text;
        EXPECT_EQ(it->second, c.shown);
    }
    // The settings' controls show only while the arrow is open.
    EXPECT_EQ(out.panels[0].count("MainLayout/Arrow/content"), 0u);
}

TEST(PanelInOrhost, OpeningTheSettingsMakesRoomForThemAndClosingGivesItBack) {
#if defined(_WIN32)
    GTEST_SKIP() << "it expects the empty port list of a POSIX port folder; Windows lists its own COM ports";
#endif
    TempFolder folder;
    Output out = RunOrhost(folder, std::string(kOpen) +
                                       "click dev \"Settings\"\n"
                                       "panel dev\n"  // the idle event has not run yet
                                       "idle\n"
                                       "panel dev\n"
                                       "click dev \"Settings\"\n"
                                       "idle\n"
                                       "panel dev\n");
    ASSERT_EQ(out.status, 0) << out.text;
    ASSERT_EQ(out.panels.size(), 4u) << out.text;
    const int innerBottom = 241;  // the main layout's bottom inside the "MainLayout" frame

    EXPECT_EQ(RectOf(out.panels[1], "MainLayout/Arrow").y, 212);
    Rect open = RectOf(out.panels[2], "MainLayout/Arrow");
    Rect content = RectOf(out.panels[2], "MainLayout/Arrow/content");
    EXPECT_EQ(open.y, innerBottom - 115 - 5) << out.text;
    EXPECT_EQ(open.h, 115);
    EXPECT_EQ(content.w, 350);
    EXPECT_EQ(content.h, 90);
    EXPECT_LE(content.y + content.h, innerBottom) << "the settings are cut off";
    EXPECT_GT(content.y, RectOf(out.panels[2], "MainLayout/Main").y + RectOf(out.panels[2], "MainLayout/Main").h);
    EXPECT_EQ(out.panels[2]["MainLayout/Arrow/content/LogReveal"], "214,209 145x24  button  \"Log Reveal\"");
    EXPECT_EQ(out.panels[2]["MainLayout/Arrow/content/Ports"],
              "19,151 255x24  edit  \"Serial Ports:\"  -> dev \"Avaliable Ports\" = No ports avaliable");

    // Closed again: where it was built, the whole header showing, in line with "Help" and "About".
    Rect closed = RectOf(out.panels[3], "MainLayout/Arrow");
    EXPECT_EQ(closed.y, innerBottom - 29);
    EXPECT_EQ(closed.h, 24);
    EXPECT_EQ(out.panels[3]["MainLayout/Arrow"], out.panels[0]["MainLayout/Arrow"]);
    EXPECT_EQ(RectOf(out.panels[3], "MainLayout/Main").h, closed.y - 5 - 56);
    // The arrow's handlers leave the process's output to the host.
    EXPECT_EQ(out.text.find("refresh\n"), std::string::npos) << out.text;
    EXPECT_EQ(out.text.find("view input"), std::string::npos) << out.text;
}

TEST(PanelInOrhost, TheSensorUnitsLabelFollowsUnitsOnTheNextIdleEvent) {
    TempFolder folder;
    Output out = RunOrhost(folder, std::string(kOpen) +
                                       "click dev \"Camera Setup >\"\n"
                                       "edit dev \"Units:\" \"Imperial System\"\n"
                                       "panel dev\n"
                                       "idle\n"
                                       "panel dev\n"
                                       "set dev \"Units\" \"Metric System\"\n"
                                       "idle\n"
                                       "panel dev\n");
    ASSERT_EQ(out.status, 0) << out.text;
    ASSERT_EQ(out.panels.size(), 4u) << out.text;
    // Before the idle event, after it, and back.
    const char* labels[] = {nullptr, " mm ", " inches ", " mm "};
    for (size_t i = 1; i < out.panels.size(); ++i)
        EXPECT_EQ(out.panels[i]["MainLayout/SensorUnits"], std::string("798,27 80x24  label  \"") + labels[i] + "\"")
            << i;
}

TEST(PanelInOrhost, ButtonsRunTheDevicesOperations) {
#if defined(_WIN32)
    GTEST_SKIP() << "it expects the empty port list of a POSIX port folder and the reveal written to the trace "
                    "without a desktop; Windows lists its own COM ports and reveals through the shell";
#endif
    TempFolder folder;
    // A folder name with a backslash: the log's folder ends at the file name's '/', not at the '\'.
    const std::string logs = folder.File("takes\\day 1");
    std::filesystem::create_directories(logs);
    const int port = FreeUdpPort();
    Output out = RunOrhost(folder, std::string(kOpen) + "set dev \"Storage Path\" \"" + logs +
                                       "\"\n"
                                       "set dev \"Use UDP Communication\" true\n"
                                       "set dev \"Network Port\" " +
                                       std::to_string(port) +
                                       "\n"
                                       "set dev \"Log Communicate Enable\" true\n"
                                       "set dev \"Camera Crane Presets\" \"Verimast VX-8 Compact\"\n"
                                       "idle\n"
                                       "set dev \"Active\" true\n"
                                       "idle\n"
                                       "get \"Verimast:Model:Root\" \"Selected\"\n"
                                       "click dev \"Crane Setup >\"\n"
                                       "click dev \"Select Root\"\n"
                                       "get \"Verimast:Model:Root\" \"Selected\"\n"
                                       "click dev \"Settings\"\n"
                                       "trace\n"
                                       "click dev \"Refresh\"\n"
                                       "click dev \"Reveal\"\n"
                                       "click dev \"Log Reveal\"\n"
                                       "click dev \"Help\"\n"
                                       "click dev \"About\"\n"
                                       "trace\n");
    ASSERT_EQ(out.status, 0) << out.text;
    EXPECT_NE(out.text.find("Verimast:Model:Root \"Selected\" = false\nVerimast:Model:Root \"Selected\" = true\n"),
              std::string::npos)
        << out.text;

    // The port list enumerated again, the storage folder and the log's folder revealed, the two boxes.
    const std::string reveals = "[Init] Begin\n[Init] No ports has been found\nVerimast: folder " + logs +
                                "\nVerimast: log folder " + logs + "\n[host] message box \"Verimast Tracker\": ";
    size_t at = out.text.find(reveals);
    ASSERT_NE(at, std::string::npos) << out.text;
    const std::string boxes = out.text.substr(at + reveals.size());
    EXPECT_EQ(boxes.rfind("\"Verimast Device: ", 0), 0u) << boxes;
    EXPECT_NE(
        boxes.find(
            "\" -> \"Ok\" (default)\n[host] message box \"Verimast Tracker\": \"Verimast Tracker " VERIMAST_VERSION
            "\n"),
        std::string::npos)
        << boxes;
}

TEST(PanelInOrhost, RevealWithoutAStoragePathRevealsNothing) {
    TempFolder folder;
    Output out = RunOrhost(folder, std::string(kOpen) +
                                       "set dev \"Storage Path\" \"\"\n"
                                       "click dev \"Settings\"\n"
                                       "click dev \"Reveal\"\n"
                                       "click dev \"Log Reveal\"\n"
                                       "trace\n");
    ASSERT_EQ(out.status, 0) << out.text;
    EXPECT_EQ(out.text.find("log folder"), std::string::npos) << out.text;
    EXPECT_EQ(out.text.find("Verimast: folder"), std::string::npos) << out.text;
}

// An edit through the panel leaves the device as a set of the same value does.
TEST(PanelInOrhost, EditsSetTheDevicesPropertiesAsSettingThemDoes) {
    struct Case {
        const char* caption;
        const char* property;
        const char* value;
        const char* mode;  // the button that shows the editor
    } cases[] = {
        {"Active", "Active", "true", nullptr},
        {"Crane Presets:", "Camera Crane Presets", "\"Verimast VX-8 Compact\"", "Crane Setup >"},
        {"Amount Of Tracks:", "Amount Of Tracks", "3", "Crane Setup >"},
        {"Camera Frame Rate:", "Camera Frame Rate", "30", "Camera Setup >"},
        {"Units:", "Units", "\"Imperial System\"", "Camera Setup >"},
        {"Use UDP", "Use UDP Communication", "true", "Settings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        std::string dumps[2];
        for (int how = 0; how < 2; ++how) {
            TempFolder folder;
            std::string change = how == 0 ? std::string("edit dev \"") + c.caption + "\" " + c.value + "\n"
                                          : std::string("set dev \"") + c.property + "\" " + c.value + "\n";
            Output out =
                RunOrhost(folder, std::string(kOpen) + "set dev \"Network Port\" " + std::to_string(FreeUdpPort()) +
                                      "\n" + (c.mode ? std::string("click dev \"") + c.mode + "\"\n" : "") + change +
                                      "idle\nidle\ndump dev\n");
            ASSERT_EQ(out.status, 0) << out.text;
            std::string dump = Between(out.text, "dev (VerimastSolver)\n", "[host]");
            // Each run has its own folder and port.
            for (size_t at; (at = dump.find(folder.Path())) != std::string::npos;)
                dump.replace(at, folder.Path().size(), "FOLDER");
            size_t port = dump.find("\"Network Port\" int = ");
            if (port != std::string::npos) dump.erase(port, dump.find('\n', port) - port);
            ASSERT_NE(dump.find(std::string("\"") + c.property + "\""), std::string::npos) << out.text;
            dumps[how] = dump;
        }
        EXPECT_EQ(dumps[0], dumps[1]);
    }
}

// The caption widths show in the picture: each editor's value field starts where its caption's room ends.
TEST(PanelInOrhost, ThePictureGivesEachCaptionItsWidth) {
    TempFolder folder;
    const std::string camera = folder.File("camera.png"), crane = folder.File("crane.png");
    Output out = RunOrhost(folder, std::string(kOpen) +
                                       "click dev \"Camera Setup >\"\n"
                                       "panel dev --png " +
                                       ScriptWord(camera) +
                                       "\n"
                                       "panel dev\n"
                                       "click dev \"Close Setup <\"\n"
                                       "click dev \"Crane Setup >\"\n"
                                       "panel dev --png " +
                                       ScriptWord(crane) +
                                       "\n"
                                       "panel dev\n");
    ASSERT_EQ(out.status, 0) << out.text;
    ASSERT_EQ(out.panels.size(), 3u) << out.text;
    struct Case {
        int panel;
        const char* picture;
        const char* region;
        int captionWidth;
    } cases[] = {
        {1, "camera.png", "CameraFPS", 105},    {1, "camera.png", "CameraPresets", 0},
        {1, "camera.png", "SensorWidth", 70},   {1, "camera.png", "SensorHeight", 80},
        {1, "camera.png", "Units", 40},         {2, "crane.png", "CameraFPS", 80},
        {2, "crane.png", "CameraPresets", 100},
    };
    const uint8_t kField[3] = {40, 40, 40};  // an editor's value field
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.region);
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        std::string why;
        ASSERT_TRUE(orhost::ReadPngRgb(folder.File(c.picture), w, h, rgb, why)) << why;
        ASSERT_EQ(w, 1100);
        Rect r = RectOf(out.panels[c.panel], std::string("MainLayout/") + c.region);
        const int row = r.y + 4;  // inside the field, above the text
        int first = -1;
        for (int x = r.x; x < r.x + r.w && first < 0; ++x) {
            const uint8_t* p = &rgb[(size_t(row) * w + x) * 3];
            if (p[0] == kField[0] && p[1] == kField[1] && p[2] == kField[2]) first = x;
        }
        EXPECT_EQ(first, r.x + c.captionWidth + 1);  // one pixel of frame
    }
}

// A panel too narrow for the camera setup's row (600 x 200): its regions wrap
// onto rows below, none over another or past the panel's frame, the title
// image below them; closing the setup, and a wide panel, give the table's row;
// a panel made narrow in the camera setup wraps at the next idle event.
TEST(PanelInOrhost, ANarrowCameraSetupWrapsItsRowAndNothingOverlaps) {
    TempFolder folder;
    Output out = RunOrhost(folder,
                           "create \"Browsing/Templates/Devices\" \"Verimast Device\" dev\n"
                           "set dev \"Auto Connect\" false\n"
                           "idle\n"
                           "panel dev 600 200\n"
                           "click dev \"Camera Setup >\"\n"
                           "panel dev 600 200\n"
                           "click dev \"Close Setup <\"\n"
                           "panel dev 600 200\n"
                           "panel dev 1100 250\n"
                           "click dev \"Camera Setup >\"\n"
                           "panel dev 1100 250\n"
                           "panel dev 600 200\n"
                           "idle\n"
                           "panel dev 600 200\n");
    ASSERT_EQ(out.status, 0) << out.text;
    ASSERT_EQ(out.panels.size(), 7u) << out.text;
    const Panel& narrow = out.panels[1];
    const Rect frame = RectOf(narrow, "MainLayout");
    std::vector<std::pair<std::string, Rect>> shown;
    for (const auto& [path, what] : narrow)
        if (path.rfind("MainLayout/", 0) == 0 && path.find('/', 11) == std::string::npos &&
            what.find("  empty") == std::string::npos)
            shown.emplace_back(path, RectOf(narrow, path));
    ASSERT_EQ(shown.size(), 12u) << out.text;
    for (size_t i = 0; i < shown.size(); ++i) {
        const Rect& a = shown[i].second;
        SCOPED_TRACE(shown[i].first);
        EXPECT_TRUE(a.x >= frame.x && a.y >= frame.y && a.x + a.w <= frame.x + frame.w &&
                    a.y + a.h <= frame.y + frame.h)
            << "past the frame: " << narrow.at(shown[i].first);
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const Rect& b = shown[j].second;
            EXPECT_FALSE(a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h)
                << "over " << shown[j].first;
        }
    }
    EXPECT_GT(RectOf(narrow, "MainLayout/Main").y, RectOf(narrow, "MainLayout/Units").y);
    // The table's one row again: closed at 600, and the camera setup at 1100.
    EXPECT_EQ(out.panels[2].at("MainLayout/Main"), out.panels[0].at("MainLayout/Main"));
    EXPECT_EQ(out.panels[4].at("MainLayout/SensorWidth"),
              "503,27 135x24  edit  \"Sensor Width\"  -> dev \"Sensor Width\" = 23.7744");
    EXPECT_EQ(out.panels[4].at("MainLayout/Units"),
              "881,27 205x24  edit  \"Units:\"  -> dev \"Units\" = Metric System");
    // Made narrow while in the camera setup: wrapped at the next idle event, as at first.
    EXPECT_EQ(out.panels[6], narrow);
}

// Each of the settings' three switches shows its state: the picture with one
// switched on differs from the one with all off inside that switch's region only.
TEST(PanelInOrhost, EachSettingsSwitchShowsItsState) {
    const char* switches[][2] = {{"Alternative", "Use UDP Communication"},
                                 {"LogEnable", "Log Communicate Enable"},
                                 {"LogPackets", "Log Packets Enable"}};
    TempFolder folder;
    std::string script = std::string(kOpen) + "click dev \"Settings\"\nidle\npanel dev\npanel dev --png " +
                         ScriptWord(folder.File("off.png")) + "\n";
    for (auto& s : switches)
        script += std::string("set dev \"") + s[1] + "\" true\npanel dev --png " +
                  ScriptWord(folder.File(std::string(s[0]) + ".png")) + "\nset dev \"" + s[1] + "\" false\n";
    Output out = RunOrhost(folder, script);
    ASSERT_EQ(out.status, 0) << out.text;
    ASSERT_EQ(out.panels.size(), 2u) << out.text;
    int w = 0, h = 0;
    std::vector<uint8_t> off, on;
    std::string why;
    ASSERT_TRUE(orhost::ReadPngRgb(folder.File("off.png"), w, h, off, why)) << why;
    for (auto& s : switches) {
        SCOPED_TRACE(s[0]);
        int w2 = 0, h2 = 0;
        ASSERT_TRUE(orhost::ReadPngRgb(folder.File(std::string(s[0]) + ".png"), w2, h2, on, why)) << why;
        ASSERT_EQ(w2 * h2, w * h);
        Rect r = RectOf(out.panels[1], std::string("MainLayout/Arrow/content/") + s[0]);
        ASSERT_GT(r.w, 0) << out.text;
        int inside = 0, outside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t i = (size_t(y) * w + x) * 3;
                bool same = off[i] == on[i] && off[i + 1] == on[i + 1] && off[i + 2] == on[i + 2];
                bool in = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
                (in ? inside : outside) += !same;
            }
        EXPECT_GT(inside, 8) << "the tick";
        EXPECT_EQ(outside, 0);
    }
}

// Opened without a size, the panel takes the size its layout needs in each
// mode: no control over another, none past the panel's frame, the title
// image at least at its own size; laid out smaller, the same panel still works.
TEST(PanelInOrhost, WithoutASizeThePanelOpensAtTheSizeItsLayoutNeeds) {
    TempFolder folder;
    const char* create =
        "create \"Browsing/Templates/Devices\" \"Verimast Device\" dev\nset dev \"Auto Connect\" false\nidle\n";
    Output out = RunOrhost(folder, std::string(create) +
                                       "panel dev\n"
                                       "click dev \"Camera Setup >\"\npanel dev\n"
                                       "click dev \"Close Setup <\"\nclick dev \"Crane Setup >\"\npanel dev\n"
                                       "click dev \"Close Setup <\"\nclick dev \"Settings\"\nidle\npanel dev\n"
                                       "panel dev 400 200\nclick dev \"Settings\"\nidle\npanel dev\n");
    ASSERT_EQ(out.status, 0) << out.text;
    ASSERT_EQ(out.panels.size(), 6u) << out.text;
    const char* modes[] = {"main", "camera setup", "crane setup", "settings open"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(modes[i]);
        const Panel& panel = out.panels[i];
        Rect frame = RectOf(panel, "MainLayout");
        std::vector<std::pair<std::string, Rect>> shown;
        for (const auto& [path, text] : panel) {
            if (path == "MainLayout" || text.find("  empty") != std::string::npos ||
                text.find("  layout") != std::string::npos)
                continue;
            Rect r = RectOf(panel, path);
            EXPECT_GE(r.x, frame.x) << path;
            EXPECT_LE(r.x + r.w, frame.x + frame.w) << path;
            EXPECT_LE(r.y + r.h, frame.y + frame.h) << path;
            shown.emplace_back(path, r);
        }
        for (size_t a = 0; a < shown.size(); ++a)
            for (size_t b = a + 1; b < shown.size(); ++b) {
                const std::string &p = shown[a].first, &q = shown[b].first;
                if (q.rfind(p + "/", 0) == 0 || p.rfind(q + "/", 0) == 0) continue;  // an arrow and its content
                const Rect &r = shown[a].second, &s = shown[b].second;
                bool overlap = r.x < s.x + s.w && s.x < r.x + r.w && r.y < s.y + s.h && s.y < r.y + r.h;
                EXPECT_FALSE(overlap) << p << " and " << q;
            }
        Rect title = RectOf(panel, "MainLayout/Main");
        EXPECT_GE(title.h, 128) << "the title image at its own height";
    }
    // The camera row needs about 1100 pixels as one row: at the 800 the other
    // modes need it wraps, "Units" below "Camera Frame Rate:".
    Rect units = RectOf(out.panels[1], "MainLayout/Units"), rate = RectOf(out.panels[1], "MainLayout/CameraFPS");
    EXPECT_GT(units.y, rate.y) << out.text;
    // A size given sticks: the settings closed again at 400 x 200.
    EXPECT_NE(out.text.find("panel dev VerimastSolverLayout 400x200\n"), std::string::npos) << out.text;
    EXPECT_EQ(out.panels[5]["MainLayout/Arrow"], "14,162 205x24  arrow  \"Settings\"  closed height 25");
}
