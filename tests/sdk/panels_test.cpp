// Panels of the stand-in host: regions solved from their attachments, the
// layout's region calls, and the controls.
#include "host_fixture.h"

#include <fbsdk/fbhost_panels.h>
#include <fbsdk/fbsdk.h>

#include <limits>

using namespace ORSDK2015;

namespace {

// Builds one attachment. With no kind the value stands alone: a position from the parent's left or
// top, or a plain size. An empty reference means the parent, otherwise the named region. The
// referenced edge or size is multiplied first, then the value is added.
FBRegionAttach A(int pValue, FBAttachType pType = kFBAttachNone, const char* pRef = "", float pMult = 1.0f) {
  return FBRegionAttach{pValue, pType, pRef, pMult};
}

// A device panel's main strip: a row whose regions follow each other to the
// right, one measured from the right, a bottom row measured from the
// bottom, and a middle region that fills what the rows leave.
std::vector<FBRegionPlacement> MainStrip() {
  // For width and height an edge attachment says where the far edge lies, so the size is that edge
  // minus the region's own start: in a parent 800 wide Main ends at 795 and starts at 5, which
  // gives 790. Tests index the results by position in this list (Main is 5), so the order matters.
  return {
      {"Active", A(5, kFBAttachLeft), A(5, kFBAttachTop), A(65), A(24)},
      {"Button1", A(15, kFBAttachRight, "Active"), A(5, kFBAttachTop), A(95), A(24)},
      {"CameraFPS", A(15, kFBAttachRight, "Button1"), A(5), A(135), A(24)},
      {"CameraPresets", A(15, kFBAttachRight, "CameraFPS"), A(5), A(80), A(24)},
      {"Units", A(-210, kFBAttachRight), A(5), A(205), A(24)},
      // Added before the regions it refers to.
      {"Main", A(5), A(5, kFBAttachBottom, "CameraFPS"), A(-5, kFBAttachRight), A(-5, kFBAttachTop, "Arrow")},
      {"Arrow", A(5), A(-29, kFBAttachBottom), A(205), A(-5, kFBAttachBottom)},
      {"Help", A(-85, kFBAttachLeft, "About"), A(-29, kFBAttachBottom), A(80), A(-5, kFBAttachBottom)},
      {"About", A(-85, kFBAttachRight), A(-29, kFBAttachBottom), A(80), A(-5, kFBAttachBottom)},
  };
}

}  // namespace

TEST(RegionSolve, EveryAttachmentKindOfTheMainStrip) {
  std::vector<FBRegionRect> rects;
  std::string error;
  ASSERT_TRUE(FBSolveRegions(MainStrip(), 800, 240, rects, error)) << error;
  // The row runs 5 + 65 + 15 = 85, 85 + 95 + 15 = 195, 195 + 135 + 15 = 345, and Units starts at
  // 800 - 210 = 590. Arrow starts at 240 - 29 = 211, so Main runs from 5 + 24 + 5 = 34 to 211 - 5
  // = 206, a height of 172.
  const FBRegionRect expected[] = {
      {5, 5, 65, 24},    {85, 5, 95, 24},   {195, 5, 135, 24},  {345, 5, 80, 24},   {590, 5, 205, 24},
      {5, 34, 790, 172}, {5, 211, 205, 24}, {630, 211, 80, 24}, {715, 211, 80, 24},
  };
  ASSERT_EQ(rects.size(), std::size(expected));
  for (std::size_t i = 0; i < rects.size(); ++i) {
    SCOPED_TRACE(MainStrip()[i].name);
    EXPECT_EQ(rects[i].x, expected[i].x);
    EXPECT_EQ(rects[i].y, expected[i].y);
    EXPECT_EQ(rects[i].w, expected[i].w);
    EXPECT_EQ(rects[i].h, expected[i].h);
  }
}

TEST(RegionSolve, CentreSizeAndMultiplierKinds) {
  std::vector<FBRegionPlacement> regions = {
      {"Box", A(10), A(20), A(200), A(100)},
      {"Centred", A(-20, kFBAttachCenter, "Box"), A(0, kFBAttachCenter, "Box"), A(40), A(10)},
      {"Half", A(0, kFBAttachLeft, "Box"), A(0, kFBAttachBottom, "Box"), A(0, kFBAttachWidth, "Box", 0.5f),
       A(5, kFBAttachHeight, "Box", 0.25f)},
      {"Third", A(0, kFBAttachRight, "", 1.0f / 3.0f), A(0), A(0, kFBAttachRight), A(0, kFBAttachBottom)},
  };
  std::vector<FBRegionRect> rects;
  std::string error;
  ASSERT_TRUE(FBSolveRegions(regions, 300, 150, rects, error)) << error;
  // Box spans 10 to 210 and 20 to 120, so its centre is at 110, 70; Centred starts 20 to the left
  // of it, at 90.
  EXPECT_EQ(rects[1], (FBRegionRect{90, 70, 40, 10}));
  // Multiplied, then added: 0.5 * 200 = 100 wide and 0.25 * 100 + 5 = 30 high, starting at Box's
  // bottom, 120.
  EXPECT_EQ(rects[2], (FBRegionRect{10, 120, 100, 30}));
  // A third of the parent's right edge is 100, and the width is what remains up to 300.
  EXPECT_EQ(rects[3], (FBRegionRect{100, 0, 200, 150}));
}

TEST(RegionSolve, ParentTooSmallLeavesRegionsEmptyNotNegative) {
  std::vector<FBRegionRect> rects;
  std::string error;
  ASSERT_TRUE(FBSolveRegions(MainStrip(), 100, 40, rects, error)) << error;
  for (const FBRegionRect& r : rects) {
    EXPECT_GE(r.w, 0);
    EXPECT_GE(r.h, 0);
  }
  // Main starts at 34 but Arrow's top is at 40 - 29 = 11, so the far edge would be 6 and the
  // height -28; it is cut to 0.
  EXPECT_EQ(rects[5].h, 0);  // "Main" between the rows that overlap
}

TEST(RegionSolve, HugeValuesStayBounded) {
  const int big = std::numeric_limits<int>::max();
  std::vector<FBRegionPlacement> regions = {
      {"Far", A(big), A(-big), A(big, kFBAttachRight), A(big)},
      {"Next", A(big, kFBAttachRight, "Far", 2.0f), A(0), A(big, kFBAttachWidth, "Far", 2.0f), A(1)},
  };
  std::vector<FBRegionRect> rects;
  std::string error;
  ASSERT_TRUE(FBSolveRegions(regions, big, big, rects, error)) << error;
  for (const FBRegionRect& r : rects) {
    EXPECT_LE(r.x, 1 << 24);
    EXPECT_GE(r.y, -(1 << 24));
    EXPECT_LE(r.w, 1 << 24);
    // With x and w each at most 1 << 24, their sum is at most 1 << 25 and fits an int, where twice
    // the largest int would not.
    EXPECT_GT(r.Right(), 0) << "no overflow";
  }
}

TEST(RegionSolve, BadReferencesFailNamingTheRegion) {
  struct Case {
    const char* what;
    std::vector<FBRegionPlacement> regions;
    // Matched as a part of the message, so a row can give just the telling piece.
    const char* error;
  } cases[] = {
      {"unknown",
       {{"A", A(5, kFBAttachRight, "Nope"), A(0), A(10), A(10)}},
       "region \"A\": its X refers to the unknown region \"Nope\""},
      {"cycle",
       {{"A", A(5, kFBAttachRight, "B"), A(0), A(10), A(10)},
        {"B", A(0), A(0), A(10), A(-5, kFBAttachTop, "C")},
        {"C", A(0), A(0, kFBAttachBottom, "A"), A(10), A(10)}},
       "regions refer to each other in a cycle: \"A\" -> \"B\" -> \"C\" -> \"A\""},
      {"itself", {{"A", A(0), A(0), A(0, kFBAttachWidth, "A"), A(10)}}, "cycle: \"A\" -> \"A\""},
      {"wrong axis", {{"A", A(0, kFBAttachTop), A(0), A(10), A(10)}}, "region \"A\": its X cannot attach to a top"},
      {"wrong axis height", {{"A", A(0), A(0), A(10), A(0, kFBAttachWidth)}}, "its height cannot attach to a width"},
      {"duplicate", {{"A", A(0), A(0), A(1), A(1)}, {"A", A(0), A(0), A(1), A(1)}}, "two regions are named \"A\""},
      {"no name", {{"", A(0), A(0), A(1), A(1)}}, "a region has no name"},
  };
  // The cycle row passes through different axes: A's X needs B, B's height needs C, C's Y needs A.
  // No single number depends on itself, but references are followed between whole regions, so it
  // is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts with three entries so that the empty check shows a failed solve clearing the output,
    // not just leaving it alone.
    std::vector<FBRegionRect> rects(3);
    std::string error;
    EXPECT_FALSE(FBSolveRegions(c.regions, 100, 100, rects, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_TRUE(rects.empty());
  }
}

namespace {

// Passing true asks for the solved rectangle, false for the values as given. EXPECT is used
// because ASSERT returns without a value and cannot stand in a function that returns one.
FBRegionRect Solved(FBLayout& l, const char* pName) {
  FBRegionRect r;
  EXPECT_TRUE(l.GetRegionPositions(pName, true, &r.x, &r.y, &r.w, &r.h)) << pName;
  return r;
}

// Passes the same regions through the layout's own call, where value, kind, reference and
// multiplier follow for x, y, width and height in turn.
void AddMainStrip(FBLayout& l) {
  for (const FBRegionPlacement& s : MainStrip())
    ASSERT_TRUE(l.AddRegion(s.name.c_str(), s.name.c_str(), s.x.value, s.x.type, s.x.reference.c_str(), s.x.multiplier,
                            s.y.value, s.y.type, s.y.reference.c_str(), s.y.multiplier, s.w.value, s.w.type,
                            s.w.reference.c_str(), s.w.multiplier, s.h.value, s.h.type, s.h.reference.c_str(),
                            s.h.multiplier));
}

}  // namespace

using LayoutTest = HostFixture;

TEST_F(LayoutTest, MovesAndResizesShowAfterRestructure) {
  FBLayout l;
  AddMainStrip(l);
  std::string error;
  ASSERT_TRUE(l.Solve(800, 240, error)) << error;

  // A region placed right of one that is resized follows it.
  ASSERT_TRUE(l.SizeRegion("CameraFPS", 130, 24));
  // Replaces the value and keeps the attachment, so -120 is measured from the bottom as -29 was.
  ASSERT_TRUE(l.MoveRegion("Arrow", 5, -120));
  EXPECT_EQ(Solved(l, "CameraPresets").x, 345) << "solved again before Restructure";
  int given = 0;
  ASSERT_TRUE(l.GetRegionPositions("Arrow", false, nullptr, &given, nullptr, nullptr));
  EXPECT_EQ(given, -120);

  l.Restructure(false);
  EXPECT_EQ(l.GetRestructureCount(), 1);
  EXPECT_EQ(Solved(l, "CameraFPS"), (FBRegionRect{195, 5, 130, 24}));
  EXPECT_EQ(Solved(l, "CameraPresets").x, 340);
  // The top is at 240 - 120 = 120 and the bottom still at 235, so the height grows to 115; Main
  // gives way, 120 - 5 - 34 = 81. The parent size is the one from the earlier Solve, as
  // Restructure takes none.
  EXPECT_EQ(Solved(l, "Arrow"), (FBRegionRect{5, 120, 205, 115}));
  EXPECT_EQ(Solved(l, "Main"), (FBRegionRect{5, 34, 790, 81}));
  EXPECT_EQ(Solved(l, "About"), (FBRegionRect{715, 211, 80, 24}));
}

TEST_F(LayoutTest, FullRestructureSolvesTheLayoutsInsideToo) {
  FBLayout outer, middle, inner;
  AddMainStrip(outer);
  outer.SetControl("Main", &middle);
  ASSERT_TRUE(middle.AddRegion("Fill", "", 0, kFBAttachNone, nullptr, 1, 0, kFBAttachNone, nullptr, 1, 0,
                               kFBAttachRight, "", 1, 0, kFBAttachBottom, "", 1));
  middle.SetControl("Fill", &inner);
  ASSERT_TRUE(inner.AddRegion("Half", "", 0, kFBAttachNone, nullptr, 1, 0, kFBAttachNone, nullptr, 1, 0, kFBAttachWidth,
                              "", 0.5f, 10, kFBAttachNone, nullptr, 1));
  std::string error;
  ASSERT_TRUE(outer.Solve(800, 240, error));
  outer.Restructure(false);
  EXPECT_EQ(Solved(inner, "Half").w, 0) << "a plain restructure leaves the layouts inside alone";
  // Sizes pass down level by level: Main gives middle 790 by 172, Fill hands all of it to inner,
  // and Half takes 0.5 * 790 = 395.
  outer.Restructure(true);
  EXPECT_EQ(Solved(middle, "Fill"), (FBRegionRect{0, 0, 790, 172}));
  EXPECT_EQ(Solved(inner, "Half").w, 395);
}

TEST_F(LayoutTest, RegionCallsOnUnknownNamesFail) {
  FBLayout l;
  AddMainStrip(l);
  FBButton b;
  EXPECT_FALSE(l.AddRegion("Active", "again", 0, kFBAttachNone, nullptr, 1, 0, kFBAttachNone, nullptr, 1, 1,
                           kFBAttachNone, nullptr, 1, 1, kFBAttachNone, nullptr, 1));
  EXPECT_FALSE(l.AddRegion("", "", 0, kFBAttachNone, nullptr, 1, 0, kFBAttachNone, nullptr, 1, 1, kFBAttachNone,
                           nullptr, 1, 1, kFBAttachNone, nullptr, 1));
  EXPECT_FALSE(l.MoveRegion("Nope", 1, 1));
  EXPECT_FALSE(l.SizeRegion("Nope", 1, 1));
  EXPECT_FALSE(l.SetControl("Nope", &b));
  EXPECT_FALSE(l.ClearControl("Nope"));
  EXPECT_FALSE(l.SetBorder("Nope", kFBStandardBorder, true, false, 1, 1, 0));
  EXPECT_FALSE(l.GetRegionPositions("Nope", true, nullptr, nullptr, nullptr, nullptr));
  EXPECT_FALSE(l.SetControl("Main", &l)) << "a layout inside itself";
}

TEST_F(LayoutTest, FailedRestructureKeepsTheLastRectanglesAndTraces) {
  FBLayout l;
  AddMainStrip(l);
  std::string error;
  ASSERT_TRUE(l.Solve(800, 240, error));
  // Adding succeeds although no region is named Gone: references are looked up when solving, which
  // is also what lets Main be added before Arrow.
  ASSERT_TRUE(l.AddRegion("Loose", "", 5, kFBAttachRight, "Gone", 1, 0, kFBAttachNone, nullptr, 1, 1, kFBAttachNone,
                          nullptr, 1, 1, kFBAttachNone, nullptr, 1));
  // Drops the lines traced so far, so that the search below sees what Restructure wrote.
  host::TakeNewTraceLines();
  l.Restructure(false);
  EXPECT_EQ(Solved(l, "Main"), (FBRegionRect{5, 34, 790, 172}));
  std::string trace;
  for (const std::string& line : host::TakeNewTraceLines()) trace += line;
  EXPECT_NE(trace.find("unknown region \"Gone\""), std::string::npos) << trace;
}

TEST_F(LayoutTest, ControlsTakeTheirRegionInsideTheBorder) {
  FBLayout l;
  AddMainStrip(l);
  FBButton b;
  FBImageContainer image;
  ASSERT_TRUE(l.SetControl("Button1", &b));
  ASSERT_TRUE(l.SetControl("Main", &image));
  ASSERT_TRUE(l.SetBorder("Main", kFBStandardEmbossBorder, true, false, 3, 1, 0));
  std::string error;
  ASSERT_TRUE(l.Solve(800, 240, error));
  EXPECT_EQ(b.Left, 85);
  EXPECT_EQ(b.Width, 95);
  EXPECT_EQ(b.Height, 24);
  // Border 3 and margin 1 on each side; the title strip on top.
  EXPECT_EQ(image.Left, 5 + 4);
  // The title strip stands in for the top border, so just the margin of 1 is added below it; at
  // the bottom, border and margin take 4.
  EXPECT_EQ(image.Top, 34 + FBLayout::kTitleHeight + 1);
  EXPECT_EQ(image.Width, 790 - 8);
  EXPECT_EQ(image.Height, 172 - FBLayout::kTitleHeight - 1 - 4);

  // The first flag turns the title on, the second the spacing, which takes kSpacing from the
  // control on each side.
  ASSERT_TRUE(l.SetBorder("Main", kFBStandardEmbossBorder, false, true, 3, 1, 0));
  l.Restructure(false);
  EXPECT_EQ(image.Top, 34 + 4 + FBLayout::kSpacing) << "no title; spacing";
  EXPECT_EQ(image.Width, 790 - 8 - 2 * FBLayout::kSpacing);

  ASSERT_TRUE(l.ClearControl("Button1"));
  EXPECT_EQ(l.GetControl("Button1"), nullptr);
  {
    // The layout does not own its controls. This one dies at the closing brace while still
    // assigned, and the region must let go of it.
    FBLabel shortLived;
    l.SetControl("Active", &shortLived);
    EXPECT_EQ(l.GetControl("Active"), &shortLived);
  }
  EXPECT_EQ(l.GetControl("Active"), nullptr) << "a dead control leaves its region empty";
}

namespace {

// Handlers that log their calls; the first takes the second off the same event while that event is
// being dispatched. The button pointer has to be set before the click.
class Clicks : public FBComponent {
  FBSDK_DECLARE_CLASS(Clicks, FBComponent)
 public:
  std::vector<std::string> seen;
  FBButton* button = nullptr;
  void First(HISender pSender, HKEvent) {
    seen.push_back("first");
    EXPECT_EQ(FBGetFBObject(pSender), button);
    // The cast turns a pointer to a member of Clicks into the event's callback type; Remove finds
    // the entry by the same object and pointer that were given to Add.
    button->OnClick.Remove(this, static_cast<FBCallback>(&Clicks::Second));
  }
  void Second(HISender, HKEvent) { seen.push_back("second"); }
};
FBSDK_IMPLEMENT_CLASS(Clicks)

class RecordingArrow : public FBArrowButton {
  FBSDK_DECLARE_CLASS(RecordingArrow, FBArrowButton)
 public:
  std::vector<int> inputs;
  int refreshes = 0;
  int heightAtRefresh = 0;
  // Logs and claims the input without calling the base. The arrow still opens when clicked, so the
  // toggling does not depend on this method.
  bool ViewInput(int, int, FBInputType pAction, int, int) override {
    inputs.push_back(pAction);
    return true;
  }
  void Refresh(bool) override {
    ++refreshes;
    heightAtRefresh = Height;
  }
};
FBSDK_IMPLEMENT_CLASS(RecordingArrow)

// A component with a limited, called-back property for editors to bind to.
class Settings : public FBComponent {
  FBSDK_DECLARE_CLASS(Settings, FBComponent)
 public:
  explicit Settings(const char* pName) : FBComponent(pName) {
    PropertyAdd(Gain.CreateInternal(this, "Gain", nullptr, &SetGain));
    PropertyAdd(Shown.CreateInternal(this, "Shown"));
    PropertyAdd(Use.CreateInternal(this, "Use"));
    Gain.SetMinMax(0.0, 10.0, true, true);
    Shown.ModifyPropertyFlag(kFBPropertyFlagReadOnly, true);
  }
  FBPropertyDouble Gain;
  FBPropertyInt Shown;
  FBPropertyBool Use;
  int sets = 0;

 private:
  static void SetGain(HIObject pObject, double pValue) {
    auto* s = static_cast<Settings*>(FBGetFBObject(pObject));
    ++s->sets;
    // Stores directly. Assigning to Gain here would call this setter again without end.
    s->Gain.SetPropertyValue(pValue);
  }
};
FBSDK_IMPLEMENT_CLASS(Settings)

}  // namespace

using ControlTest = HostFixture;

TEST_F(ControlTest, ButtonRunsItsHandlersInOrder) {
  FBButton b;
  Clicks c;
  c.button = &b;
  b.OnClick.Add(&c, static_cast<FBCallback>(&Clicks::First));
  b.OnClick.Add(&c, static_cast<FBCallback>(&Clicks::Second));
  b.OnClick.Add(&c, static_cast<FBCallback>(&Clicks::First));  // once only
  b.Click();
  EXPECT_EQ(c.seen, (std::vector<std::string>{"first"})) << "a handler removed by an earlier one does not run";
  b.Enabled = false;
  b.Click();
  EXPECT_EQ(c.seen.size(), 1u);
}

TEST_F(ControlTest, TwoStateButtonsToggleBeforeTheirHandlers) {
  FBButton b;
  b.Style = kFBCheckbox;
  // In checkbox style the state outlasts the click: 0, then 1, then 0 again.
  b.Click();
  EXPECT_EQ(b.State, 1);
  b.Click();
  EXPECT_EQ(b.State, 0);
}

TEST_F(ControlTest, ArrowHeightGrowsByItsContentWhenOpen) {
  RecordingArrow arrow;
  FBLayout content;
  EXPECT_EQ(arrow.Height, FBArrowButton::kClosedHeight);
  arrow.SetContent("Settings", &content, 350, 90);
  EXPECT_EQ(arrow.Caption.GetData(), "Settings");
  EXPECT_FALSE(arrow.IsOpen());
  EXPECT_EQ(arrow.Height, 25);

  // One click is a press and a release for ViewInput but a single toggle and a single Refresh. The
  // open height is the closed 25 plus the content's 90; the content's width of 350 plays no part.
  arrow.Click(100, 12);
  EXPECT_TRUE(arrow.IsOpen());
  EXPECT_EQ(arrow.Height, 25 + 90);
  EXPECT_EQ(arrow.inputs, (std::vector<int>{kFBButtonPress, kFBButtonRelease}));
  EXPECT_EQ(arrow.refreshes, 1);
  EXPECT_EQ(arrow.heightAtRefresh, 115) << "Refresh sees the new height";

  arrow.Click(100, 12);
  EXPECT_FALSE(arrow.IsOpen());
  EXPECT_EQ(arrow.Height, 25);
}

TEST_F(ControlTest, EditorFollowsAndWritesItsProperty) {
  // Made with new so that FBDelete below can end it while the editor lives on; s must not be used
  // after that.
  auto* s = new Settings("settings");
  FBEditProperty edit;
  std::string error;
  EXPECT_EQ(edit.GetValueText(), "");
  EXPECT_FALSE(edit.SetValueText("1", error));
  EXPECT_NE(error.find("not bound"), std::string::npos);

  edit.Property = &s->Gain;
  EXPECT_EQ(edit.Property.AsText(), "settings \"Gain\"");
  s->Gain = 2.5;
  EXPECT_EQ(edit.GetValueText(), "2.5");

  ASSERT_TRUE(edit.SetValueText("4", error)) << error;
  EXPECT_DOUBLE_EQ(s->Gain, 4.0);
  EXPECT_EQ(s->sets, 2) << "the edit goes through the property's callback";
  ASSERT_TRUE(edit.SetValueText("40", error));
  EXPECT_DOUBLE_EQ(s->Gain, 10.0) << "limits apply";
  EXPECT_FALSE(edit.SetValueText("much", error));
  EXPECT_NE(error.find("bad value for \"Gain\""), std::string::npos) << error;

  edit.Property = &s->Use;
  ASSERT_TRUE(edit.SetValueText("on", error));
  EXPECT_TRUE(s->Use);
  edit.Property = &s->Shown;
  EXPECT_FALSE(edit.SetValueText("3", error)) << "read-only";
  s->Use.ModifyPropertyFlag(kFBPropertyFlagLocked, true);
  edit.Property = &s->Use;
  EXPECT_FALSE(edit.SetValueText("off", error)) << "locked";
  EXPECT_TRUE(s->Use);

  s->FBDelete();
  EXPECT_EQ(edit.Property.GetTarget(), nullptr) << "forgets a property whose owner is gone";
  EXPECT_FALSE(edit.SetValueText("1", error));
}

TEST_F(ControlTest, LaidOutPanelListsOpenArrowContentAndLeavesHiddenControlsOut) {
  FBLayout panel, inner;
  AddMainStrip(panel);
  FBArrowButton arrow;
  FBButton hidden, shown;
  panel.SetControl("Arrow", &arrow);
  panel.SetControl("Active", &hidden);
  panel.SetControl("Units", &shown);
  hidden.Visible = false;
  ASSERT_TRUE(inner.AddRegion("Ports", "", 5, kFBAttachNone, nullptr, 1, 5, kFBAttachNone, nullptr, 1, -90,
                              kFBAttachRight, "", 1, 24, kFBAttachNone, nullptr, 1));
  arrow.SetContent("Settings", &inner, 350, 90);
  arrow.SetOpen(true);
  // LayoutPanel solves with the size it is given, so this move needs no Restructure.
  panel.MoveRegion("Arrow", 5, -120);

  std::vector<host::PanelItem> items;
  std::string error;
  ASSERT_TRUE(host::LayoutPanel(&panel, 800, 240, items, error)) << error;
  // The result points into items, so it holds until LayoutPanel fills the list again.
  auto find = [&](const std::string& path) -> const host::PanelItem* {
    for (const host::PanelItem& it : items)
      if (it.path == path) return &it;
    return nullptr;
  };
  ASSERT_NE(find("Arrow/content"), nullptr);
  // Rectangles are in the panel's coordinates. Arrow starts at 240 - 120 = 120, so its content
  // begins below the header of 25, at 145. Ports adds 5 to both starts, and its width is 350 - 90
  // - 5 = 255.
  EXPECT_EQ(find("Arrow/content")->rect, (FBRegionRect{5, 145, 350, 90}));
  ASSERT_NE(find("Arrow/content/Ports"), nullptr);
  EXPECT_EQ(find("Arrow/content/Ports")->rect, (FBRegionRect{10, 150, 255, 24}));
  // A hidden control keeps its region in the list, with no control attached.
  EXPECT_EQ(find("Active")->control, nullptr);
  EXPECT_EQ(find("Units")->control, &shown);

  // A layout shown inside itself through an arrow is refused, not followed.
  FBArrowButton loop;
  inner.AddRegion("Loop", "", 0, kFBAttachNone, nullptr, 1, 30, kFBAttachNone, nullptr, 1, 100, kFBAttachNone, nullptr,
                  1, 30, kFBAttachNone, nullptr, 1);
  inner.SetControl("Loop", &loop);
  // The loop can be built, since an arrow stands between the layout and itself; it is LayoutPanel
  // that finds it while walking the open contents.
  loop.SetContent("Loop", &inner, 100, 100);
  loop.SetOpen(true);
  EXPECT_FALSE(host::LayoutPanel(&panel, 800, 240, items, error));
  EXPECT_NE(error.find("shows itself"), std::string::npos) << error;
}
