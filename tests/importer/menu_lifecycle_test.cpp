// The importer's menu item lives from the plug-in's ready hook to its release
// hook. A process of its own: it unloads the plug-in.
#include <fbsdk/fbhost.h>
#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"

using namespace ORSDK2015;

TEST(ImporterMenuItem, MadeWhenReadyAndDeletedAtRelease) {
    // Loading traces a line: into a folder of the test's own, never the user's.
    TempFolder config;
    host::SetConfigFolder(config.Path());
    host::SetTraceFile("");
    std::string error;
    ASSERT_EQ(host::FindMenuItem("Verimast Importer"), nullptr);
    ASSERT_TRUE(host::LoadPlugin(VERIMAST_PLUGIN, error)) << error;
    FBMenuItem* item = host::FindMenuItem("Verimast Importer");
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsActive());
    EXPECT_EQ(host::GetMenuItems().size(), 1u);
    host::UnloadAllPlugins();
    EXPECT_TRUE(host::GetMenuItems().empty());
}
