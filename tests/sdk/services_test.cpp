#include "host_fixture.h"

#include <fbsdk/fbsdk.h>

#include <fstream>
#include <sstream>
#include <vector>

using namespace ORSDK2015;

using ServicesTest = HostFixture;

namespace {
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST_F(ServicesTest, ConfigFileIsARealFileThatSurvives) {
  {
    FBConfigFile config("@Device.txt");
    EXPECT_STREQ(config.Get("Settings", "Show HUD", "1"), "1");  // missing: the default
    EXPECT_EQ(config.Get("Settings", "Show HUD"), nullptr);
    ASSERT_TRUE(config.Set("Settings", "Show HUD", "0", "Draw the overlay"));
    ASSERT_TRUE(config.Set("Network", "Address", " 10.0.0.1 = x ", "Server"));
    ASSERT_TRUE(config.Set("Settings", "Storage Path", "/tmp/a b", nullptr));
  }
  // A second user of the file keeps the first one's keys.
  FBConfigFile other("@Device.txt");
  ASSERT_TRUE(other.Set("Settings", "Show HUD", "1"));
  FBConfigFile again("@Device.txt");
  EXPECT_STREQ(again.Get("Settings", "Show HUD"), "1");
  EXPECT_STREQ(again.Get("Network", "Address"), " 10.0.0.1 = x ");
  EXPECT_STREQ(again.Get("Settings", "Storage Path"), "/tmp/a b");
  EXPECT_EQ(ReadFile(mFolder + "/Device.txt"),
            "[Settings]\n; Draw the overlay\nShow HUD = 1\nStorage Path = /tmp/a b\n\n"
            "[Network]\n; Server\nAddress =  10.0.0.1 = x \n");
}

// A file edited by hand may repeat sections and keys: what is stored is what
// is read back, and the repeats stay as they were.
TEST_F(ServicesTest, ConfigFileStoresTheRepeatedKeyItReads) {
  std::ofstream(mFolder + "/Hand.txt") << "[Network]\nUse UDP = 1\n[Settings]\nShow HUD = 0\nShow HUD = 5\n"
                                          "[Network]\nPort = 1\nPort = 2\n";
  FBConfigFile config("@Hand.txt");
  ASSERT_TRUE(config.Set("Settings", "Show HUD", "1"));
  ASSERT_TRUE(config.Set("Network", "Port", "15246"));
  ASSERT_TRUE(config.Set("Network", "Broadcast", "0"));
  EXPECT_STREQ(FBConfigFile("@Hand.txt").Get("Settings", "Show HUD"), "1");
  EXPECT_STREQ(FBConfigFile("@Hand.txt").Get("Network", "Port"), "15246");
  EXPECT_EQ(ReadFile(mFolder + "/Hand.txt"),
            "[Network]\nUse UDP = 1\nBroadcast = 0\n\n[Settings]\nShow HUD = 1\nShow HUD = 5\n\n"
            "[Network]\nPort = 15246\nPort = 2\n");
}

// Read once: Get answers from what was read, and Set reads the file again
// only when another writer changed it, keeping that writer's keys.
TEST_F(ServicesTest, ConfigFileIsReadOnceAndAgainOnlyAfterAnotherWriter) {
  std::ofstream(mFolder + "/Once.txt") << "[S]\nA = 1\n";
  FBConfigFile config("@Once.txt");
  std::ofstream(mFolder + "/Once.txt") << "[S]\nA = 2\nB = 3\n";
  EXPECT_STREQ(config.Get("S", "A"), "1");
  EXPECT_EQ(config.Get("S", "B"), nullptr);
  ASSERT_TRUE(config.Set("S", "C", "4"));
  EXPECT_EQ(ReadFile(mFolder + "/Once.txt"), "[S]\nA = 2\nB = 3\nC = 4\n");
  EXPECT_STREQ(config.Get("S", "B"), "3");
  FBConfigFile other("@Once.txt");
  ASSERT_TRUE(other.Set("T", "D", "5"));
  ASSERT_TRUE(config.Set("S", "A", "6"));
  EXPECT_EQ(ReadFile(mFolder + "/Once.txt"), "[S]\nA = 6\nB = 3\nC = 4\n\n[T]\nD = 5\n");
}

TEST_F(ServicesTest, ConfigFileRefusesWhatItCannotKeep) {
  struct Case {
    const char* file;
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"@ok.txt", "", "Key", "v"},       {"@ok.txt", "A]", "Key", "v"}, {"@ok.txt", "S", "", "v"},
      {"@ok.txt", "S", "K=1", "v"},      {"@ok.txt", "S", " K", "v"},   {"@ok.txt", "S", "K", "two\nlines"},
      {"@../escape.txt", "S", "K", "v"}, {"@", "S", "K", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " [" + c.section + "] " + c.key);
    FBConfigFile config(c.file);
    EXPECT_FALSE(config.Set(c.section, c.key, c.value));
  }
  FBConfigFile readOnly("@ro.txt", false, true);
  EXPECT_FALSE(readOnly.Set("S", "K", "v"));
  EXPECT_FALSE(std::ifstream(mFolder + "/ok.txt").good());
}

TEST_F(ServicesTest, MessageBoxesAreAnsweredFromTheQueue) {
  struct Case {
    std::vector<std::string> queued;
    int expected;
    const char* logged;
  } cases[] = {
      {{}, 1, "-> \"Yes\" (default)"},
      {{"cancel"}, 2, "-> \"Cancel\" (answered)"},
      {{"2"}, 2, "-> \"Cancel\" (answered)"},
      {{"Maybe"}, 1, "matches no button"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    host::ClearDialogQueues();
    host::TakeNewTraceLines();
    for (const std::string& a : c.queued) host::QueueMessageBoxAnswer(a);
    EXPECT_EQ(FBMessageBox("Create a new Camera", "Continue?", "Yes", "Cancel"), c.expected);
    EXPECT_EQ(host::PendingMessageBoxAnswers(), 0u);
    std::vector<std::string> lines = host::TakeNewTraceLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
  }
}

TEST_F(ServicesTest, FilePopupsAreAnsweredOrCancelled) {
  FBFilePopup popup;
  popup.Style = kFBFilePopupSave;
  popup.Filter = "*.xml";
  EXPECT_FALSE(popup.Execute());
  host::QueueFilePopupAnswer("/data/offsets.xml");
  host::QueueFilePopupAnswer("");
  ASSERT_TRUE(popup.Execute());
  EXPECT_STREQ(popup.FullFilename.c_str(), "/data/offsets.xml");
  EXPECT_STREQ(popup.Path.c_str(), "/data");
  EXPECT_STREQ(popup.FileName.c_str(), "offsets.xml");
  EXPECT_FALSE(popup.Execute());
}

TEST_F(ServicesTest, TraceReachesTheTraceFileAndTheHost) {
  host::SetTraceFile(mFolder + "/trace.txt");
  std::string longText(5000, 'x');
  FBTrace("[Open] %s ", "Success");
  FBTrace("%s\n", longText.c_str());
  FBTrace("partial");
  std::vector<std::string> lines = host::TakeNewTraceLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "[Open] Success " + longText);
  FBTrace(" line\n");
  EXPECT_EQ(host::TakeNewTraceLines(), std::vector<std::string>{"partial line"});
  EXPECT_EQ(ReadFile(mFolder + "/trace.txt"), "[Open] Success " + longText + "\npartial line\n");
  host::SetTraceFile("");
}

namespace {
// A component with one-shot jobs in the manner of a device.
class Jobs : public FBComponent {
 public:
  Jobs() : FBComponent("jobs") {}
  void Once(HISender, HKEvent) {
    mSystem.OnUIIdle.Remove(this, static_cast<FBCallback>(&Jobs::Once));
    ++once;
    mSystem.OnUIIdle.Add(this, static_cast<FBCallback>(&Jobs::Later));  // runs from the next tick
  }
  void Later(HISender, HKEvent) {
    mSystem.OnUIIdle.Remove(this, static_cast<FBCallback>(&Jobs::Later));
    ++later;
  }
  void Waiting(HISender, HKEvent) {
    ++waited;
    if (!ready) return;  // stays queued
    mSystem.OnUIIdle.Remove(this, static_cast<FBCallback>(&Jobs::Waiting));
  }
  void Killer(HISender, HKEvent) {
    mSystem.OnUIIdle.Remove(this, static_cast<FBCallback>(&Jobs::Killer));
    mSystem.OnUIIdle.Remove(this, static_cast<FBCallback>(&Jobs::Later));
  }
  FBSystem mSystem;
  int once = 0, later = 0, waited = 0;
  bool ready = false;
};
}  // namespace

TEST_F(ServicesTest, IdleJobsRunUntilTheyRemoveThemselves) {
  auto* jobs = new Jobs;
  FBEventIdle& idle = FBSystem::TheOne().OnUIIdle;
  idle.Add(jobs, static_cast<FBCallback>(&Jobs::Once));
  idle.Add(jobs, static_cast<FBCallback>(&Jobs::Once));  // one pair, one registration
  idle.Add(jobs, static_cast<FBCallback>(&Jobs::Waiting));
  EXPECT_EQ(idle.GetCount(), 2);

  host::RunIdle();
  EXPECT_EQ(jobs->once, 1);
  EXPECT_EQ(jobs->later, 0);
  host::RunIdle();
  EXPECT_EQ(jobs->later, 1);
  jobs->ready = true;
  host::RunIdle();
  host::RunIdle();
  EXPECT_EQ(jobs->once, 1);
  EXPECT_EQ(jobs->later, 1);
  EXPECT_EQ(jobs->waited, 3);
  EXPECT_EQ(idle.GetCount(), 0);

  // A job removed by an earlier one in the same tick does not run.
  idle.Add(jobs, static_cast<FBCallback>(&Jobs::Killer));
  idle.Add(jobs, static_cast<FBCallback>(&Jobs::Later));
  host::RunIdle();
  EXPECT_EQ(jobs->later, 1);

  // The jobs of a deleted object are dropped.
  idle.Add(jobs, static_cast<FBCallback>(&Jobs::Later));
  jobs->FBDelete();
  host::RunIdle();
  EXPECT_EQ(idle.GetCount(), 0);
}
