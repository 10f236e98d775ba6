// What the plug-in library offers other programs besides the host's entry
// points: the data link's flat functions and class interface. A Windows DLL
// exports only what is marked for export, so the link's names must be marked
// in the build of the whole plug-in too.
#include <fbsdk/fbhost.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(PluginLibrary, ExportsTheLinkBesideTheEntryPoints) {
    std::vector<std::string> names;
    std::string error;
    ASSERT_TRUE(ORSDK2015::host::ListExportedSymbols(VERIMAST_PLUGIN, "", names, error)) << error;
    for (const char* name :
         {"EntryPointverimastdevice", "LIBRARY_INIT", "StartStream", "StopStream", "MapPacket", "UnMapPacket"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    for (const char* part :
         {"CVerimast_Hardware15FetchDataPacket", "UnPackData", "SetLogCallback", "ComputeHorizontalFOVd"})
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return n.find(part) != std::string::npos;
        })) << part;
}

}  // namespace
