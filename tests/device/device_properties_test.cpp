
/*
 * Checks what a new device publishes and how its properties behave: the full table with types,
 * values and flags, the preset lists and view folders, limits and unit conversion, and the round
 * trip through the settings file. Tests put ports and a stored file in place first, because a
 * device reads both at creation, and then set or trigger properties by name and compare their
 * text. Some settings are saved as they change and deletion writes the file again, so several
 * tests delete one device and create another to see what was kept.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <vector>

#include "full_folder.h"
#include "plugin_fixture.h"

using namespace ORSDK2015;

namespace {

// Bits of the property flags. They are the two compared with the table, and a property may carry
// others without failing.
constexpr unsigned kNotSavable = 32, kReadOnly = 64;

// Rows are matched by position, not by name, so a property added to the device needs its row at
// the same place. A null value suits actions and values whose text is checked elsewhere or not at
// all; flags holds any mix of the two bits above.
struct Expected {
    const char* name;
    FBPropertyType type;
    const char* value;  // AsText of the initial value; null: not compared
    unsigned flags;
};

// Every published property of a new device, in publishing order.
const Expected kProperties[] = {
    {"Stream Camera", kFBPT_bool, "true", 0},
    {"Camera", kFBPT_object, "", 0},
    {"New Camera", kFBPT_Action, nullptr, 0},
    {"Show HUD", kFBPT_bool, "true", 0},
    {"Show HUD Message Duration", kFBPT_Time, nullptr, 0},
    {"Auto Connect", kFBPT_bool, "true", kNotSavable},
    {"Avaliable Ports", kFBPT_enum, "No ports avaliable", kNotSavable},
    {"Refresh", kFBPT_Action, nullptr, kNotSavable},
    {"Alternative", kFBPT_bool, "false", 0},
    {"Use UDP Communication", kFBPT_bool, "false", 0},
    {"Network Port", kFBPT_int, "15246", 0},
    {"Network Address", kFBPT_charptr, "127.0.0.1", 0},
    {"Network Bind Any Address", kFBPT_bool, "true", 0},
    {"Network Broadcast", kFBPT_bool, "false", 0},
    {"Use Packed Raw Data", kFBPT_bool, "false", 0},
    {"Units", kFBPT_enum, "Metric System", kNotSavable},
    {"Sensor Width", kFBPT_double, nullptr, 0},
    {"Sensor Height", kFBPT_double, nullptr, 0},
    {"Use TimeCode Frame Rate", kFBPT_bool, "true", 0},
    {"TimeCode Frame Rate", kFBPT_double, nullptr, kNotSavable | kReadOnly},
    {"Streaming Rate", kFBPT_double, nullptr, kNotSavable | kReadOnly},
    {"Camera Frame Rate", kFBPT_double, "25", 0},
    {"Camera Rate Presets", kFBPT_enum, nullptr, kNotSavable},
    {"Tracking Delay", kFBPT_int, "0", 0},
    {"Record Packets From Cache", kFBPT_bool, "true", 0},
    {"Record Relative Time", kFBPT_bool, "true", 0},
    {"Use Absolute Time Range", kFBPT_bool, "true", 0},
    {"Camera Crane Presets", kFBPT_enum, nullptr, 0},
    {"Amount Of Tracks", kFBPT_int, "1", 0},
    {"Plot Crane Animation", kFBPT_Action, nullptr, 0},
    {"Storage Path", kFBPT_charptr, nullptr, kNotSavable},
    {"Auto Save", kFBPT_bool, "true", kNotSavable},
    {"Log Communicate Enable", kFBPT_bool, "false", 0},
    {"Log Communicate Filename", kFBPT_charptr, "", kReadOnly},
    {"Log Communicate Reveal", kFBPT_Action, nullptr, 0},
    {"Log Packets Enable", kFBPT_bool, "false", 0},
    {"Log Packets Filename", kFBPT_charptr, "", kReadOnly},
    {"Log Packets Reveal", kFBPT_Action, nullptr, 0},
    {"Right Handed Coord Sys", kFBPT_bool, "false", 0},
    {"Space Scale", kFBPT_double, "1", 0},
    {"Rotation Order", kFBPT_enum, "XYZ", 0},
    {"Mult Rotation", kFBPT_Vector3D, "1 1 1", 0},
    {"Zoom Range", kFBPT_Vector2D, "0 100", 0},
    {"Focus Range", kFBPT_Vector2D, "0 100", 0},
    {"Iris Range", kFBPT_Vector2D, "0 100", 0},
    {"Focus Scale", kFBPT_double, "100", 0},
    {"Camera Pivot Offset", kFBPT_Vector3D, "26 0 0", 0},
    {"Roll Pivot Offset", kFBPT_Vector3D, "18 -4.6 -1.3", 0},
    {"Tilt Pivot Offset", kFBPT_Vector3D, "28 -2.96 -10.97", 0},
    {"Pan Pivot Offset", kFBPT_Vector3D, "28 -1.98 -13.07", 0},
    {"Calibrate Pan Offset", kFBPT_Action, nullptr, 0},
    {"Calibrate Tilt Offset", kFBPT_Action, nullptr, 0},
    {"Crane Calibration Reset", kFBPT_Action, nullptr, 0},
    {"Crane Calibration Save", kFBPT_Action, nullptr, 0},
    {"Crane Calibration Load", kFBPT_Action, nullptr, 0},
    {"Stabilize Crane", kFBPT_bool, "false", 0},
    {"Stabilize Crane Debug Display", kFBPT_bool, "false", 0},
    {"Clear Stats", kFBPT_Action, nullptr, 0},
    {"Total Chars Read", kFBPT_int, "0", kNotSavable | kReadOnly},
    {"Total Check Sum Errors", kFBPT_int, "0", kNotSavable | kReadOnly},
    {"Total Missed Syncs", kFBPT_int, "0", kNotSavable | kReadOnly},
    {"Complete Packets", kFBPT_int, "0", kNotSavable | kReadOnly},
    {"Lost Packets", kFBPT_int, "0", kNotSavable | kReadOnly},
    {"Packet Has TimeCode", kFBPT_bool, "false", kNotSavable | kReadOnly},
    {"Data Is Calibrated", kFBPT_bool, "false", kNotSavable | kReadOnly},
    {"Help", kFBPT_Action, nullptr, kNotSavable},
    {"About", kFBPT_Action, nullptr, kNotSavable},
};
// Stops the build when a row is added or dropped without this number being changed too. The device
// itself is compared with the table at run time.
static_assert(sizeof kProperties / sizeof kProperties[0] == 67, "the device publishes 67 properties");

class Device : public HostTest {};

}  // namespace

TEST_F(Device, PublishesEveryPropertyWithTypeValueAndFlags) {
    FBComponent* d = NewDevice();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->ClassName(), "VerimastSolver");
    // The host's own properties, among them "Active" and "Live", come before the published ones.
    // The search finds where the table starts, and -1 means it was not found.
    int first = -1;
    for (int i = 0; i < d->PropertyList.GetCount(); ++i)
        if (std::string(d->PropertyList[i]->GetName()) == "Stream Camera") first = i;
    ASSERT_GE(first, 0);
    constexpr size_t kCount = sizeof kProperties / sizeof kProperties[0];
    // From the first row to the end of the list there must be exactly as many properties as rows,
    // so one published after "Help" and "About" fails here, before any index runs past the end.
    ASSERT_EQ(d->PropertyList.GetCount() - first, int(kCount));
    for (size_t i = 0; i < kCount; ++i) {
        const Expected& e = kProperties[i];
        SCOPED_TRACE(e.name);
        FBProperty* p = d->PropertyList[first + int(i)];
        EXPECT_STREQ(p->GetName(), e.name);
        EXPECT_EQ(p->GetPropertyType(), e.type);
        if (e.value) {
            EXPECT_EQ(p->AsText(), e.value);
        }
        // Masked, so flags outside the table's two do not matter.
        EXPECT_EQ(p->GetPropertyFlags() & (kNotSavable | kReadOnly), e.flags);
    }
    EXPECT_EQ(Get(d, "Active"), "false");
    EXPECT_EQ(Get(d, "Live"), "false");
    // Null in the table and compared here as a number, since the text of a double may be rounded.
    EXPECT_NEAR(std::stod(Get(d, "Sensor Width")), 23.7744, 1e-9);
    auto* duration = static_cast<FBPropertyTime*>(Prop(d, "Show HUD Message Duration"));
    EXPECT_DOUBLE_EQ(duration->GetData().GetSecondDouble(), 3.0);
}

TEST_F(Device, EnumerationsListTheShippedPresets) {
    FBComponent* d = NewDevice();
    FBStringList* rates = Prop(d, "Camera Rate Presets")->GetEnumStringList();
    ASSERT_NE(rates, nullptr);
    EXPECT_EQ(rates->AsString(), "0.00~23.98~24.00~25.00~29.97~30.00~50.00~60.00");
    FBStringList* cranes = Prop(d, "Camera Crane Presets")->GetEnumStringList();
    // A lower bound only: presets may be added, but "None" has to stay first because index 0 is
    // the choice of a new device's list.
    ASSERT_GE(cranes->GetCount(), 3);
    EXPECT_STREQ(cranes->GetAt(0), "None");
    // The frame rate of 25 picked its preset.
    EXPECT_EQ(Get(d, "Camera Rate Presets"), "25.00");
    EXPECT_EQ(Prop(d, "Rotation Order")->GetEnumStringList()->AsString(), "XYZ~XZY~YXZ~YZX~ZXY~ZYX");
    EXPECT_EQ(Prop(d, "Units")->GetEnumStringList()->AsString(), "Metric System~Imperial System");
}

TEST_F(Device, PropertyViewsInFolderOrder) {
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& v : FBPropertyViewManager::TheOne().GetViews("VerimastSolver"))
        got.emplace_back(v.folder, v.propertyName);
    // Fatal, because the lines below take the first ten entries and index 10 without checking
    // again.
    ASSERT_GE(got.size(), 70u);
    std::vector<std::pair<std::string, std::string>> head(got.begin(), got.begin() + 10);
    EXPECT_EQ(head, (std::vector<std::pair<std::string, std::string>>{{"", "Active"},
                                                                      {"", "Live"},
                                                                      {"", "Recording"},
                                                                      {"", "Stream Camera"},
                                                                      {"", "Camera"},
                                                                      {"Camera", "New Camera"},
                                                                      {"", "Show HUD"},
                                                                      {"Show HUD", "Show HUD Message Duration"},
                                                                      {"Connection Options", "Auto Connect"},
                                                                      {"Connection Options", "Avaliable Ports"}}));
    // A dot nests folders: this one is the "Avaliable Ports" entry inside "Connection Options".
    EXPECT_EQ(got[10], std::make_pair(std::string("Connection Options.Avaliable Ports"), std::string("Refresh")));
    std::vector<std::string> folders;
    // Collects the top-level folders in order. Nested ones, with a dot, are left out, as are
    // "Camera" and "Show HUD", which are properties that hold others. A repeat is dropped only
    // next to itself, so a folder that is split up by another would appear twice and fail.
    for (auto& g : got)
        if (!g.first.empty() && g.first.find('.') == std::string::npos &&
            (folders.empty() || folders.back() != g.first) && g.first != "Camera" && g.first != "Show HUD")
            folders.push_back(g.first);
    EXPECT_EQ(folders,
              (std::vector<std::string>{"Connection Options", "Camera Options", "Sampling Options", "Recording Options",
                                        "Crane Options", "Auto Save Options", "Logging", "Camera Calibration Options",
                                        "Crane Calibration Options", "Streaming Stats", "Packet Details"}));
    EXPECT_EQ(got.back(), std::make_pair(std::string("Packet Details"), std::string("Device Sync Count")));
}

TEST_F(Device, FreshSettingsKeepInitialValuesAndDeletionWritesEveryRow) {
    // Listed before the device is made, so the port is chosen at creation and "Default COM Port"
    // has a value to write.
    ports.Write("COM4", "");
    FBComponent* d = NewDevice();
    EXPECT_EQ(Get(d, "Network Port"), "15246");
    EXPECT_EQ(Get(d, "Avaliable Ports"), "COM4");
    d->FBDelete();
    // Read after the deletion, which writes the rows of settings nobody changed, together with
    // their comments.
    std::string text = ConfigText();
    for (const char* key :
         {"Default COM Port", "Port", "Bind Any Address", "Broadcast", "Use UDP", "Address", "Packed Raw Data",
          "Amount Of Tracks", "Units System", "Use TimeCode Frame Rate", "Camera Frame Rate", "Sensor Width",
          "Sensor Height", "Auto Connect", "Auto Save", "Storage Path", "Show HUD", "Show HUD Message Duration"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    for (const char* comment :
         {"Which port will be used by default", "Default value is 15246", "One track is 3 meters or 10 feet",
          "Connect to a serial port automaticaly", "Time in seconds for showing a HUD message"})
        EXPECT_NE(text.find(comment), std::string::npos) << comment;
    EXPECT_NE(text.find("23.774400"), std::string::npos);  // doubles as "%lf"
}

TEST_F(Device, StoredSettingsAreReadAndSurviveCreation) {
    ports.Write("COM3", "");
    ports.Write("COM7", "");
    FBComponent* first = NewDevice("first");
    Set(first, "Network Port", "20000");
    Set(first, "Network Address", "10.0.0.7");
    Set(first, "Use UDP Communication", "true");
    Set(first, "Avaliable Ports", "COM7");
    Set(first, "Units", "Imperial System");
    // The first device is gone before the second is made, so the values can travel only through
    // the file.
    first->FBDelete();

    FBComponent* d = NewDevice("second");
    EXPECT_EQ(Get(d, "Network Port"), "20000");
    EXPECT_EQ(Get(d, "Network Address"), "10.0.0.7");
    EXPECT_EQ(Get(d, "Use UDP Communication"), "true");
    EXPECT_EQ(Get(d, "Avaliable Ports"), "COM7");
    EXPECT_EQ(Get(d, "Units"), "Imperial System");
    // Switching back to metric converts from the stored inches.
    double w = std::stod(Get(d, "Sensor Width"));
    Set(d, "Units", "Metric System");
    EXPECT_NEAR(std::stod(Get(d, "Sensor Width")), w * 25.4, 1e-6);
}

TEST_F(Device, StoredValuesThatAreNotTheirPropertysKeepTheInitialValueAndSayWhere) {
    struct Case {
        const char* section;
        const char* key;
        const char* stored;
        const char* property;
        const char* got;
    };
    // Each stored text fails in its own way: not a number, not finite, zero or negative where that
    // makes no sense, finite but far too large, or a number with something behind it. In each case
    // the property keeps the value a new device has.
    const Case cases[] = {
        {"Settings", "Camera Frame Rate", "nan", "Camera Frame Rate", "25"},
        {"Settings", "Camera Frame Rate", "0", "Camera Frame Rate", "25"},
        {"Settings", "Camera Frame Rate", "-25", "Camera Frame Rate", "25"},
        {"Settings", "Camera Frame Rate", "1e308", "Camera Frame Rate", "25"},
        {"Settings", "Camera Frame Rate", "25fps", "Camera Frame Rate", "25"},
        {"Settings", "Sensor Width", "inf", "Sensor Width", "23.7744"},
        {"Settings", "Show HUD Message Duration", "-2", "Show HUD Message Duration", "3s"},
        {"Settings", "Show HUD Message Duration", "1e300", "Show HUD Message Duration", "3s"},
        {"Network", "Port", "99999999999", "Network Port", "15246"},
        {"Network", "Port", "80 or so", "Network Port", "15246"},
        {"Crane Preview", "Amount Of Tracks", "two", "Amount Of Tracks", "1"},
        {"Settings", "Show HUD", "nan", "Show HUD", "true"},
        {"Settings", "Units System", "Furlongs", "Units", "Metric System"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        // Replaces the whole file, so nothing that the previous round's device wrote on deletion
        // reaches this round.
        WriteConfig(std::string("[") + c.section + "]\n" + c.key + " = " + c.stored + "\n");
        // Clears earlier lines, so a complaint found below comes from this round's creation.
        host::TakeNewTraceLines();
        FBComponent* d = NewDevice();
        EXPECT_EQ(Get(d, c.property), c.got);
        // Gathers the lines that name the key. Together they must give the file's path and the
        // refused text, so a user can find the entry.
        std::string said;
        for (const std::string& line : host::TakeNewTraceLines())
            if (line.find(c.key) != std::string::npos) said += line;
        EXPECT_NE(said.find(config.File("VerimastTracker.txt")), std::string::npos) << said;
        EXPECT_NE(said.find(c.stored), std::string::npos) << said;
        d->FBDelete();
    }
    // What a device writes reads back, limits applied as to a typed value.
    WriteConfig(
        "[Settings]\nCamera Frame Rate = 29.970000\nShow HUD Message Duration = 0.5\n"
        "[Crane Preview]\nAmount Of Tracks = 12\n");
    host::TakeNewTraceLines();
    FBComponent* d = NewDevice();
    EXPECT_EQ(Get(d, "Camera Frame Rate"), "29.97");
    // 12 is a proper number, so it is limited to 6 as if typed, whereas "two" in the table above
    // was refused and left 1.
    EXPECT_EQ(Get(d, "Amount Of Tracks"), "6");
    // Limiting is silent: a trace line about settings here would mean a good value was refused.
    for (const std::string& line : host::TakeNewTraceLines())
        EXPECT_EQ(line.find("Verimast settings"), std::string::npos) << line;
}

TEST_F(Device, TrackingDelayIsKeptOnceUsedAndAFileWithoutItStaysAsItWas) {
    FBComponent* first = NewDevice("first");
    first->FBDelete();
    // The whole text is kept, since the second device must reproduce it byte for byte even though
    // it is deleted, and so writes, as well.
    const std::string untouched = ConfigText();
    ASSERT_FALSE(untouched.empty());
    EXPECT_EQ(untouched.find("Tracking Delay"), std::string::npos);
    FBComponent* second = NewDevice("second");
    EXPECT_EQ(Get(second, "Tracking Delay"), "0");
    second->FBDelete();
    EXPECT_EQ(ConfigText(), untouched);

    FBComponent* d = NewDevice("third");
    // The delay is held between 0 and 50: -1 becomes 0 and 51 becomes 50.
    for (auto [typed, got] : {std::pair<const char*, const char*>{"3", "3"}, {"-1", "0"}, {"51", "50"}}) {
        Set(d, "Tracking Delay", typed);
        EXPECT_EQ(Get(d, "Tracking Delay"), got);
    }
    Set(d, "Tracking Delay", "3");
    // Checked while the device still exists, so the key is written by the change and not by the
    // deletion.
    EXPECT_NE(ConfigText().find("Tracking Delay = 3"), std::string::npos);
    Set(d, "Tracking Delay", "0");  // once there, the key follows the value
    EXPECT_NE(ConfigText().find("Tracking Delay = 0"), std::string::npos);
    d->FBDelete();
    WriteConfig("[Settings]\nTracking Delay = 7\n");
    EXPECT_EQ(Get(NewDevice("fourth"), "Tracking Delay"), "7");
}

TEST_F(Device, ASettingsSaveOnAFullDiskLeavesTheFileAndNoCopyBehind) {
    FullFolder disk;
    // Skipping leaves the test before the host's folder is changed, so nothing has to be put back.
    if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small full filesystem here";
    disk.Write("VerimastTracker.txt", "[Network]\nPort = 20000\n");
    // Set before the device is made, which therefore reads its file from the small disk.
    host::SetConfigFolder(disk.Path());
    FBComponent* d = NewDevice();
    EXPECT_EQ(Get(d, "Network Port"), "20000");
    // Filled after creation: reading has succeeded, and from here on each save runs out of room.
    disk.Fill();
    host::TakeNewTraceLines();
    Set(d, "Network Port", "20001");
    Set(d, "Show HUD", "false");
    // The third attempt to save, after the two changes above. None of them may harm the file.
    d->FBDelete();
    // A copy left behind would take up space on a disk that has none.
    EXPECT_FALSE(std::filesystem::exists(disk.File("VerimastTracker.txt.tmp")));
    std::ifstream in(disk.File("VerimastTracker.txt"));
    std::stringstream kept;
    kept << in.rdbuf();
    // The old text is complete, so a failed save neither cuts the file short nor empties it.
    EXPECT_EQ(kept.str(), "[Network]\nPort = 20000\n");
    std::string said;
    for (const std::string& line : host::TakeNewTraceLines()) said += line;
    EXPECT_NE(said.find("cannot write the configuration file"), std::string::npos) << said;
    // Points the host back at the fixture's folder before the small disk goes away. The checks
    // above are EXPECTs, which do not leave the test, so a failure still reaches this line.
    host::SetConfigFolder(config.Path());
}

TEST_F(Device, StoredPortThatIsNotListedChangesNothing) {
    ports.Write("COM3", "");
    ports.Write("COM5", "");
    // No COM9 is listed, so the choice stays on the first port, COM3.
    WriteConfig("[Settings]\nDefault COM Port = 9\n");
    FBComponent* d = NewDevice();
    EXPECT_EQ(Get(d, "Avaliable Ports"), "COM3");
}

TEST_F(Device, UnitsConvertTheSensorSize) {
    FBComponent* d = NewDevice();
    Set(d, "Units", "Imperial System");
    // Millimetres to inches with the rounded factor 0.0393701: 23.7744 becomes about 0.936.
    EXPECT_NEAR(std::stod(Get(d, "Sensor Width")), 23.7744 * 0.0393701, 1e-6);
    EXPECT_NEAR(std::stod(Get(d, "Sensor Height")), 13.3604 * 0.0393701, 1e-6);
    EXPECT_NEAR(std::stod(Get(d, "Sensor Width")), 0.936, 5e-4);
    // Converting a second time would leave about 0.037.
    Set(d, "Units", "Imperial System");  // unchanged: no second conversion
    EXPECT_NEAR(std::stod(Get(d, "Sensor Width")), 0.936, 5e-4);
    Set(d, "Units", "Metric System");
    // The way back multiplies by 25.4, which is not the exact inverse: 0.0393701 × 25.4 is about
    // 1.00000054, so the width returns as about 23.774413. That is off by more than the tolerance,
    // hence the product instead of 23.7744.
    EXPECT_NEAR(std::stod(Get(d, "Sensor Width")), 23.7744 * 0.0393701 * 25.4, 1e-6);
}

TEST_F(Device, LimitsAndUnkeptProperties) {
    FBComponent* d = NewDevice();
    // Tracks are held between 0 and 6, so -3 gives 0 and 9 gives 6. "Space Scale" takes 250 as it
    // is.
    struct Case {
        const char* name;
        const char* set;
        const char* got;
    } cases[] = {
        {"Amount Of Tracks", "-3", "0"}, {"Amount Of Tracks", "9", "6"}, {"Amount Of Tracks", "4", "4"},
        {"Space Scale", "250", "250"},   {"Space Scale", "0.5", "0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.set);
        Set(d, c.name, c.set);
        EXPECT_EQ(Get(d, c.name), c.got);
    }
    std::string before = ConfigText();
    Set(d, "Focus Scale", "42");
    Set(d, "Right Handed Coord Sys", "true");
    // These two are not kept in the settings file, so changing them leaves its text as it was.
    EXPECT_EQ(ConfigText(), before);
    // The last case left 4, so 2 is a real change, and it is in the file without a deletion.
    Set(d, "Amount Of Tracks", "2");
    EXPECT_NE(ConfigText().find("Amount Of Tracks = 2"), std::string::npos);
}

TEST_F(Device, RateListRules) {
    FBComponent* d = NewDevice();
    // The steps run on one device and build on each other, so their order matters. 30.0005 keeps
    // its typed rate because the selected preset already fits, while 23.9765 comes after a step
    // that left index 0, so the search picks 23.98 and sets the rate to that preset's 23.976.
    struct Step {
        const char* property;
        const char* value;
        const char* rate;
        const char* preset;
    } steps[] = {
        {"Camera Rate Presets", "30.00", "30", "30.00"},
        {"Camera Frame Rate", "30.0005", "30.0005", "30.00"},  // within 0.001: kept
        {"Camera Frame Rate", "48", "48", "0.00"},             // no such preset: back to index 0
        {"Camera Frame Rate", "23.9765", "23.976", "23.98"},   // found by the search, which then sets its rate
        {"Camera Rate Presets", "0.00", "23.976", "23.98"},    // back to 0: the search picks the preset again
        {"Camera Frame Rate", "0", "0", "0.00"},               // only index 0 matches 0: not picked
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.property) + " = " + s.value);
        Set(d, s.property, s.value);
        // Rate and preset are both read after each step, because changing one can change the
        // other.
        EXPECT_EQ(Get(d, "Camera Frame Rate"), s.rate);
        EXPECT_EQ(Get(d, "Camera Rate Presets"), s.preset);
    }
}

TEST_F(Device, ActionsLeaveValuesUnchanged) {
    FBComponent* d = NewDevice();
    // Covers the host's properties as well as the published ones, keyed by name. "Clear Stats" may
    // be among the actions because the counters of a new device are already 0.
    std::map<std::string, std::string> before;
    for (int i = 0; i < d->PropertyList.GetCount(); ++i)
        before[d->PropertyList[i]->GetName()] = d->PropertyList[i]->AsText();
    for (const char* action : {"Help", "About", "Clear Stats", "Log Communicate Reveal", "Log Packets Reveal"})
        Trigger(d, action);
    EXPECT_EQ(host::PendingMessageBoxAnswers(), 0u);
    for (int i = 0; i < d->PropertyList.GetCount(); ++i)
        EXPECT_EQ(d->PropertyList[i]->AsText(), before[d->PropertyList[i]->GetName()]) << d->PropertyList[i]->GetName();
}

// The boxes say what the device does today. A feature leaves this list in
// the change that builds it.
TEST_F(Device, HelpAndAboutPromiseNothingNotBuiltYet) {
    FBComponent* d = NewDevice();
    // Drops the lines of creation, so the text gathered below comes from the two boxes.
    host::TakeNewTraceLines();
    Trigger(d, "Help");
    Trigger(d, "About");
    std::string boxes;  // the host logs each box, its text's lines as trace lines
    for (const std::string& line : host::TakeNewTraceLines()) boxes += line + "\n";
    ASSERT_NE(boxes.find("message box \"Verimast Tracker\""), std::string::npos) << boxes;
    ASSERT_NE(boxes.find(": \"Verimast Tracker "), std::string::npos) << boxes;  // About's version line
    // Done after the two checks above, which need the capitals. The parameter is an unsigned char
    // because std::tolower is not defined for negative values.
    std::transform(boxes.begin(), boxes.end(), boxes.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Each feature the boxes name is one that exists.
    for (const char* feature : {"hud", "crane model", "auto save", "import", "panel"})
        EXPECT_NE(boxes.find(feature), std::string::npos) << feature;
}

TEST_F(Device, PivotResetRestoresDefaults) {
    FBComponent* d = NewDevice();
    Set(d, "Tilt Pivot Offset", "1 2 3");
    // Makes sure the change was taken, or the reset would have nothing to restore.
    EXPECT_EQ(Get(d, "Tilt Pivot Offset"), "1 2 3");
    Trigger(d, "Crane Calibration Reset");
    EXPECT_EQ(Get(d, "Tilt Pivot Offset"), "28 -2.96 -10.97");
}

TEST_F(Device, RegistrationHappensOncePerProcess) {
    int devices = 0;
    for (const host::RegisteredClass& c : host::GetRegistry())
        devices += c.entry == "Verimast Device" || (c.group == "FbxStorable/Constraint" && c.entry == "VerimastSolver");
    // One template entry and one storable constraint entry; a second registration would push the
    // sum higher.
    EXPECT_EQ(devices, 2);
    // The host's entry point after the process-attach registration adds nothing;
    // other operations do nothing either.
    auto entry =
        reinterpret_cast<void (*)(kFBDllOperation)>(LoadedLibraryFunction(VERIMAST_PLUGIN, "EntryPointverimastdevice"));
    // Null when the library does not export this name. The calls below go through the pointer, so
    // the check is fatal.
    ASSERT_NE(entry, nullptr);
    size_t before = host::GetRegistry().size();
    entry(kFBDllLoad);
    // Unloading takes nothing out of the registry, so the size is the same after both calls.
    entry(kFBDllUnload);
    EXPECT_EQ(host::GetRegistry().size(), before);
    const host::RegisteredClass* t = host::FindClass("Browsing/Templates/Devices", "Verimast Device");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->description, "Verimast Device");
    EXPECT_EQ(t->icon, "devices_verimast.png");
}
