// The device's properties as a user meets them in orhost: every property of a
// new device with its value, flags and limits (`dump`), a few of them set and
// read back, and a second device that reads what the first one kept. The
// output is kept beside this test; VERIMAST_UPDATE_GOLDEN=1 writes it anew.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run_orhost.h"
#include "temp_folder.h"

namespace {

const char* const kScript =
    "create \"Browsing/Templates/Devices\" \"Verimast Device\" first\n"
    "set first \"Auto Connect\" false\n"
    "dump first\n"
    "list\n"
    "set first \"Units\" \"Imperial System\"\n"
    "set first \"Amount Of Tracks\" 9\n"
    "set first \"Tracking Delay\" -4\n"
    "set first \"Space Scale\" 250\n"
    "set first \"Avaliable Ports\" COM7\n"
    "set first \"Network Address\" 10.0.0.7\n"
    "set first \"Network Port\" 0\n"
    "set first \"Rotation Order\" ZXY\n"
    "set first \"Mult Rotation\" 1 -1 2\n"
    "get first \"Sensor Width\"\n"
    "get first \"Amount Of Tracks\"\n"
    "get first \"Tracking Delay\"\n"
    "get first \"Network Port\"\n"
    "delete first\n"
    "create \"Browsing/Templates/Devices\" \"Verimast Device\" second\n"
    "dump second\n";

std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Replaced(std::string text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); !what.empty() && at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

}  // namespace

TEST(PropertyDump, AsKept) {
    TempFolder folder;
    std::filesystem::create_directories(folder.File("ports"));
    folder.Write("ports/COM4", "");
    folder.Write("ports/COM7", "");
    setenv("VERIMAST_COM_DIR", folder.File("ports").c_str(), 1);
    OrhostRun run =
        RunOrhost(OrhostCall(ORHOST_PATH, PLUGIN_DIR, folder.File("config"), folder.File("script")), kScript);
    unsetenv("VERIMAST_COM_DIR");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string got = Replaced(run.output, folder.File("config"), "$CONFIG");
    const std::string golden = std::string(DEVICE_GOLDEN_DIR) + "/property-dump.txt";
    if (std::getenv("VERIMAST_UPDATE_GOLDEN")) std::ofstream(golden, std::ios::binary) << got;
    EXPECT_EQ(got, FileText(golden));
}
