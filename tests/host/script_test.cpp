#include "host_fixture.h"

#include "orhost_run.h"
#include "script.h"
#include "script_word.h"

#include <orhost/png.h>
#include <orhost/viewer.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ORSDK2015;

TEST(ScriptTokens, QuotesCommentsAndErrors) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
    bool ok;
  } cases[] = {
      {"create \"Browsing/Templates/Devices\" \"Verimast Device\" dev",
       {"create", "Browsing/Templates/Devices", "Verimast Device", "dev"},
       true},
      {"  set dev \"Offset\" 1 2 3   # trailing comment", {"set", "dev", "Offset", "1", "2", "3"}, true},
      {"# only a comment", {}, true},
      {"set a \"say \\\"hi\\\" \\\\ now\" \"\"", {"set", "a", "say \"hi\" \\ now", ""}, true},
      {"set a \"open", {}, false},
      {"set a \"x\"y", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> args;
    std::string error;
    EXPECT_EQ(orhost::Tokenize(c.line, args, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(args, c.args);
    }
  }
}

using ScriptTest = HostFixture;

TEST_F(ScriptTest, FailuresNameTheLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"idle\nfrobnicate\n", "test:2: unknown command \"frobnicate\""},
      {"evaluate\n", "test:1: usage: evaluate"},
      {"evaluate -3\n", "test:1: usage: evaluate"},
      {"evaluate 2 --rate 0\n", "test:1: the rate must be"},
      {"\n\nrecord maybe\n", "test:3: usage: record on|off"},
      {"fps 26\n", "test:1: no time mode runs at 26 frames per second"},
      {"fps fast\n", "test:1: usage: fps RATE"},
      {"get nobody \"Name\"\n", "test:1: no object named \"nobody\""},
      {"create \"Browsing/Templates/Elements\" \"Null\" n\nset n \"Lcl Translation\" 1 2\n",
       "test:2: bad value for \"Lcl Translation\": expected 3 numbers, got 2"},
      {"create \"Browsing/Templates/Elements\" \"Null\" n\ncreate \"Browsing/Templates/Elements\" \"Null\" n\n",
       "test:2: an object named \"n\" exists already"},
      {"create \"Browsing/Templates/Elements\" \"Null\" n\nset n \"Colour\" 1\n", "test:2: \"n\" has no property"},
      {"goto 00:61:00:00\n", "test:1: expected a time"},
      {"goto 00:00:00:30\n", "test:1: expected a time"},
      {"menu \"Nope\" /tmp/x\n", "test:1: no active menu item"},
      {"set a \"b\n", "test:1: unterminated quote"},
      {"viewer 0 10\n", "test:1: usage: viewer W H [CAMERA]"},
      {"viewer 10 9000\n", "test:1: usage: viewer"},
      {"viewer 10 10 nobody\n", "test:1: no camera named \"nobody\""},
      {"create \"Browsing/Templates/Elements\" \"Null\" n\nviewer 10 10 n\n", "test:2: \"n\" is not a camera"},
      {"manipulator \"Nothing\" on\n", "test:1: no manipulator \"Nothing\" is registered"},
      {"manipulator \"Nothing\" maybe\n", "test:1: usage: manipulator"},
      {"redraw 0\n", "test:1: usage: redraw [N]"},
      {"screenshot\n", "test:1: usage: screenshot FILE"},
      {"mouse 1 2 squeeze\n", "test:1: usage: mouse"},
      {"mouse 1 x press\n", "test:1: usage: mouse"},
      {"viewer 20 10\nmouse 20 5 press\n", "test:2: the point (20, 5) is outside the 20 x 10 pane"},
      {"current now\n", "test:1: usage: current"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    host::ResetState();
    std::ostringstream out;
    orhost::ScriptRunner runner(out);
    std::istringstream in(c.script);
    std::string error;
    EXPECT_FALSE(runner.Run(in, "test", error));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
  orhost::viewer::Close();
}

TEST_F(ScriptTest, BuiltInObjectsThroughTheScript) {
  std::ostringstream out;
  orhost::ScriptRunner runner(out);
  std::istringstream in(
      "create \"Browsing/Templates/Elements\" \"Null\" Root\n"
      "create \"Browsing/Templates/Elements\" \"Camera\" cam\n"
      "set cam \"Parent\" Root\n"
      "set Root \"Lcl Translation\" 10 0 0\n"
      "set cam \"Lcl Translation\" \"(1, 2, 3)\"\n"
      "set cam \"ResolutionMode\" \"HD 1920x1080\"\n"
      "get cam \"Parent\"\n"
      "get cam \"ResolutionMode\"\n"
      "goto 25f\n"
      "select cam\n"
      "delete Root\n"
      "get cam \"Parent\"\n");
  std::string error;
  ASSERT_TRUE(runner.Run(in, "test", error)) << error;
  EXPECT_EQ(out.str(),
            "cam \"Parent\" = Root\n"
            "cam \"ResolutionMode\" = HD 1920x1080\n"
            "cam \"Parent\" = \n");
  EXPECT_EQ(host::GetLocalTime().GetFrame(), 25);
  EXPECT_EQ(host::GetCurrentObject(), FBScene::TheOne().FindComponent("cam"));
}

// "goto start" and "goto stop" go to the playback range's ends, as the
// transport's buttons do.
TEST_F(ScriptTest, GotoTheEndsOfThePlaybackRange) {
  FBPlayerControl& player = FBPlayerControl::TheOne();
  player.LoopStart = FBTime(10, 0, 8, 10);
  player.LoopStop = FBTime(10, 0, 10, 9);
  struct Case {
    const char* script;
    FBTime at;
  } cases[] = {{"goto start\n", FBTime(10, 0, 8, 10)}, {"goto stop\n", FBTime(10, 0, 10, 9)}, {"goto 2\n", FBTime(0, 0, 2, 0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    std::ostringstream out;
    orhost::ScriptRunner runner(out);
    std::istringstream in(c.script);
    std::string error;
    ASSERT_TRUE(runner.Run(in, "test", error)) << error;
    EXPECT_EQ(host::GetLocalTime(), c.at);
  }
}

TEST_F(ScriptTest, PluginDeviceEvaluatesEndToEnd) {
  ProcessRun first = RunOrhost(mFolder,
                               "# a device writes its target's translation\n"
                               "create \"Browsing/Templates/Devices\" \"Test Device\" dev\n"
                               "create \"Browsing/Templates/Elements\" \"Null\" target\n"
                               "set dev \"Gain\" 2\n"
                               "set dev \"Offset\" 0 5 0\n"
                               "set dev \"Target\" target\n"
                               "set dev \"Active\" true\n"
                               "idle\n"
                               "evaluate 3 --rate 25\n"
                               "get target \"Lcl Translation\"\n"
                               "get dev \"Evaluations\"\n"
                               "answer No\n"
                               "action dev \"Ask\"\n"
                               "menu \"Test Importer\" /tmp/take.txt\n"
                               "trace\n");
  EXPECT_EQ(first.status, 0) << first.output;
  EXPECT_EQ(first.output,
            "target \"Lcl Translation\" = 6 5 0\n"
            "dev \"Evaluations\" = 3\n"
            "testplugin: LIBRARY_INIT\n"
            "testplugin: EntryPoint 0\n"
            "testplugin: LibInit\n"
            "testplugin: LibOpen\n"
            "testplugin: LibReady\n"
            "[host] loaded " TESTPLUGIN_PATH
            " (1 entry point)\n"
            "testplugin: FBCreate dev\n"
            "testplugin: Offset 0 5 0\n"
            "[host] message box \"Test Device\": \"Proceed?\" -> \"No\" (answered)\n"
            "testplugin: answer 2\n"
            "testplugin: import /tmp/take.txt\n");

  // The device kept its gain in the configuration folder; a new process reads it back.
  ProcessRun second = RunOrhost(mFolder,
                                "create \"Browsing/Templates/Devices\" \"Test Device\" dev\n"
                                "get dev \"Gain\"\n"
                                "set dev \"Evaluations\" 4\n");
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.output,
            "dev \"Gain\" = 2\n"
            "orhost: " +
                mFolder + kPathSeparator + "script.txt:3: \"Evaluations\" cannot be changed (read-only)\n");
}

TEST_F(ScriptTest, ViewerEndToEnd) {
  // A scene, a manipulator switched on and fed the pointer, evaluations that
  // redraw and advance the time it reads, and a picture of it all.
  std::string shot = mFolder + "/shot.png";
  // An imported fixture: a red square facing the view, z 60..100 and y 60..140 at x = 0.
  std::ofstream(mFolder + "/square.mtl") << "newmtl red\nKd 0.9 0.1 0.1\n";
  std::ofstream(mFolder + "/square.obj") << "mtllib square.mtl\no square\nv 0 60 60\nv 0 60 100\nv 0 140 100\n"
                                            "v 0 140 60\nusemtl red\nf 1 2 3 4\n";
  ProcessRun run = RunOrhost(mFolder, "import " + ScriptWord(mFolder + "/square.obj") +
                                          " Fixture\n"
                                          "create \"Browsing/Templates/Elements\" \"Null\" n\n"
                                          "set n \"Show\" true\n"
                                          "set n \"Lcl Translation\" 0 100 0\n"
                                          "create \"Browsing/Templates/Elements\" \"Camera\" view\n"
                                          "set view \"Lcl Translation\" -500 100 0\n"
                                          "set view \"Field Of View\" 90\n"
                                          "viewer 400 300 view\n"
                                          "manipulator \"Test Manip\" on\n"
                                          "set \"Test Manip\" \"Rect\" 10 20 30 40\n"
                                          "set \"Test Manip\" \"Select On Press\" n\n"
                                          "current\n"
                                          "mouse 15 25 press\n"
                                          "mouse 15 25 release\n"
                                          "current\n"
                                          "evaluate 50 --rate 25\n"
                                          "get \"Test Manip\" \"Exposes\"\n"
                                          "get \"Test Manip\" \"Last Expose Time\"\n"
                                          "screenshot " +
                                          ScriptWord(shot) +
                                          "\n"
                                          "trace\n"
                                          "mouse 400 10 move\n");
  EXPECT_EQ(run.status, 1);
  std::string trace = run.output.substr(run.output.find("[host] loaded"));
  trace = trace.substr(trace.find('\n') + 1);
  EXPECT_EQ(run.output.substr(0, run.output.find("testplugin: LIBRARY_INIT")),
            "current = \n"
            "current = n\n"
            // 50 evaluations, and a frame after each of the two pointer events.
            "Test Manip \"Exposes\" = 52\n"
            "Test Manip \"Last Expose Time\" = 2s\n");
  EXPECT_EQ(trace,
            "[host] manipulator \"Test Manip\": Test Manipulator\n"
            "testmanip: input 15 25 2 1 0\n"
            "testmanip: input 15 25 3 1 0\n"
            "orhost: " +
                mFolder + kPathSeparator + "script.txt:21: the point (400, 10) is outside the 400 x 300 pane\n");

  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  std::string error;
  ASSERT_TRUE(orhost::ReadPngRgb(shot, w, h, rgb, error)) << error;
  ASSERT_EQ(w, 400);
  ASSERT_EQ(h, 300);
  auto at = [&](int x, int y) {
    return std::vector<std::uint8_t>(&rgb[(y * 400 + x) * 3], &rgb[(y * 400 + x) * 3 + 3]);
  };
  EXPECT_EQ(at(10, 20), (std::vector<std::uint8_t>{255, 0, 255}));
  EXPECT_EQ(at(40, 20), (std::vector<std::uint8_t>(std::begin(orhost::viewer::palette::kBackground),
                                                   std::end(orhost::viewer::palette::kBackground))));
  bool axis = false;
  for (int x = 198; x <= 202; ++x)
    axis = axis || at(x, 146) == std::vector<std::uint8_t>(std::begin(orhost::viewer::palette::kAxisY),
                                                           std::end(orhost::viewer::palette::kAxisY));
  EXPECT_TRUE(axis);
  // The square lands on columns 224..240, rows 134..166, lit red.
  std::vector<std::uint8_t> red = at(232, 150);
  EXPECT_GT(red[0], 0.3 * 0.9 * 255);
  EXPECT_EQ(red[1], red[2]);
  EXPECT_LE(red[1] * 8, red[0]);
  EXPECT_NE(at(245, 150), red);
}

TEST_F(ScriptTest, ViewerOptionRedrawsEveryEvaluation) {
  ProcessRun run = RunOrhost(mFolder,
                             "manipulator \"Test Manip\" on\n"
                             "evaluate 3\n"
                             "get \"Test Manip\" \"Exposes\"\n"
                             "redraw 2\n"
                             "get \"Test Manip\" \"Exposes\"\n"
                             "manipulator \"Test Manip\" off\n"
                             "evaluate 3\n"
                             "get \"Test Manip\" \"Exposes\"\n",
                             {"--viewer"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.substr(0, run.output.find("testplugin: LIBRARY_INIT")),
            "Test Manip \"Exposes\" = 3\n"
            "Test Manip \"Exposes\" = 5\n"
            "Test Manip \"Exposes\" = 5\n");
}

// The command line carries words with spaces, and a folder word ending in
// its separator, to the host as they are.
TEST_F(ScriptTest, PathsWithSpacesReachTheHostWhole) {
#if defined(_WIN32)
  const std::string spaced = mFolder + kPathSeparator + "a b  c";  // Windows names hold no quotes
#else
  const std::string spaced = mFolder + kPathSeparator + "a \"b\" c";
#endif
  ASSERT_TRUE(std::filesystem::create_directory(spaced));
  const std::string script = spaced + kPathSeparator + "my script.txt";
  ProcessRun run = RunOrhost(OrhostCall(ORHOST_PATH, TESTPLUGIN_DIR, spaced + kPathSeparator, script), "idle\nfrob\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output.rfind("orhost: " + script + ":2: unknown command \"frob\"", 0), 0u) << run.output;
}
