// Pictures of panels, checked on their pixels: captions inside their
// buttons, the arrow's triangle turning as it opens, editors showing the
// bound value, pictures found or a placeholder.
#include "host_fixture.h"

#include "orhost_run.h"
#include "font.h"
#include "panel_draw.h"
#include "script_word.h"

#include <fbsdk/fbsdk.h>

using namespace ORSDK2015;
using namespace orhost::panels;

namespace {

bool Same(Rgba a, Rgba b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

Rgba Pixel(const Image& pImage, int x, int y) {
  const std::uint8_t* p = &pImage.rgba[(static_cast<std::size_t>(y) * pImage.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// The box around the pixels of pArea that pass pTest; w 0 when none do.
template <class Test>
FBRegionRect BoxOf(const Image& pImage, const FBRegionRect& pArea, Test pTest) {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  for (int y = pArea.y; y < pArea.Bottom(); ++y)
    for (int x = pArea.x; x < pArea.Right(); ++x)
      if (pTest(Pixel(pImage, x, y))) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Text: brighter than every face, field, frame and the background.
bool Ink(Rgba c) { return c.r > 150 && c.g > 150 && c.b > 150; }

const host::PanelItem& ItemAt(const std::vector<host::PanelItem>& pItems, const std::string& pPath) {
  for (const host::PanelItem& it : pItems)
    if (it.path == pPath) return it;
  ADD_FAILURE() << "no item " << pPath;
  static host::PanelItem none;
  return none;
}

class Values : public FBComponent {
  FBSDK_DECLARE_CLASS(Values, FBComponent)
 public:
  explicit Values(const char* pName) : FBComponent(pName) {
    PropertyAdd(Level.CreateInternal(this, "Level"));
    PropertyAdd(Switch.CreateInternal(this, "Switch"));
  }
  FBPropertyDouble Level;
  FBPropertyBool Switch;
};
FBSDK_IMPLEMENT_CLASS(Values)

void Region(FBLayout& l, const char* pName, int x, int y, int w, int h) {
  ASSERT_TRUE(l.AddRegion(pName, pName, x, kFBAttachNone, nullptr, 1, y, kFBAttachNone, nullptr, 1, w, kFBAttachNone,
                          nullptr, 1, h, kFBAttachNone, nullptr, 1));
}

class PanelDrawTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    mValues = new Values("values");
    Region(mPanel, "Left", 10, 10, 120, 24);
    Region(mPanel, "Right", 300, 10, 90, 30);
    Region(mPanel, "Empty", 140, 10, 150, 24);
    Region(mPanel, "Arrow", 10, 50, 200, 25);
    Region(mPanel, "Level", 220, 50, 170, 24);
    Region(mPanel, "Picture", 10, 90, 180, 60);
    Region(mPanel, "Missing", 200, 90, 190, 60);
    mLeft.Caption = "Camera Setup >";
    mRight.Caption = "About";
    mArrow.SetContent("Settings", &mMore, 100, 40);
    mLevel.Caption = "Level:";
    mLevel.CaptionSize = 50;
    mLevel.Property = &mValues->Level;
    mPicture.Filename = (mFolder + "/red.png").c_str();
    mMissing.Filename = "nowhere-to-be-found.png";
    mPanel.SetControl("Left", &mLeft);
    mPanel.SetControl("Right", &mRight);
    mPanel.SetControl("Arrow", &mArrow);
    mPanel.SetControl("Level", &mLevel);
    mPanel.SetControl("Picture", &mPicture);
    mPanel.SetControl("Missing", &mMissing);
    Image red;
    red.width = 4;
    red.height = 2;
    for (int i = 0; i < 8; ++i) red.rgba.insert(red.rgba.end(), {200, 30, 40, 255});
    std::string error;
    ASSERT_TRUE(WritePng(mFolder + "/red.png", red, error)) << error;
  }
  Image Draw() {
    std::string error;
    Image out;
    EXPECT_TRUE(host::LayoutPanel(&mPanel, 400, 160, mItems, error)) << error;
    EXPECT_TRUE(DrawPanel(mItems, 400, 160, out, error)) << error;
    EXPECT_EQ(out.width, 400);
    EXPECT_EQ(out.height, 160);
    return out;
  }

  Values* mValues = nullptr;  // the scene's: the fixture's reset deletes it
  FBLayout mPanel, mMore;
  FBButton mLeft, mRight;
  FBArrowButton mArrow;
  FBEditProperty mLevel;
  FBImageContainer mPicture, mMissing;
  std::vector<host::PanelItem> mItems;
};

}  // namespace

TEST_F(PanelDrawTest, ButtonCaptionsSitCentredInTheirRectangles) {
  Image image = Draw();
  for (const char* path : {"Left", "Right"}) {
    SCOPED_TRACE(path);
    const FBRegionRect r = ItemAt(mItems, path).rect;
    FBRegionRect text = BoxOf(image, r, Ink);
    ASSERT_GT(text.w, 10) << "no caption drawn";
    EXPECT_GT(text.x, r.x);
    EXPECT_LT(text.Right(), r.Right());
    EXPECT_NEAR(text.x + text.w / 2.0, r.x + r.w / 2.0, 3.0);
    EXPECT_NEAR(text.y + text.h / 2.0, r.y + r.h / 2.0, 4.0);
  }
  EXPECT_GT(BoxOf(image, ItemAt(mItems, "Left").rect, Ink).w, BoxOf(image, ItemAt(mItems, "Right").rect, Ink).w)
      << "the longer caption is wider";
  FBRegionRect empty = ItemAt(mItems, "Empty").rect;
  EXPECT_EQ(BoxOf(image, empty, [](Rgba c) { return !Same(c, colours::kBackground); }).w, 0)
      << "an empty region shows the background only";
}

TEST_F(PanelDrawTest, ArrowPointsRightClosedAndDownOpen) {
  auto triangle = [&](const Image& image) {
    FBRegionRect head = ItemAt(mItems, "Arrow").rect;
    head.w = 18;
    return BoxOf(image, head, [](Rgba c) { return Same(c, colours::kArrow); });
  };
  FBRegionRect closed = triangle(Draw());
  ASSERT_GT(closed.w, 0);
  EXPECT_GT(closed.h, closed.w) << "pointing right";
  mArrow.SetOpen(true);
  FBRegionRect open = triangle(Draw());
  ASSERT_GT(open.w, 0);
  EXPECT_GT(open.w, open.h) << "pointing down";
}

TEST_F(PanelDrawTest, EditorShowsTheBoundValueAsItChanges) {
  Draw();
  const FBRegionRect r = ItemAt(mItems, "Level").content;
  FBRegionRect field{r.x + 50, r.y, r.w - 50, r.h};
  mValues->Level = 1.0;
  Image one = Draw();
  FBRegionRect shortText = BoxOf(one, field, Ink);
  mValues->Level = 12345.675;
  Image many = Draw();
  FBRegionRect longText = BoxOf(many, field, Ink);
  ASSERT_GT(shortText.w, 0);
  EXPECT_GT(longText.w, shortText.w * 3) << "the value shown follows the property";
  EXPECT_GE(shortText.x, field.x);
  FBRegionRect caption{r.x, r.y, 50, r.h};
  EXPECT_GT(BoxOf(one, caption, Ink).w, 20) << "the caption";
}

TEST_F(PanelDrawTest, PicturesFitTheirRegionOrShowAPlaceholder) {
  Image image = Draw();
  const FBRegionRect p = ItemAt(mItems, "Picture").content;
  // 4 x 2 scaled to fit 180 x 60: 120 x 60, centred.
  EXPECT_TRUE(Same(Pixel(image, p.x + p.w / 2, p.y + p.h / 2), Rgba{200, 30, 40, 255}));
  EXPECT_TRUE(Same(Pixel(image, p.x + 31, p.y + 30), Rgba{200, 30, 40, 255}));
  EXPECT_TRUE(Same(Pixel(image, p.x + 29, p.y + 30), colours::kBackground)) << "the picture keeps its shape";
  const FBRegionRect m = ItemAt(mItems, "Missing").content;
  for (int x : {5, m.w / 4, m.w - 6}) {
    SCOPED_TRACE(x);
    int y = x * (m.h - 1) / (m.w - 1);
    auto red = [](Rgba c) { return Same(c, colours::kMissing); };
    EXPECT_GT(BoxOf(image, {m.x + x, m.y + y - 1, 1, 3}, red).w, 0) << "the cross";
    EXPECT_GT(BoxOf(image, {m.x + x, m.Bottom() - 2 - y, 1, 3}, red).w, 0) << "the cross";
  }
  EXPECT_GT(BoxOf(image, m, Ink).w, 80) << "the missing file named";
}

TEST_F(PanelDrawTest, FramesRoundTheirCornersByTheirRadius) {
  auto highlight = [](Rgba c) { return Same(c, colours::kHighlight); };
  for (float radius : {0.0f, 8.0f}) {
    SCOPED_TRACE(radius);
    mPanel.SetBorder("Empty", kFBHighlightBorder, false, false, 2, 0, radius);
    Image image = Draw();
    FBRegionRect r = ItemAt(mItems, "Empty").rect;
    EXPECT_TRUE(highlight(Pixel(image, r.x + r.w / 2, r.y))) << "the top edge";
    EXPECT_TRUE(highlight(Pixel(image, r.x, r.y + r.h / 2))) << "the left edge";
    EXPECT_TRUE(highlight(Pixel(image, r.Right() - 1, r.Bottom() - 1 - r.h / 2))) << "the right edge";
    EXPECT_EQ(highlight(Pixel(image, r.x, r.y)), radius == 0.0f) << "the corner";
    EXPECT_EQ(highlight(Pixel(image, r.Right() - 1, r.Bottom() - 1)), radius == 0.0f) << "the corner";
    EXPECT_FALSE(highlight(Pixel(image, r.x + r.w / 2, r.y + 2))) << "two pixels wide";
  }
}

TEST_F(PanelDrawTest, WritingToAFolderThatIsNotThereFailsAndLeavesNothing) {
  std::string error;
  EXPECT_FALSE(WritePanelPng(&mPanel, 400, 160, mFolder + "/no/such/panel.png", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  std::string path = mFolder + "/panel.png";
  ASSERT_TRUE(WritePanelPng(&mPanel, 400, 160, path, error)) << error;
  Image back;
  ASSERT_TRUE(ReadImage(path, back, error)) << error;
  EXPECT_EQ(back.width, 400);
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST_F(PanelDrawTest, ScriptDrawsTheDevicePanelWithItsPictureFromThePluginFolder) {
  Image blue;
  blue.width = blue.height = 2;
  for (int i = 0; i < 4; ++i) blue.rgba.insert(blue.rgba.end(), {20, 60, 210, 255});
  std::string error;
  ASSERT_TRUE(WritePng(mFolder + "/testpanel.png", blue, error)) << error;
  ProcessRun r = RunOrhost(mFolder,
                           "create \"Browsing/Templates/Devices\" \"Test Device\" dev\n"
                           "panel dev --png " +
                               ScriptWord(mFolder + "/panel.png") +
                               "\n"
                               "panel dev\n",
                           {"--plugins", mFolder});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("panel dev drawn to " + mFolder + "/panel.png\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("  Add  5,5 80x24  button  \"Add One\"\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("  Picture  5,34 790x172  image"), std::string::npos) << r.output;
  Image panel;
  ASSERT_TRUE(ReadImage(mFolder + "/panel.png", panel, error)) << error;
  ASSERT_EQ(panel.width, 800);
  ASSERT_EQ(panel.height, 240);
  FBRegionRect text = BoxOf(panel, {5, 5, 80, 24}, Ink);
  EXPECT_GT(text.w, 30) << "\"Add One\" where the listing puts its button";
  EXPECT_NEAR(text.x + text.w / 2.0, 45.0, 3.0);
  EXPECT_TRUE(Same(Pixel(panel, 400, 120), Rgba{20, 60, 210, 255})) << "the picture, found beside the plug-ins";
}

// A switch in a region narrower than its caption still shows its box, and
// the box tells on from off; a caption that fits stays whole.
TEST_F(PanelDrawTest, NarrowSwitchesShowTheirStateAndKeepCaptionsThatFit) {
  struct Case {
    const char* caption;
    bool whole;  // the caption's text fits beside the box
  } cases[] = {{"Use UDP", true}, {"Comm Logging", false}, {"Packets Logging", false}};
  FBEditProperty editor;
  editor.Property = &mValues->Switch;
  Region(mPanel, "Switch", 10, 120, 60, 24);
  mPanel.ClearControl("Picture");
  mPanel.SetControl("Switch", &editor);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    editor.Caption = c.caption;
    mValues->Switch = false;
    Image off = Draw();
    mValues->Switch = true;
    Image on = Draw();
    const FBRegionRect r = ItemAt(mItems, "Switch").content;
    int differ = 0, left = r.Right();
    for (int y = r.y; y < r.Bottom(); ++y)
      for (int x = r.x; x < r.Right(); ++x)
        if (!Same(Pixel(on, x, y), Pixel(off, x, y))) ++differ, left = std::min(left, x);
    EXPECT_GT(differ, 8) << "the tick";
    EXPECT_GE(left, r.x + 30) << "the box after the caption";
    // The caption's ink ends before the box: whole, or shortened on whole letters.
    FBRegionRect ink = BoxOf(off, {r.x, r.y, left - 3 - r.x, r.h}, Ink);
    EXPECT_GT(ink.w, 20);
    Font font;
    std::string why;
    ASSERT_TRUE(font.Load(FindPanelFont(why), kFontPixels, why)) << why;
    if (c.whole)
      EXPECT_NEAR(ink.w, font.Measure(c.caption), 2);
    else
      EXPECT_LT(ink.w, font.Measure(c.caption) - 8);
  }
}

// A double shows a few decimals, so a small field holds it; the property keeps its digits.
TEST_F(PanelDrawTest, NumbersShowAFewDecimalsInTheirField) {
  struct Case {
    double value;
    const char* shown;
  } cases[] = {{0.9360005054, "0.936"}, {23.7744, "23.774"}, {25.0, "25"}, {-1.5, "-1.5"}};
  mLevel.CaptionSize = 105;
  Font font;
  std::string why;
  ASSERT_TRUE(font.Load(FindPanelFont(why), kFontPixels, why)) << why;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    mValues->Level = c.value;
    Image image = Draw();
    const FBRegionRect r = ItemAt(mItems, "Level").content;
    FBRegionRect field{r.x + 105, r.y, r.w - 105, r.h};
    FBRegionRect ink = BoxOf(image, field, Ink);
    EXPECT_NEAR(ink.w, font.Measure(c.shown), 2);
    EXPECT_LT(ink.w, 65 - 8) << "fits a 65-pixel field";
    EXPECT_DOUBLE_EQ(mValues->Level, c.value);
  }
}

// An embossed frame's colours meet at its corners only: along a long top
// edge no pixel of the other colour steps in.
TEST_F(PanelDrawTest, FrameColoursMeetOnlyAtTheCorners) {
  mPanel.SetBorder("Empty", kFBStandardEmbossBorder, false, false, 3, 0, 0.0f);
  Image image = Draw();
  FBRegionRect r = ItemAt(mItems, "Empty").rect;
  for (int t = 0; t < 3; ++t) {
    SCOPED_TRACE(t);
    for (int x = r.x; x < r.Right() - 1 - t; ++x) EXPECT_TRUE(Same(Pixel(image, x, r.y + t), colours::kDark)) << x;
    for (int x = r.x + t + 1; x < r.Right(); ++x)
      EXPECT_TRUE(Same(Pixel(image, x, r.Bottom() - 1 - t), colours::kLight)) << x;
    EXPECT_TRUE(Same(Pixel(image, r.Right() - 1 - t, r.y + r.h / 2), colours::kLight));
  }
}
