// The device's properties as a user meets them in orhost: every property of a
// new device with its value, flags and limits (`dump`), a few of them set and
// read back, and a second device that reads what the first one kept, against
// the output kept in golden/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "golden_file.h"
#include "run_orhost.h"
#include "temp_folder.h"
#include "test_platform.h"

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

}  // namespace

TEST(PropertyDump, AsKept) {
#if defined(_WIN32)
    GTEST_SKIP() << "the dump names the ports of a POSIX port folder; Windows lists its own COM ports";
#endif
    TempFolder folder;
    std::filesystem::create_directories(folder.File("ports"));
    folder.Write("ports/COM4", "");
    folder.Write("ports/COM7", "");
    SetEnvironmentValue("VERIMAST_COM_DIR", folder.File("ports").c_str());
    OrhostRun run =
        RunOrhost(OrhostCall(ORHOST_PATH, PLUGIN_DIR, folder.File("config"), folder.File("script")), kScript);
    ClearEnvironmentValue("VERIMAST_COM_DIR");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string got = Replaced(run.output, folder.File("config"), "$CONFIG");
    EXPECT_EQ(got, Golden(std::string(DEVICE_GOLDEN_DIR) + "/property-dump.txt", got));
}
