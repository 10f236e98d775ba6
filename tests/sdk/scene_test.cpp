#include "host_fixture.h"

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <cmath>
#include <vector>

using namespace ORSDK2015;

namespace {
void ExpectMatrix(const FBMatrix& m, std::initializer_list<double> rowMajor) {
  int i = 0;
  for (double v : rowMajor) {
    EXPECT_NEAR(m(i / 4, i % 4), v, 1e-9) << "row " << i / 4 << " col " << i % 4;
    ++i;
  }
}
}  // namespace

using SceneTest = HostFixture;

TEST_F(SceneTest, MatrixHelpersAgainstHandComputedCases) {
  FBMatrix rx, ry, rz, m;
  FBRotationToMatrix(rx, FBVector3d(90, 0, 0));
  ExpectMatrix(rx, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
  FBRotationToMatrix(ry, FBVector3d(0, 90, 0));
  ExpectMatrix(ry, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1});
  FBRotationToMatrix(rz, FBVector3d(0, 0, 90));
  ExpectMatrix(rz, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});

  // XYZ turns X first: (90, 90, 0) = Ry * Rx.
  FBRotationToMatrix(m, FBVector3d(90, 90, 0));
  FBMatrix expected;
  FBMatrixMult(expected, ry, rx);
  ExpectMatrix(m, {0, 1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 1});
  ExpectMatrix(expected, {0, 1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 1});

  // Rz(90) carries the x axis to y; a translation moves points, not directions.
  FBMatrix t;
  FBTranslationToMatrix(t, FBVector3d(1, 2, 3));
  FBMatrixMult(m, t, rz);
  FBVector4d p;
  FBVectorMatrixMult(p, m, FBVector4d(1, 0, 0, 1));
  EXPECT_NEAR(p[0], 1, 1e-12);
  EXPECT_NEAR(p[1], 3, 1e-12);
  EXPECT_NEAR(p[2], 3, 1e-12);
  FBVectorMatrixMult(p, m, FBVector4d(1, 0, 0, 0));
  EXPECT_NEAR(p[0], 0, 1e-12);
  EXPECT_NEAR(p[1], 1, 1e-12);
  EXPECT_NEAR(p[3], 0, 1e-12);

  FBMatrix inv, back;
  ASSERT_TRUE(FBMatrixInverse(inv, m));
  FBMatrixMult(back, inv, m);
  ExpectMatrix(back, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  FBMatrix singular;
  singular(1, 1) = 0;
  EXPECT_FALSE(FBMatrixInverse(inv, singular));

  // G^-1 * N, and orthogonalisation of a skewed, scaled rotation.
  FBMatrix local;
  FBGetLocalMatrix(local, rz, m);
  ExpectMatrix(local, {1, 0, 0, 2, 0, 1, 0, -1, 0, 0, 1, 3, 0, 0, 0, 1});
  FBMatrix skew;
  skew(0, 0) = 2;
  skew(1, 0) = 0.0;
  skew(0, 1) = 1;
  skew(1, 1) = 3;
  skew(0, 3) = 5;
  FBMatrixOrthogonalize(skew);
  ExpectMatrix(skew, {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST_F(SceneTest, EulerAnglesRoundTripInEveryOrder) {
  const FBVector3d angles[] = {{10, 20, 30}, {-170, 45, 100}, {0, 89.9, 0}, {30, 90, 0}};
  for (int order = 0; order < 6; ++order)
    for (const FBVector3d& a : angles) {
      SCOPED_TRACE(testing::Message() << "order " << order << " angles " << a[0] << " " << a[1] << " " << a[2]);
      auto o = static_cast<FBModelRotationOrder>(order);
      FBMatrix m, again;
      FBVector3d r;
      FBRotationToMatrix(m, a, o);
      FBMatrixToRotation(r, m, o);
      FBRotationToMatrix(again, r, o);
      for (int i = 0; i < 16; ++i) EXPECT_NEAR(again[i], m[i], 1e-9) << i;
    }
  FBVector3d r;
  FBMatrix m;
  FBRotationToMatrix(m, FBVector3d(10, 20, 30), kFBEulerZXY);
  FBMatrixToRotation(r, m, kFBEulerZXY);
  EXPECT_NEAR(r[0], 10, 1e-9);
  EXPECT_NEAR(r[1], 20, 1e-9);
  EXPECT_NEAR(r[2], 30, 1e-9);
}

TEST_F(SceneTest, GlobalTransformsGoThroughParentsAndPreRotation) {
  FBModelNull root("Root");
  FBCamera cam("Test:Camera");
  root.Translation = FBVector3d(100, 0, 0);
  root.Rotation = FBVector3d(0, 90, 0);
  cam.Parent = &root;
  cam.Translation = FBVector3d(0, 0, 10);
  cam.RotationActive = true;
  cam.RotationOrder = kFBEulerZXY;
  cam.PreRotation = FBVector3d(0, -90, 0);

  FBVector3d g;
  cam.GetVector(g, kModelTranslation, true);
  EXPECT_NEAR(g[0], 110, 1e-9);
  EXPECT_NEAR(g[1], 0, 1e-9);
  EXPECT_NEAR(g[2], 0, 1e-9);
  // The pre-rotation cancels the parent's turn: the camera looks along the world axes.
  FBMatrix m;
  cam.GetMatrix(m, kModelRotation, true);
  ExpectMatrix(m, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  // Without RotationActive the pre-rotation does not apply.
  cam.RotationActive = false;
  cam.GetMatrix(m, kModelRotation, true);
  ExpectMatrix(m, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1});
  cam.RotationActive = true;

  // Setting global values solves through the parent and the pre-rotation.
  cam.SetVector(FBVector3d(100, 5, -20), kModelTranslation, true);
  cam.GetVector(g, kModelTranslation, true);
  EXPECT_NEAR(g[0], 100, 1e-9);
  EXPECT_NEAR(g[1], 5, 1e-9);
  EXPECT_NEAR(g[2], -20, 1e-9);
  cam.SetVector(FBVector3d(0, 30, 0), kModelRotation, true);
  cam.GetVector(g, kModelRotation, true);
  EXPECT_NEAR(g[0], 0, 1e-9);
  EXPECT_NEAR(g[1], 30, 1e-9);
  EXPECT_NEAR(g[2], 0, 1e-9);
  cam.GetVector(g, kModelRotation, false);
  EXPECT_NEAR(g[1], 30, 1e-9);  // parent +90, pre-rotation -90

  // A parent cycle is refused.
  root.Parent = &cam;
  EXPECT_EQ(static_cast<FBModel*>(root.Parent), nullptr);
  EXPECT_EQ(root.GetChildCount(), 1);
}

TEST_F(SceneTest, NamespacesSelectionAndLookup) {
  auto* a = new FBModelNull("Rig:Model:Arm");
  auto* b = new FBModelNull("Rig:Base");
  auto* c = new FBCamera("Other:Cam");
  FBComponentList list;
  FBScene& scene = FBScene::TheOne();
  EXPECT_TRUE(scene.NamespaceExist("Rig"));
  EXPECT_TRUE(scene.NamespaceExist("Rig:Model"));
  EXPECT_FALSE(scene.NamespaceExist("Ri"));
  EXPECT_TRUE(scene.NamespaceGetContentList(list, "Rig", 0, true));
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(scene.NamespaceGetContentList(list, "Rig", 0, false));
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_FALSE(scene.NamespaceGetContentList(list, "Other", FBModelNull::TypeInfo, true));
  EXPECT_EQ(scene.FindComponent("Arm"), a);
  EXPECT_EQ(scene.FindComponent("Other:Cam"), c);
  EXPECT_STREQ(a->Name.GetData().c_str(), "Arm");
  EXPECT_EQ(scene.Cameras.GetCount(), 1);

  b->Selected = true;
  c->HardSelect();
  FBModelList selected;
  FBGetSelectedModels(selected);
  ASSERT_EQ(selected.GetCount(), 2);
  EXPECT_EQ(selected[0], b);
  EXPECT_EQ(host::GetCurrentObject(), c);

  EXPECT_TRUE(scene.NamespaceDelete("Rig"));
  EXPECT_FALSE(scene.NamespaceExist("Rig"));
  EXPECT_EQ(scene.Models.GetCount(), 1);
  EXPECT_FALSE(scene.NamespaceImport("Rig", "/no/such.fbx"));  // no importer in this host
}

// The views and the selection follow components as they come and go, in
// creation order whatever order they were selected in, and a selection
// undone, a deleted model or one selected again are seen at once.
TEST_F(SceneTest, ViewsAndSelectionFollowComponentsInCreationOrder) {
  FBScene& scene = FBScene::TheOne();
  auto* a = new FBModelNull("A");
  auto* b = new FBCamera("B");
  auto* c = new FBModelNull("C");
  ASSERT_EQ(scene.Models.GetCount(), 3);
  EXPECT_EQ(scene.Models[0], a);
  EXPECT_EQ(scene.Models[2], c);
  EXPECT_EQ(scene.Models[3], nullptr);
  EXPECT_EQ(scene.Cameras.GetCount(), 1);
  EXPECT_EQ(scene.Cameras[0], b);

  c->Selected = true;
  a->Selected = true;
  b->Selected = true;
  b->Selected = false;
  FBModelList selected;
  FBGetSelectedModels(selected);
  ASSERT_EQ(selected.GetCount(), 2);
  EXPECT_EQ(selected[0], a);
  EXPECT_EQ(selected[1], c);
  std::vector<FBComponent*> components = host::GetSelectedComponents();
  EXPECT_EQ(components, (std::vector<FBComponent*>{a, c}));
  FBGetSelectedModels(selected, nullptr, false);
  ASSERT_EQ(selected.GetCount(), 1);
  EXPECT_EQ(selected[0], b);

  a->FBDelete();
  auto* d = new FBModelNull("D");
  d->Selected = true;
  FBGetSelectedModels(selected);
  ASSERT_EQ(selected.GetCount(), 2);
  EXPECT_EQ(selected[0], c);
  EXPECT_EQ(selected[1], d);
  ASSERT_EQ(scene.Models.GetCount(), 3);
  EXPECT_EQ(scene.Models[0], b);
  EXPECT_EQ(scene.Models[2], d);

  std::vector<FBComponent*> shuffled = {d, b, c};
  host::SortInCreationOrder(shuffled);
  EXPECT_EQ(shuffled, (std::vector<FBComponent*>{b, c, d}));
}

// A new object whose name is taken gets the first free "name n"; names freed
// by deletion or renaming are handed out again, lowest first.
TEST_F(SceneTest, TakenNamesGetTheFirstFreeNumber) {
  auto make = [](const char* name) { return std::string((new FBModelNull(name))->LongName.GetData()); };
  EXPECT_EQ(make("Arm"), "Arm");
  EXPECT_EQ(make("Arm"), "Arm 1");
  FBModelNull* two = new FBModelNull("Arm");
  EXPECT_EQ(std::string(two->LongName.GetData()), "Arm 2");
  EXPECT_EQ(make("Arm"), "Arm 3");
  EXPECT_EQ(make("Arm 1"), "Arm 1 1");  // "Arm 1" is itself taken

  two->FBDelete();
  EXPECT_EQ(make("Arm"), "Arm 2");  // deleted: free again
  auto* renamed = dynamic_cast<FBModel*>(FBScene::TheOne().FindComponent("Arm 1"));
  ASSERT_NE(renamed, nullptr);
  renamed->Name = "Boom";
  EXPECT_EQ(make("Arm"), "Arm 1");  // renamed away: free again
  EXPECT_EQ(make("Boom"), "Boom 1");
  EXPECT_EQ(make("Arm"), "Arm 4");
  renamed->LongName = "ns:Arm 3";  // a namespace is part of the long name
  EXPECT_EQ(make("ns:Arm 3"), "ns:Arm 3 1");
  EXPECT_EQ(make("Arm"), "Arm 5");
}
