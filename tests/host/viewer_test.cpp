// The viewer seen from outside: real frames of the offscreen pane, read
// back from the PNG files it writes, and the test plug-in's manipulator.
#include "host_fixture.h"

#include "script.h"

#include <orhost/png.h>
#include <orhost/viewer.h>

#include <fbsdk/fbhost.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ORSDK2015;
namespace viewer = orhost::viewer;
namespace palette = orhost::viewer::palette;

namespace {

using Rgb = std::array<std::uint8_t, 3>;
Rgb Of(const std::uint8_t* p) { return {p[0], p[1], p[2]}; }
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kCyan{0, 255, 255};

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb At(int x, int y) const { return Of(&rgb[(static_cast<std::size_t>(y) * width + x) * 3]); }
  // Whether the colour is within pRadius pixels of (x, y): lines are a pixel or two wide.
  bool Near(int x, int y, int pRadius, Rgb pColour) const {
    for (int dy = -pRadius; dy <= pRadius; ++dy)
      for (int dx = -pRadius; dx <= pRadius; ++dx)
        if (x + dx >= 0 && y + dy >= 0 && x + dx < width && y + dy < height && At(x + dx, y + dy) == pColour)
          return true;
    return false;
  }
};

// The scene every picture test looks at, through the camera "view" at
// (-500, 100, 0) looking down +X with a 90 degree horizontal field of view
// in a 400 x 300 pane: a scene point (x, y, z) lands on pixel
// (200 + 200 z / (x + 500), 150 - 200 (y - 100) / (x + 500)), top row first.
class ViewerTest : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    std::string error;
    ASSERT_TRUE(host::LoadPlugin(TESTPLUGIN_PATH, error)) << error;
    host::TakeNewTraceLines();
  }
  void TearDown() override {
    host::UnloadAllPlugins();
    viewer::Close();
    HostFixture::TearDown();
  }

  template <class T>
  T* Make(const char* pName, double x, double y, double z) {
    auto* m = new T(pName);
    m->Show = true;
    m->Translation = FBVector3d(x, y, z);
    return m;
  }
  void BuildScene() {
    Make<FBModelNull>("null", 0, 100, 0);
    FBCamera* view = Make<FBCamera>("view", -500, 100, 0);
    view->FieldOfView = 90.0;
    Make<FBCamera>("cam", 0, 100, -100);
    // A red square facing the view: z 60..100, y 60..140, at x = 0.
    FBModel* box = Make<FBModel>("box", 0, 0, 0);
    auto mesh = std::make_shared<FBModelMesh>();
    mesh->vertices = {{0, 60, 60}, {0, 60, 100}, {0, 140, 100}, {0, 140, 60}};
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    mesh->color = FBColor(0.9, 0.1, 0.1);
    box->SetMesh(mesh);
    std::string error;
    ASSERT_TRUE(viewer::Open(400, 300, error)) << error;
    viewer::SetViewingCamera(static_cast<FBCamera*>(FBScene::TheOne().FindComponent("view")));
  }
  // A new frame, through the PNG file.
  Picture Shot(const char* pName) {
    std::string path = mFolder + "/" + pName + ".png", error;
    Picture p;
    EXPECT_TRUE(viewer::Redraw(error)) << error;
    EXPECT_TRUE(viewer::Screenshot(path, error)) << error;
    EXPECT_TRUE(orhost::ReadPngRgb(path, p.width, p.height, p.rgb, error)) << error;
    return p;
  }
  FBManipulator* Manip(bool pOn = true) {
    std::string error;
    FBManipulator* m = viewer::SwitchManipulator("Test Manip", pOn, error);
    EXPECT_NE(m, nullptr) << error;
    return m;
  }
  static void SetText(FBComponent* pObject, const char* pProperty, const char* pValue) {
    std::string error;
    FBProperty* p = pObject->PropertyList.Find(pProperty);
    ASSERT_NE(p, nullptr) << pProperty;
    ASSERT_TRUE(p->SetText(pValue, error)) << error;
  }
  static std::vector<std::string> Lines(const char* pPrefix) {
    std::vector<std::string> out;
    for (const std::string& l : host::TakeNewTraceLines())
      if (l.rfind(pPrefix, 0) == 0) out.push_back(l);
    return out;
  }
};

bool IsRedShaded(Rgb c) {
  // 0.9, 0.1, 0.1 lit somewhere between the ambient 0.6 and full light.
  return c[0] >= 0.6 * 0.9 * 255 && c[0] <= 0.9 * 255 + 1 && c[1] == c[2] && c[1] * 8 <= c[0] && c[0] <= c[1] * 10;
}

}  // namespace

TEST_F(ViewerTest, KnownSceneLandsOnItsPixels) {
  BuildScene();
  Picture p = Shot("scene");
  ASSERT_EQ(p.width, 400);
  ASSERT_EQ(p.height, 300);
  // The null's Y axis rises from the centre to row 142, its Z axis runs right to column 208.
  EXPECT_TRUE(p.Near(200, 146, 1, Of(palette::kAxisY)));
  EXPECT_FALSE(p.Near(200, 154, 1, Of(palette::kAxisY)));
  EXPECT_TRUE(p.Near(205, 150, 1, Of(palette::kAxisZ)));
  // The other camera's apex, 100 to the left of the null.
  EXPECT_TRUE(p.Near(160, 150, 2, Of(palette::kCamera)));
  // The square covers columns 224..240 and rows 134..166, flat-shaded red.
  for (auto xy : {std::array<int, 2>{232, 150}, {226, 136}, {238, 164}}) {
    SCOPED_TRACE(std::to_string(xy[0]) + "," + std::to_string(xy[1]));
    EXPECT_TRUE(IsRedShaded(p.At(xy[0], xy[1])));
  }
  EXPECT_EQ(p.At(232, 150), p.At(238, 164));  // one face, one shade
  EXPECT_FALSE(IsRedShaded(p.At(245, 150)));
  // Above the horizon, away from everything: the background.
  for (auto xy : {std::array<int, 2>{5, 5}, {395, 5}, {100, 100}, {300, 120}})
    EXPECT_EQ(p.At(xy[0], xy[1]), Of(palette::kBackground));
  // Below it, the ground grid.
  int grid = 0;
  for (int x = 0; x < 400; ++x) grid += p.At(x, 290) == Of(palette::kGrid) || p.At(x, 290) == Of(palette::kGridAxis);
  EXPECT_GT(grid, 0);
}

TEST_F(ViewerTest, ThePaneFollowsTheHostsSize) {
  BuildScene();
  host::SetViewerPaneSize(200, 150);  // as a host resizing its viewer would
  Picture p = Shot("small");
  ASSERT_EQ(p.width, 200);
  ASSERT_EQ(p.height, 150);
  EXPECT_EQ(Manip()->GetPaneHeight(), 150);
  // Half the size, the same view: the null's Y axis rises from (100, 75) to row 71.
  EXPECT_TRUE(p.Near(100, 73, 1, Of(palette::kAxisY)));
  EXPECT_FALSE(p.Near(100, 77, 1, Of(palette::kAxisY)));
}

TEST_F(ViewerTest, HiddenAndLookedThroughAreNotDrawn) {
  BuildScene();
  auto countOf = [](const Picture& p, const std::uint8_t* pColour) {
    int n = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) n += p.At(x, y) == Of(pColour);
    return n;
  };
  FBScene::TheOne().FindComponent("null")->PropertyList.Find("Show")->SetInt(0);
  FBScene::TheOne().FindComponent("cam")->FBDelete();
  Picture p = Shot("hidden");
  EXPECT_EQ(countOf(p, palette::kAxisY), 0);
  EXPECT_EQ(countOf(p, palette::kCamera), 0);  // "view" is the only camera left

  // A deleted viewing camera gives the default view, where cameras show as frusta.
  FBScene::TheOne().FindComponent("view")->FBDelete();
  Make<FBCamera>("other", 100, 50, 0);
  EXPECT_EQ(viewer::GetViewingCamera(), nullptr);
  EXPECT_GT(countOf(Shot("default"), palette::kCamera), 0);
}

TEST_F(ViewerTest, ManipulatorDrawsAtPaneAndSceneCoordinates) {
  BuildScene();
  FBManipulator* m = Manip();
  EXPECT_TRUE(m->Active.GetPropertyValue());
  EXPECT_EQ(m->GetPaneWidth(), 400);
  SetText(m, "Rect", "10 20 30 40");
  SetText(m, "Draw Point", "true");
  struct Case {
    const char* point;
    const char* space;  // the model whose space the point is in; "": the scene's
    int x, y;
    bool visible;
  } cases[] = {
      {"0 150 50", "", 220, 130, true},  // in the open
      {"-250 100 -125", "", 100, 150, true},
      {"0 0 50", "null", 220, 150, true},   // the null stands at (0, 100, 0)
      {"100 100 80", "", 227, 150, false},  // behind the red square: the scene's depth hides it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.point) + " in " + c.space);
    SetText(m, "Point", c.point);
    SetText(m, "Point Space", c.space);
    Picture p = Shot("manip");
    EXPECT_EQ(p.At(c.x, c.y) == kCyan, c.visible);
    EXPECT_TRUE(p.Near(c.x, c.y, 3, kCyan) == c.visible);
    EXPECT_FALSE(p.Near(c.x, c.y - 7, 1, kCyan));  // nine pixels across, not more
    // The rectangle: x 10..39, y 20..59 from the top left.
    for (auto in : {std::array<int, 2>{10, 20}, {39, 20}, {10, 59}, {39, 59}}) EXPECT_EQ(p.At(in[0], in[1]), kMagenta);
    for (auto out : {std::array<int, 2>{9, 20}, {40, 20}, {10, 19}, {10, 60}})
      EXPECT_NE(p.At(out[0], out[1]), kMagenta);
  }
  EXPECT_FALSE(m->IsRenderingModel());

  // Off: neither drawn nor fed.
  Manip(false);
  int exposes = m->PropertyList.Find("Exposes")->AsInt();
  Picture off = Shot("off");
  EXPECT_NE(off.At(10, 20), kMagenta);
  std::string error;
  EXPECT_TRUE(viewer::Pointer(5, 5, kFBButtonPress, 1, 0, error));
  EXPECT_EQ(m->PropertyList.Find("Exposes")->AsInt(), exposes);
  EXPECT_TRUE(Lines("testmanip:").empty());
}

TEST_F(ViewerTest, StateLeftByAManipulatorDoesNotReachTheNextFrame) {
  BuildScene();
  Picture clean = Shot("clean");
  FBManipulator* m = Manip();
  SetText(m, "Leak State", "true");
  SetText(m, "Leave Bracket Open", "true");
  // The messy frame shows another scene, so a next frame that draws nothing
  // would be caught too.
  FBProperty* show = FBScene::TheOne().FindComponent("null")->PropertyList.Find("Show");
  show->SetInt(0);
  std::string error;
  ASSERT_TRUE(viewer::Redraw(error)) << error;
  show->SetInt(1);
  Picture after = Shot("after");
  EXPECT_TRUE(after.rgb == clean.rgb);
  EXPECT_FALSE(m->IsRenderingModel());
  std::vector<std::string> log = Lines("[host]");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find("closed by the viewer"), std::string::npos) << log.back();
  // What the manipulator draws itself still lands right after its own mess.
  SetText(m, "Rect", "0 0 5 5");
  ASSERT_TRUE(viewer::Redraw(error)) << error;
  EXPECT_EQ(Shot("again").At(2, 2), kMagenta);
}

TEST_F(ViewerTest, PointerEventsReachViewInputWithTheirCodes) {
  BuildScene();
  Manip();
  struct Case {
    int x, y;
    FBInputType action;
    int button;
    const char* line;
  } cases[] = {
      {12, 34, kFBMotionNotify, 1, "testmanip: input 12 34 4 1 0"},
      {12, 34, kFBButtonPress, 1, "testmanip: input 12 34 2 1 0"},
      {13, 35, kFBButtonRelease, 3, "testmanip: input 13 35 3 3 0"},
      {0, 299, kFBButtonDoubleClick, 1, "testmanip: input 0 299 5 1 0"},
      {399, 0, kFBButtonPress, 1, "testmanip: input 399 0 2 1 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    bool used = false;
    EXPECT_TRUE(viewer::Pointer(c.x, c.y, c.action, c.button, 0, error, &used)) << error;
    EXPECT_TRUE(used);
    EXPECT_EQ(Lines("testmanip:"), std::vector<std::string>{c.line});
  }
  for (auto out : {std::array<int, 2>{400, 0}, {0, 300}, {-1, 5}}) {
    std::string error;
    EXPECT_FALSE(viewer::Pointer(out[0], out[1], kFBButtonPress, 1, 0, error));
    EXPECT_NE(error.find("outside the 400 x 300 pane"), std::string::npos) << error;
  }
  EXPECT_TRUE(Lines("testmanip:").empty());
}

TEST_F(ViewerTest, UnknownOrFailingManipulatorsAreRefused) {
  std::string error;
  EXPECT_EQ(viewer::SwitchManipulator("Nothing", true, error), nullptr);
  EXPECT_NE(error.find("no manipulator \"Nothing\" is registered"), std::string::npos) << error;
  // Created once: switching on again finds the same object.
  FBManipulator* m = Manip();
  Manip(false);
  EXPECT_EQ(Manip(), m);
  EXPECT_EQ(viewer::GetManipulators(), std::vector<FBManipulator*>{m});
  // Its flags and text as its FBCreate set them.
  EXPECT_TRUE(m->DefaultBehavior.GetPropertyValue());
  EXPECT_FALSE(m->AlwaysActive.GetPropertyValue());
  EXPECT_EQ(m->ViewerText.GetData(), "Test Manipulator");
  for (auto size : {std::array<int, 2>{0, 10}, {10, 0}, {viewer::kMaxPaneSide + 1, 10}}) {
    EXPECT_FALSE(viewer::Open(size[0], size[1], error));
    EXPECT_NE(error.find("pixels a side"), std::string::npos) << error;
  }
}

TEST_F(ViewerTest, ScreenshotFailuresSayWhyAndLeaveNothingBehind) {
  BuildScene();
  std::string error;
  std::filesystem::create_directory(mFolder + "/dir");
  struct Case {
    std::string path;
    const char* error;
  } cases[] = {
    {mFolder + "/missing/x.png", "No such file or directory"},
#if defined(_WIN32)
    {mFolder + "/dir", "denied"},  // Windows will not put a file in a folder's place
#else
    {mFolder + "/dir", "Is a directory"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_FALSE(viewer::Screenshot(c.path, error));
    EXPECT_EQ(error.rfind("cannot write " + c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(mFolder)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"dir"});

  Picture p;
  std::ofstream(mFolder + "/not.png") << "not a picture";
  EXPECT_FALSE(orhost::ReadPngRgb(mFolder + "/not.png", p.width, p.height, p.rgb, error));
  EXPECT_NE(error.find("is not a PNG file"), std::string::npos) << error;
}

// A closed box shows its outer side whichever way it is wound, hiding what
// is inside it; an open square shows from either side.
TEST_F(ViewerTest, ClosedMeshesShowTheirOuterSideOpenOnesBoth) {
  BuildScene();
  FBModel* box = static_cast<FBModel*>(FBScene::TheOne().FindComponent("box"));
  // The square's place, as a box 40 deep behind it: x 0..40, y 60..140, z 60..100.
  std::vector<FBVector3d> corners;
  for (int i = 0; i < 8; ++i) corners.emplace_back(i & 1 ? 40 : 0, i & 2 ? 140 : 60, i & 4 ? 100 : 60);
  // Outward, counter-clockwise seen from outside.
  const std::vector<int> outward = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                    2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  std::vector<int> inward(outward.rbegin(), outward.rend());
  // A green square inside the box, facing the view: seen only through a box drawn inside out.
  FBModel* inside = Make<FBModel>("inside", 0, 0, 0);
  auto green = std::make_shared<FBModelMesh>();
  green->vertices = {{20, 80, 70}, {20, 80, 90}, {20, 120, 90}, {20, 120, 70}};
  green->triangles = {0, 1, 2, 0, 2, 3};
  green->color = FBColor(0.1, 0.9, 0.1);
  inside->SetMesh(green);
  struct Case {
    const char* name;
    std::vector<FBVector3d> vertices;
    std::vector<int> triangles;
  } cases[] = {
      {"box wound out", corners, outward},
      {"box wound in", corners, inward},
      {"square from behind", {{0, 60, 60}, {0, 140, 60}, {0, 140, 100}, {0, 60, 100}}, {0, 1, 2, 0, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = std::make_shared<FBModelMesh>();
    mesh->vertices = c.vertices;
    mesh->triangles = c.triangles;
    mesh->color = FBColor(0.9, 0.1, 0.1);
    box->SetMesh(mesh);
    Picture p = Shot(c.name);
    EXPECT_TRUE(IsRedShaded(p.At(232, 150)));
    EXPECT_TRUE(IsRedShaded(p.At(226, 136)));
  }
}

// An animated camera shows where it goes: a line through the positions of its
// translation keys with a dot at each, and its frustum where the current
// time puts it.
TEST_F(ViewerTest, AnAnimatedCameraShowsItsPathAndTheFrustumAtTheCurrentTime) {
  BuildScene();
  FBScene::TheOne().FindComponent("cam")->FBDelete();
  FBCamera* moving = Make<FBCamera>("moving", 0, 0, 0);
  ASSERT_TRUE(moving->Translation.SetAnimated(true));
  // Keys landing on pixels (140, 150), (200, 120) and (260, 150).
  const double keys[3][3] = {{0, 100, -150}, {0, 175, 0}, {0, 100, 150}};
  for (int k = 0; k < 3; ++k) {
    FBTime t;
    t.SetSecondDouble(k);
    ASSERT_TRUE(moving->Translation.GetAnimationNode()->KeyAdd(t, keys[k]));
  }
  FBTime one;
  one.SetSecondDouble(1.0);
  host::SetLocalTime(one);
  ASSERT_TRUE(host::Evaluate());
  Picture p = Shot("path");
  const Rgb path = Of(palette::kPath), camera = Of(palette::kCamera);
  // Halfway between the keys, the straight line between them.
  EXPECT_TRUE(p.Near(170, 135, 1, path));
  EXPECT_TRUE(p.Near(230, 135, 1, path));
  // A dot at each key, wider than the line: most of the 7 x 7 pixels about it.
  for (auto key : {std::array<int, 2>{140, 150}, {200, 120}, {260, 150}}) {
    SCOPED_TRACE(std::to_string(key[0]));
    int dot = 0;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) dot += p.At(key[0] + dx, key[1] + dy) == path;
    EXPECT_GE(dot, 20);
  }
  // The frustum's apex at the middle key, where the time is; none at the first.
  EXPECT_TRUE(p.Near(200, 120, 2, camera));
  EXPECT_FALSE(p.Near(140, 150, 3, camera));
  // Without keys, no path.
  moving->Translation.SetAnimated(false);
  Picture still = Shot("still");
  EXPECT_FALSE(still.Near(170, 135, 2, path));
}

// Lines lying on the ground (a null's axes at the origin, over the grid's
// own axes) are drawn whole, not lost to the grid at equal depth.
TEST_F(ViewerTest, LinesOnTheGroundStayWhole) {
  Make<FBModelNull>("null", 0, 0, 0);
  // Looking straight down from 100 above the origin: +X up the pane, +Z to
  // the right, 2 pixels a unit.
  FBCamera* down = Make<FBCamera>("down", 0, 100, 0);
  down->FieldOfView = 90.0;
  down->Rotation = FBVector3d(0, 0, -90);
  std::string error;
  ASSERT_TRUE(viewer::Open(400, 300, error)) << error;
  viewer::SetViewingCamera(down);
  Picture p = Shot("ground");
  int x = 0, z = 0;
  for (int step = 2; step < 38; ++step) {
    x += p.At(200, 150 - step) == Of(palette::kAxisX);
    z += p.At(200 + step, 150) == Of(palette::kAxisZ);
  }
  EXPECT_EQ(x, 36) << "the X axis, up the pane";
  EXPECT_EQ(z, 36) << "the Z axis, to the right";
}

// The view that frames the scene comes as close as keeps everything shown in
// the pane, wherever it stands, and leaves the top band to overlays.
TEST_F(ViewerTest, TheDefaultViewFramesWhatIsShownBelowTheOverlayBand) {
  FBModel* box = Make<FBModel>("far", 0, 0, 0);
  auto mesh = std::make_shared<FBModelMesh>();
  mesh->vertices = {{1000, 0, 1000}, {1000, 0, 1100}, {1000, 100, 1100}, {1000, 100, 1000}};
  mesh->triangles = {0, 1, 2, 0, 2, 3};
  mesh->color = FBColor(0.9, 0.1, 0.1);
  box->SetMesh(mesh);
  std::string error;
  ASSERT_TRUE(viewer::Open(400, 300, error)) << error;
  Picture p = Shot("framed");
  int left = 400, right = -1, top = 300, bottom = -1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (IsRedShaded(p.At(x, y))) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "the square is in view";
  // The top quarter (less a pixel) is the overlays'; the square fills the
  // rest across one of its sides, less a margin.
  EXPECT_GE(top, 71);
  EXPECT_LT(bottom, 300);
  double across = std::max((right - left + 1) / 400.0, (bottom - top + 1) / (300.0 - 72.0));
  EXPECT_GT(across, 0.8) << left << ".." << right << " x " << top << ".." << bottom;
}

// Nothing shown: the default view still looks at the ground about the origin.
TEST_F(ViewerTest, AnEmptySceneShowsTheGround) {
  std::string error;
  ASSERT_TRUE(viewer::Open(400, 300, error)) << error;
  Picture p = Shot("empty");
  int grid = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) grid += p.At(x, y) == Of(palette::kGrid) || p.At(x, y) == Of(palette::kGridAxis);
  EXPECT_GT(grid, 1000);
  EXPECT_EQ(p.At(200, 5), Of(palette::kBackground)) << "the sky above the grid";
}
