#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preset_library.h"
#include "temp_folder.h"

namespace {

std::vector<std::string> g_trace;
void Capture(const char* line) { g_trace.push_back(line); }

PresetLibrary Load(const std::string& xml) {
    TempFolder folder;
    folder.Write("VerimastPresets.xml", xml);
    g_trace.clear();
    PresetLibrary lib;
    LoadPresets(lib, PresetsFilePath(folder.Path()), Capture);
    return lib;
}

}  // namespace

TEST(Presets, RateListWalkAndValueCarryOver) {
    struct Case { const char* name; const char* xml; std::vector<double> rates; } cases[] = {
        {"common rates",
         R"(<CameraRatePresets><preset Name="Custom" Value="0"/><preset Name="23.976" Value="23.976"/>
            <preset Name="25" Value="25"/></CameraRatePresets>)",
         {0, 23.976, 25}},
        {"another element name after the first preset counts",
         R"(<CameraRatePresets><preset Name="a" Value="24"/><rate Name="b" Value="30"/></CameraRatePresets>)",
         {24, 30}},
        {"elements before the first preset are skipped",
         R"(<CameraRatePresets><rate Name="x" Value="99"/><preset Name="a" Value="24"/></CameraRatePresets>)",
         {24}},
        {"missing Value repeats the previous rate",
         R"(<CameraRatePresets><preset Name="a" Value="50"/><preset Name="b"/></CameraRatePresets>)",
         {50, 50}},
        {"missing Value first gives 0",
         R"(<CameraRatePresets><preset Name="a"/><preset Name="b" Value="60"/></CameraRatePresets>)",
         {0, 60}},
        {"a nameless preset is skipped but its value carries",
         R"(<CameraRatePresets><preset Value="29.97"/><preset Name="b"/></CameraRatePresets>)",
         {29.97}},
        {"no section", R"(<CranePresets/>)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.xml).cameraRates, c.rates);
        EXPECT_TRUE(g_trace.empty());
    }
}

TEST(Presets, DefaultAttributeIsNotedByRateIndex) {
    PresetLibrary lib = Load(R"(<CameraRatePresets Default="25"><preset Value="1"/><preset Name="24" Value="24"/>
                                <preset Name="25" Value="25"/></CameraRatePresets>)");
    EXPECT_EQ(lib.defaultRateIndex, 1);
}

TEST(Presets, CraneFieldsDefaultsAndBeams) {
    PresetLibrary lib = Load(R"(<?xml version="1.0"?>
        <CranePresets>
          <preset Name="None"/>
          <preset Name="Scorpio 45">
            <Beams Count="3">
              <Beam id="1" min="0" max="150" border="120"/>
              <Beam id="2" min="10" max="140"/>
              <Beam id="0" min="5" max="5" border="5"/>
              <Beam id="5" min="5" max="5" border="5"/>
            </Beams>
            <Model Path="\Models\Scorpio45.fbx"/>
            <Height OnGround="95.5"/>
            <Tracks Support="1"/>
            <Columns Count="2"/>
            <Columns Count="3"/>
            <CameraPivotOffset X="1" Y="-2.5" Z="30"/>
          </preset>
        </CranePresets>)");
    ASSERT_EQ(lib.cranePresets.size(), 2u);
    const CranePreset& none = lib.cranePresets[0];
    EXPECT_STREQ(none.name, "None");
    EXPECT_EQ(none.maxTilt, 55.0f);
    EXPECT_EQ(none.cameraPivotOffset[2], 0.0f);
    EXPECT_EQ(none.beams[3].border, 100.0f);

    const CranePreset& c = lib.cranePresets[1];
    EXPECT_STREQ(c.name, "Scorpio 45");
    EXPECT_STREQ(c.modelPath, "\\Models\\Scorpio45.fbx");
    EXPECT_EQ(c.columnsCount, 2);  // the first Columns wins
    EXPECT_EQ(c.beamsCount, 3);
    EXPECT_EQ(c.tracksSupport, 1);
    EXPECT_EQ(c.heightOnGround, 95.5f);
    EXPECT_EQ(c.heightOnTracks, 0.0f);
    EXPECT_EQ(c.beams[0].max, 150.0f);
    EXPECT_EQ(c.beams[0].border, 120.0f);
    EXPECT_EQ(c.beams[1].min, 10.0f);
    EXPECT_EQ(c.beams[1].border, 200.0f);  // a Beam without border
    EXPECT_EQ(c.beams[2].border, 100.0f);  // no Beam element: slot default
    EXPECT_EQ(c.beams[3].max, 1.0f);       // ids 0 and 5 changed nothing
    EXPECT_EQ(c.cameraPivotOffset[1], -2.5f);

    EXPECT_EQ(lib.GetCranePreset(1), &lib.cranePresets[1]);
    EXPECT_EQ(lib.GetCranePreset(2), nullptr);
    EXPECT_EQ(lib.GetCranePreset(-1), nullptr);
}

TEST(Presets, LongNamesAreCutAtACharacterBoundaryWithATrace) {
    std::string name = std::string(62, 'a') + "\xC3\xA9" + "tail";  // the 2-byte é straddles byte 63
    std::string path = "\\" + std::string(300, 'p');
    PresetLibrary lib = Load("<CranePresets><preset Name=\"" + name + "\"><Model Path=\"" + path +
                             "\"/></preset></CranePresets>");
    ASSERT_EQ(lib.cranePresets.size(), 1u);
    EXPECT_EQ(std::string(lib.cranePresets[0].name), std::string(62, 'a'));
    EXPECT_EQ(std::string(lib.cranePresets[0].modelPath).size(), 259u);
    ASSERT_EQ(g_trace.size(), 2u);
    EXPECT_EQ(g_trace[0].rfind("[WARNING] crane preset name longer than 63 characters, cut: ", 0), 0u);
}

// A trace line too long for its buffer is cut but keeps its line end.
TEST(Presets, OverlongTraceLineStillEndsTheLine) {
    Load("<CranePresets><preset Name=\"" + std::string(700, 'n') + "\"/></CranePresets>");
    ASSERT_EQ(g_trace.size(), 1u);
    EXPECT_EQ(g_trace[0].size(), 511u);
    EXPECT_EQ(g_trace[0].back(), '\n');
}

TEST(Presets, MissingAndMalformedFilesAreTraced) {
    g_trace.clear();
    PresetLibrary lib;
    lib.cameraRates = {1, 2};
    LoadPresets(lib, PresetsFilePath("/nonexistent/verimast"), Capture);
    EXPECT_TRUE(lib.cameraRates.empty());
    EXPECT_EQ(g_trace, std::vector<std::string>{"[ERROR] while loading presets file - Verimast presets file is not found!\n"});

    lib = Load("<CameraRatePresets><preset Name=\"a\" Value=\"24\"/>");
    ASSERT_EQ(g_trace.size(), 1u);
    EXPECT_EQ(g_trace[0].rfind("[ERROR] while loading presets file - ", 0), 0u);
    EXPECT_GT(g_trace[0].size(), std::string("[ERROR] while loading presets file - \n").size());
}

TEST(Presets, ShippedFileListsCranesAndCommonRates) {
    g_trace.clear();
    PresetLibrary lib;
    LoadPresets(lib, PresetsFilePath(VERIMAST_ASSETS_DIR), Capture);
    EXPECT_TRUE(g_trace.empty());
    ASSERT_GE(lib.cranePresets.size(), 3u);  // placeholder + two cranes
    for (double r : {23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 60.0}) {
        bool found = false;
        for (size_t i = 1; i < lib.cameraRates.size(); ++i) found |= lib.cameraRates[i] == r;
        EXPECT_TRUE(found) << r;
    }
}
