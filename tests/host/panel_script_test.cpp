// A plug-in's device panel driven from a script, as a user drives it: the
// host builds the layout registered for the device's class, lays it out,
// presses its buttons and edits through its editors.
#include "host_fixture.h"

#include "orhost_run.h"

using namespace ORSDK2015;

using PanelScriptTest = HostFixture;

// Walks one panel through its life: built, clicked, edited, resized, its arrow opened and closed,
// then destroyed. Order matters in the script: "Mode" lies in the arrow's content and can be
// edited only while the arrow is open, and the arrow's region moves on the idle event that follows
// a click, not on the click itself.
TEST_F(PanelScriptTest, DevicePanelIsBuiltClickedEditedAndRefreshedOnIdle) {
  // The first trace prints the lines gathered while the plug-in loaded and the device was made, so
  // the last one shows only what the panel did. "panel dev 600 200" resizes the panel that is
  // open, and the later "panel dev" without numbers keeps that size.
  ProcessRun r = RunOrhost(mFolder,
                           "create \"Browsing/Templates/Devices\" \"Test Device\" dev\n"
                           "trace\n"
                           "panel dev\n"
                           "click dev \"Add One\"\n"
                           "edit dev \"Gain:\" 4.5\n"
                           "get dev \"Gain\"\n"
                           "set dev \"Gain\" 3\n"
                           "click dev \"More\"\n"
                           "idle\n"
                           "edit dev \"Mode\" Fast\n"
                           "click dev \"Wider\"\n"
                           "panel dev 600 200\n"
                           "get dev \"Mode\"\n"
                           "click dev More\n"
                           "idle\n"
                           "idle\n"
                           "panel dev\n"
                           "panel dev close\n"
                           "trace\n");
  EXPECT_EQ(r.status, 0) << r.output;
  // What comes before the first listing is the loading trace, which other tests check. From here
  // to the end the output is compared whole, so an extra line fails the test too.
  std::size_t panel = r.output.find("panel dev");
  ASSERT_NE(panel, std::string::npos) << r.output;
  // The numbers follow the panel's size and its regions. At 240 high the bottom row sits at 240 -
  // 29 = 211, at 200 high at 171. "Wider" makes the first button 120 wide instead of 80, which
  // pushes its neighbours 40 to the right. The picture ends 5 above the arrow: 211 - 34 - 5 = 172
  // high, and 110 - 34 - 5 = 71 once the arrow has moved up to 110. Open, the arrow is 25 + 60 =
  // 85 high. Both clicks reach it at 75,12, on its head, although the middle of the open region
  // would be at 42.
  EXPECT_EQ(r.output.substr(panel),
            "panel dev TestDeviceLayout 800x240\n"
            "  Add  5,5 80x24  button  \"Add One\"\n"
            "  Wider  100,5 80x24  button  \"Wider\"\n"
            "  Gain  195,5 140x24  edit  \"Gain:\"  -> dev \"Gain\" = 1\n"
            "  Status  600,5 195x24  label  \"idle 0\"\n"
            "  Arrow  5,211 150x24  arrow  \"More\"  closed height 25\n"
            "  Picture  5,34 790x172  image  title \"Picture\"  file \"testpanel.png\"\n"
            "  Close  715,211 80x24  button  \"Close\"\n"
            "  Help  630,211 80x24  button  \"Help\"\n"
            "dev \"Gain\" = 4.5\n"
            // Opened: the idle event moved the arrow's region up; the picture above it shrank.
            "panel dev TestDeviceLayout 600x200\n"
            "  Add  5,5 120x24  button  \"Add One\"\n"
            "  Wider  140,5 80x24  button  \"Wider\"\n"
            "  Gain  235,5 140x24  edit  \"Gain:\"  -> dev \"Gain\" = 3\n"
            "  Status  400,5 195x24  label  \"idle 1\"\n"
            "  Arrow  5,110 150x85  arrow  \"More\"  open height 85\n"
            "    Arrow/content  5,135 220x60  layout\n"
            "      Arrow/content/Mode  10,140 210x24  edit  \"Mode\"  -> dev \"Mode\" = Fast\n"
            "      Arrow/content/Ask  10,169 60x24  edit  \"Ask\"  -> dev \"Ask\" = \n"
            "  Picture  5,34 590x71  image  title \"Picture\"  file \"testpanel.png\"\n"
            "  Close  515,171 80x24  button  \"Close\"\n"
            "  Help  430,171 80x24  button  \"Help\"\n"
            "dev \"Mode\" = Fast\n"
            // Closed again (by its region's name this time): back to 29 above the bottom.
            "panel dev TestDeviceLayout 600x200\n"
            "  Add  5,5 120x24  button  \"Add One\"\n"
            "  Wider  140,5 80x24  button  \"Wider\"\n"
            "  Gain  235,5 140x24  edit  \"Gain:\"  -> dev \"Gain\" = 3\n"
            "  Status  400,5 195x24  label  \"idle 3\"\n"
            "  Arrow  5,171 150x24  arrow  \"More\"  closed height 25\n"
            "  Picture  5,34 590x132  image  title \"Picture\"  file \"testpanel.png\"\n"
            "  Close  515,171 80x24  button  \"Close\"\n"
            "  Help  430,171 80x24  button  \"Help\"\n"
            "testlayout: FBCreate for dev\n"
            "testlayout: arrow input 2 at 75 12\n"
            "testlayout: arrow input 3 at 75 12\n"
            "testlayout: arrow refresh\n"
            "testlayout: arrow input 2 at 75 12\n"
            "testlayout: arrow input 3 at 75 12\n"
            "testlayout: arrow refresh\n"
            "testlayout: FBDestroy\n");
}

// Deleting a device with its panel open must destroy the panel first, while the device it shows
// still exists. The idle that follows would reach a panel that was kept by mistake. A new device
// may then take the same name and get a panel of its own.
TEST_F(PanelScriptTest, PanelsCloseWithTheirDeviceAndStopTheirIdleWork) {
  ProcessRun r = RunOrhost(mFolder,
                           "create \"Browsing/Templates/Devices\" \"Test Device\" dev\n"
                           "panel dev\n"
                           "delete dev\n"
                           "idle\n"
                           "create \"Browsing/Templates/Devices\" \"Test Device\" dev\n"
                           "panel dev 300 100\n"
                           "trace\n");
  EXPECT_EQ(r.status, 0) << r.output;
  // The three lines must follow one another directly: the panel is made, the panel goes, then the
  // device goes.
  EXPECT_NE(r.output.find("testlayout: FBCreate for dev\ntestlayout: FBDestroy\ntestplugin: FBDestroy dev\n"),
            std::string::npos)
      << r.output;
  // The program ends with the second panel open: it is destroyed before the plug-in unloads.
  EXPECT_NE(r.output.find("panel dev TestDeviceLayout 300x100\n"), std::string::npos) << r.output;
}

// "Ask" is bound to an action, not a value, so its editor takes a click. "More" is clicked first
// because "Ask" shows only in the open arrow, and the answer is given before the click because the
// message box comes up during it; the plug-in receives "No" as 2.
TEST_F(PanelScriptTest, AnActionsEditorIsClickedLikeAButton) {
  ProcessRun r = RunOrhost(mFolder,
                           "create \"Browsing/Templates/Devices\" \"Test Device\" dev\n"
                           "panel dev\n"
                           "click dev More\n"
                           "answer No\n"
                           "click dev Ask\n"
                           "trace\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("\"Proceed?\" -> \"No\" (answered)\ntestplugin: answer 2\n"), std::string::npos) << r.output;
}

// Runs one short script per mistake and looks for the message with the number of the line that
// caused it. "Mode" fails both as a button and as an editor because the arrow that holds it is
// still closed: what counts is what shows, not what the layout contains. The sizes are refused
// from 0 down, as 1 is the smallest.
TEST_F(PanelScriptTest, MistakesNameTheLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"create \"Browsing/Templates/Elements\" \"Null\" n\npanel n\n",
       "script.txt:2: cannot open the panel of \"n\": no layout is registered for the class \"FBModelNull\" "
       "(group \"UI_Associated_ClassName\")"},
      {"create \"Browsing/Templates/Devices\" \"Test Device\" dev\nclick dev \"Add One\"\n",
       "script.txt:2: the panel of \"dev\" is not open (use: panel dev)"},
      {"create \"Browsing/Templates/Devices\" \"Test Device\" dev\npanel dev\nclick dev \"Mode\"\n",
       "script.txt:3: no button or arrow \"Mode\" shows in the panel of \"dev\""},
      {"create \"Browsing/Templates/Devices\" \"Test Device\" dev\npanel dev\nedit dev \"Mode\" Fast\n",
       "script.txt:3: no property editor \"Mode\" shows in the panel of \"dev\""},
      {"create \"Browsing/Templates/Devices\" \"Test Device\" dev\npanel dev\nedit dev \"Gain:\" lots\n",
       "script.txt:3: bad value for \"Gain\": "},
      {"create \"Browsing/Templates/Devices\" \"Test Device\" dev\npanel dev 0 100\n",
       "script.txt:2: a panel's width and height are whole numbers of pixels from 1 to 8192"},
      {"create \"Browsing/Templates/Devices\" \"Test Device\" dev\npanel dev close\n",
       "script.txt:2: the panel of \"dev\" is not open"},
      {"panel ghost\n", "script.txt:1: no object named \"ghost\""},
  };
  // Every case is a process of its own, so no object or open panel carries over to the next
  // script, although they share the folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ProcessRun r = RunOrhost(mFolder, c.script);
    EXPECT_EQ(r.status, 1);
    // Searched for anywhere in the output, because the folder's path stands before "script.txt".
    // Some messages are given only up to the part that matters, such as the one for the bad gain.
    EXPECT_NE(r.output.find(c.error), std::string::npos) << r.output;
  }
}
