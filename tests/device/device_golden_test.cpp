// What the device's property table drives, byte for byte: the settings file
// (what a device reads, writes key by key as properties change, says about
// values it refuses and writes whole when it is deleted, for a few starting
// files) and the property views, against the bytes kept in golden/.
#include <cstdio>
#include <utility>
#include <vector>

#include "golden_file.h"
#include "plugin_fixture.h"
#include "test_platform.h"

namespace {

struct Case {
    const char* name;                                        // the kept bytes: golden/settings-<name>.txt
    std::vector<const char*> ports;                          // serial ports listed
    const char* stored;                                      // the file before the device is created; null: none
    std::vector<std::pair<const char*, const char*>> edits;  // set after creation, in order
};

const char* const kEveryKeyChanged =
    "; kept by hand\n"
    "[Settings]\n"
    "; Which port will be used by default\n"
    "Default COM Port = 7\n"
    "Packed Raw Data = 1\n"
    "Units System = Imperial System\n"
    "Use TimeCode Frame Rate = 0\n"
    "Camera Frame Rate = 29.970000\n"
    "Sensor Width = 1.25\n"
    "Sensor Height = 0.5\n"
    "Auto Connect = 0\n"
    "Auto Save = 0\n"
    "Storage Path = /somewhere/else\n"
    "Show HUD = 0\n"
    "Show HUD Message Duration = 0.5\n"
    "Tracking Delay = 7\n"
    "Unknown Key = kept\n"
    "\n"
    "[Network]\n"
    "Port = 20000\n"
    "Bind Any Address = 0\n"
    "Broadcast = 1\n"
    "Use UDP = 1\n"
    "Address = 10.0.0.7\n"
    "\n"
    "[Crane Preview]\n"
    "Amount Of Tracks = 4\n"
    "\n"
    "[Elsewhere]\n"
    "Other = 1\n";

const char* const kEveryKeyRefused =
    "[Settings]\n"
    "Default COM Port = four\n"
    "Packed Raw Data = yes\n"
    "Units System = Furlongs\n"
    "Use TimeCode Frame Rate = nan\n"
    "Camera Frame Rate = 0\n"
    "Sensor Width = inf\n"
    "Sensor Height = 12 mm\n"
    "Auto Connect = -\n"
    "Show HUD Message Duration = -2\n"
    "Tracking Delay = 1e3\n"
    "[Network]\n"
    "Port = 99999999999\n"
    "Bind Any Address = on\n"
    "[Crane Preview]\n"
    "Amount Of Tracks = 12\n";

const Case kCases[] = {
    {"fresh-no-ports", {}, nullptr, {}},
    {"fresh", {"COM4", "COM7"}, nullptr, {}},
    {"stored", {"COM3", "COM7"}, kEveryKeyChanged, {}},
    {"refused", {"COM3"}, kEveryKeyRefused, {}},
    {"edits",
     {"COM4", "COM7"},
     nullptr,
     {{"Amount Of Tracks", "2"},
      {"Focus Scale", "42"},
      {"Units", "Imperial System"},
      {"Tracking Delay", "3"},
      {"Network Address", "10.1.2.3"},
      {"Avaliable Ports", "COM7"},
      {"Use UDP Communication", "true"},
      {"Camera Rate Presets", "30.00"},
      {"Stream Camera", "false"},
      {"Show HUD", "false"},
      {"Sensor Height", "0.75"},
      {"Network Port", "70000"}}},
};

// The kept bytes of golden/<name>.
std::string KeptBytes(const std::string& name, const std::string& got) {
    return Golden(std::string(DEVICE_GOLDEN_DIR) + "/" + name, got);
}

class SettingsFile : public HostTest {
protected:
    // The device's settings trace lines since the last call.
    static std::string SettingsTrace() {
        std::string said;
        for (const std::string& line : fb::host::TakeNewTraceLines())
            if (line.rfind("Verimast settings", 0) == 0) said += line + "\n";
        return said;
    }
};

}  // namespace

TEST_F(SettingsFile, BytesAsKept) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        fb::host::DeleteAllComponents();
        std::remove(config.File("VerimastTracker.txt").c_str());
        TempFolder listed;
        SetEnvironmentValue("VERIMAST_COM_DIR", listed.Path().c_str());
        for (const char* port : c.ports) listed.Write(port, "");
        if (c.stored) WriteConfig(c.stored);
        fb::host::TakeNewTraceLines();

        fb::FBComponent* d = NewDevice();
        ASSERT_NE(d, nullptr);
        std::string got = "== read\n" + SettingsTrace() + "== after creation\n" + ConfigText();
        for (const auto& [property, value] : c.edits) {
            Set(d, property, value);
            got += "== set \"" + std::string(property) + "\" " + value + "\n" + SettingsTrace() + ConfigText();
        }
        d->FBDelete();
        got += "== after deletion\n" + SettingsTrace() + ConfigText();
        got = Replaced(got, config.Path(), "$CONFIG");
        EXPECT_EQ(got, KeptBytes(std::string("settings-") + c.name + ".txt", got));
    }
    SetEnvironmentValue("VERIMAST_COM_DIR", ports.Path().c_str());
}

class PropertyViews : public HostTest {};

TEST_F(PropertyViews, AsKept) {
    std::string got;
    for (const auto& v : fb::FBPropertyViewManager::TheOne().GetViews("VerimastSolver"))
        got += v.folder + " | " + v.propertyName + "\n";
    EXPECT_EQ(got, KeptBytes("property-views.txt", got));
}
