// The host's file calls on the platform they run on: folders made along a
// path, a file replaced in one step, the per-user configuration folder.
#include <fbsdk/fbsdk.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host_fixture.h"
#include "test_platform.h"

using namespace ORSDK2015;

namespace {

// A file that cannot be opened reads as an empty string. Stream buffer iterators keep blanks and
// line ends, so comparisons cover the whole content.
std::string Read(const std::string& pPath) {
  std::ifstream in(pPath);  // text: Windows ends the settings lines with CR LF
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using FilesTest = HostFixture;

TEST_F(FilesTest, FoldersAreMadeAlongEverySeparator) {
  struct Case {
    const char* tail;
    const char* made;  // relative to the test folder, '/'-separated
  } cases[] = {
    {"/a/b/c", "a/b/c"},
    {"/a//d/", "a/d"},
#if defined(_WIN32)
    {"\\e\\f", "e/f"},
    {"/g\\h/i", "g/h/i"},
#endif
  };
  // The second row meets the folder a left by the first and must still succeed; its doubled and
  // trailing separators add no folder. The backslash rows are for Windows, since elsewhere a
  // backslash is an ordinary character in a name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    EXPECT_TRUE(host::MakeFolders(mFolder + c.tail));
    EXPECT_TRUE(std::filesystem::is_directory(mFolder + "/" + c.made));
  }
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // next line tries to make a folder below it.
  std::ofstream(mFolder + "/file") << "x";
  EXPECT_FALSE(host::MakeFolders(mFolder + "/file/sub"));
}

TEST_F(FilesTest, AFileIsReplacedInOneStepAndAFailureKeepsBoth) {
  const std::string target = mFolder + "/target.txt", next = mFolder + "/next.txt";
  std::ofstream(target) << "old";
  std::ofstream(next) << "new";
  std::string error;
  ASSERT_TRUE(host::MoveFileOver(next, target, error)) << error;
  EXPECT_EQ(Read(target), "new");
  EXPECT_FALSE(std::filesystem::exists(next));
  // A missing source must leave the target alone: it still reads "new" from the first move.
  EXPECT_FALSE(host::MoveFileOver(mFolder + "/absent.txt", target, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Read(target), "new");
}

TEST_F(FilesTest, EverySettingsSaveReplacesTheFile) {
  // Each Set writes a temporary file and moves it over the settings file:
  // the second and later ones over an existing file.
  FBConfigFile config("@Replace.txt");
  for (const char* value : {"1", "2", "3"}) ASSERT_TRUE(config.Set("Settings", "Key", value));
  FBConfigFile again("@Replace.txt");
  EXPECT_STREQ(again.Get("Settings", "Key"), "3");
  // The leading @ put the file in the configuration folder that the fixture chose. Comparing the
  // whole text shows that three saves leave one section and one key.
  EXPECT_EQ(Read(mFolder + "/Replace.txt"), "[Settings]\nKey = 3\n");
  EXPECT_FALSE(std::filesystem::exists(mFolder + "/Replace.txt.tmp"));
}

TEST_F(FilesTest, AbsolutePathsAreTheSystemsOwn) {
  EXPECT_FALSE(host::IsAbsolutePath("models/crane.gltf"));
  EXPECT_FALSE(host::IsAbsolutePath(""));
#if defined(_WIN32)
  EXPECT_TRUE(host::IsAbsolutePath("C:\\takes"));
  EXPECT_TRUE(host::IsAbsolutePath("c:/takes"));
  EXPECT_TRUE(host::IsAbsolutePath("\\\\server\\share"));
  // A drive letter without a separator is relative to that drive's current folder.
  EXPECT_FALSE(host::IsAbsolutePath("C:takes"));
#else
  EXPECT_TRUE(host::IsAbsolutePath("/takes"));
#endif
}

TEST_F(FilesTest, AFileDialogAnswerSplitsAtTheLastSeparator) {
  struct Case {
    const char* answer;
    const char* path;
    const char* name;
  } cases[] = {
    {"/takes/day 1/a.cgi", "/takes/day 1", "a.cgi"},
    {"a.cgi", "", "a.cgi"},
#if defined(_WIN32)
    {"C:\\takes\\a.cgi", "C:\\takes", "a.cgi"},
    {"C:\\takes/day 1\\a.cgi", "C:\\takes/day 1", "a.cgi"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Queued first, because Execute takes this answer in place of a user's choice. In the mixed
    // row the last backslash splits and Path keeps its forward slash; a bare name gives an empty
    // Path.
    host::QueueFilePopupAnswer(c.answer);
    FBFilePopup popup;
    ASSERT_TRUE(popup.Execute());
    EXPECT_EQ(popup.Path.str(), c.path);
    EXPECT_EQ(popup.FileName.str(), c.name);
    EXPECT_EQ(popup.FullFilename.str(), c.answer);
  }
}

#if defined(_WIN32)
// Not on the fixture, whose SetUp chooses a configuration folder and would hide the default. The
// chosen folder and the environment value both have to be cleared before the default shows.
TEST(WindowsPlaces, TheConfigurationFolderIsUnderAppData) {
  // A process that chose no folder: the user's roaming application data.
  host::SetConfigFolder("");
  ClearEnvironmentValue("ORHOST_CONFIG_DIR");
  const char* appData = std::getenv("APPDATA");
  ASSERT_NE(appData, nullptr);
  EXPECT_EQ(host::GetConfigFolder(), std::string(appData) + "\\orhost");
  EXPECT_TRUE(std::filesystem::is_directory(host::GetConfigFolder()));
  EXPECT_EQ(host::SystemFontFolder(), std::string(std::getenv("WINDIR")) + "\\Fonts");
}

TEST(WindowsPlaces, TheProgramAndTemporaryFoldersAreTheSystemsOwn) {
  const std::string program = FBSystem::TheOne().ApplicationPath.GetData().str();
  EXPECT_TRUE(std::filesystem::is_regular_file(program + "\\sdk_tests.exe")) << program;
  const std::string temp = FBSystem::TheOne().TempPath.GetData().str();
  EXPECT_TRUE(std::filesystem::is_directory(temp)) << temp;
  // No trailing backslash, as with the program folder above, so callers can append one and a name.
  EXPECT_NE(temp.back(), '\\');
}
#endif

}  // namespace
