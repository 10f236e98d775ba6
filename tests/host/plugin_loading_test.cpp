/*
 * Loads the test plug-in into the test's own process and checks what the host makes of it: the
 * order its hooks run in, the classes and menu items that come and go with it, the objects created
 * from them, and the refusal of files that are not plug-ins. The plug-in tells what it does
 * through trace lines, which the fixture collects and strips of their prefix. Libraries are
 * unloaded after each test, so that the next one starts with none.
 */
#include "host_fixture.h"

#include <fbsdk/fbhost.h>

#include <fstream>
#include <iterator>

using namespace ORSDK2015;

namespace {

class PluginTest : public HostFixture {
 protected:
  // Unloading comes before the base fixture's teardown. It also runs when a test has unloaded
  // already or loaded nothing, so it must cope with an empty list.
  void TearDown() override {
    host::UnloadAllPlugins();
    HostFixture::TearDown();
  }
  // Takes the lines traced since the last call, so a second call shows only what happened in
  // between. Lines without the plug-in's 12-character prefix, such as the host's own, are dropped.
  static std::vector<std::string> PluginLines() {
    std::vector<std::string> out;
    for (const std::string& l : host::TakeNewTraceLines())
      if (l.rfind("testplugin: ", 0) == 0) out.push_back(l.substr(12));
    return out;
  }
};

}  // namespace

TEST_F(PluginTest, HooksRunOnceEachInOrder) {
  std::string error;
  ASSERT_TRUE(host::LoadPlugin(TESTPLUGIN_PATH, error)) << error;
  EXPECT_EQ(PluginLines(),
            (std::vector<std::string>{"LIBRARY_INIT", "EntryPoint 0", "LibInit", "LibOpen", "LibReady"}));
  std::vector<host::LoadedLibrary> loaded = host::GetLoadedPlugins();
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].entryPoints, std::vector<std::string>{"EntryPointtestplugin"});
  const host::RegisteredClass* device = host::FindClass("Browsing/Templates/Devices", "Test Device");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->icon, "openreality_noicon.png");
  EXPECT_NE(host::FindMenuItem("Test Importer"), nullptr);

  // Unloading must take back what the plug-in registered, and nothing else.
  host::UnloadAllPlugins();
  EXPECT_EQ(PluginLines(), (std::vector<std::string>{"LibClose", "LibRelease"}));
  EXPECT_EQ(host::FindClass("Browsing/Templates/Devices", "Test Device"), nullptr);
  EXPECT_EQ(host::FindMenuItem("Test Importer"), nullptr);
  EXPECT_NE(host::FindClass("Browsing/Templates/Elements", "Camera"), nullptr);  // the host's own stay
}

// The name "fail" makes the device's FBCreate fail. Together with the unknown class that is two
// failed creations, and the scene must end up with just the one good object more.
TEST_F(PluginTest, CreationGivesAnObjectOrLeavesNothing) {
  std::string error;
  ASSERT_TRUE(host::LoadPlugin(TESTPLUGIN_PATH, error)) << error;
  int before = FBScene::TheOne().Components.GetCount();
  FBComponent* dev = host::CreateObject("Browsing/Templates/Devices", "Test Device", "dev", error);
  ASSERT_NE(dev, nullptr) << error;
  EXPECT_STREQ(dev->ClassName(), "TestDevice");
  EXPECT_GE(dev->GetTypeId(), 100);
  EXPECT_TRUE(dev->Is(FBConstraintSolver::TypeInfo));
  EXPECT_EQ(FBScene::TheOne().ConstraintSolvers[0], dev);

  EXPECT_EQ(host::CreateObject("Browsing/Templates/Devices", "Test Device", "fail", error), nullptr);
  EXPECT_NE(error.find("FBCreate"), std::string::npos);
  EXPECT_EQ(host::CreateObject("Browsing/Templates/Devices", "Nothing", "x", error), nullptr);
  EXPECT_NE(error.find("no class"), std::string::npos);
  EXPECT_EQ(FBScene::TheOne().Components.GetCount(), before + 1);
}

TEST_F(PluginTest, BrokenLibrariesAreRefused) {
  std::ifstream in(TESTPLUGIN_PATH, std::ios::binary);
  std::string elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The cases go from a real library that is no plug-in to the first 200 bytes of the real
  // plug-in, whose header is still there but whose contents are cut off.
  struct Case {
    const char* name;
    std::string content;  // empty: no file at all
    const char* error;
  } cases[] = {
    {"library", "", "is not a plug-in"},
    {"missing", "", "cannot open"},
#if defined(_WIN32)
    {"text", "not a library\n", "not a 64-bit Windows library"},
#else
    {"text", "not a library\n", "not a 64-bit ELF"},
#endif
    {"truncated", elf.substr(0, 200), "damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = std::string(c.name) == "library" ? FBSDK_PATH : mFolder + "/" + c.name + ".so";
    if (!c.content.empty()) std::ofstream(path, std::ios::binary) << c.content;
    std::string error;
    EXPECT_FALSE(host::LoadPlugin(path, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // A refused file must not stay behind in the list of loaded plug-ins.
    EXPECT_TRUE(host::GetLoadedPlugins().empty());
  }
}
