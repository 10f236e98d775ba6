// Model files into a namespace through the host's import seam.
#include "host_fixture.h"
#include "model_fixtures.h"
#include "temp_folder.h"

#include <scene_files.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <functional>

using namespace ORSDK2015;

namespace {
FBModel* Model(const std::string& name) {
  return dynamic_cast<FBModel*>(FBScene::TheOne().FindComponent(name.c_str()));
}

std::string Trace() {
  std::string all;
  for (const std::string& l : host::TakeNewTraceLines()) all += l + "\n";
  return all;
}
}  // namespace

class ModelImport : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    orhost::files::Install();
  }
  // Our own FBX writer's file of the same tree, for the FBX path of the importer.
  void WriteCraneFbx(const std::string& path) {
    auto* root = new FBModelNull("Root");
    auto* base = new FBModelNull("Base");
    base->Parent = root;
    base->Translation = FBVector3d(0, 10, 0);
    auto mesh = std::make_shared<FBModelMesh>();
    mesh->vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    mesh->triangles = {0, 1, 2};
    base->SetMesh(mesh);
    auto* arm = new FBModelNull("Arm");
    arm->Parent = base;
    arm->Translation = FBVector3d(0, 50, 0);
    arm->Rotation = FBVector3d(0, 0, 30);
    auto* head = new FBModelNull("Head");
    head->Parent = arm;
    head->Translation = FBVector3d(200, 0, 0);
    head->Scaling = FBVector3d(2, 2, 2);
    (new FBModelNull("Track 1"))->Parent = root;
    std::string error;
    ASSERT_TRUE(orhost::files::SaveScene(path, nullptr, error)) << error;
    host::DeleteAllComponents();
  }
  TempFolder tmp;
};

TEST_F(ModelImport, EveryFormatGivesNamespacedModelsWithTransformsAndMeshes) {
  struct Case {
    const char* file;
    std::function<void(const std::string&)> write;
    bool tree;              // the format carries parents and transforms
    std::size_t triangles;  // of Base's mesh
  } cases[] = {
      {"crane.gltf", fixtures::WriteCraneGltf, true, 12},
      {"crane.dae", fixtures::WriteCraneCollada, true, 12},
      {"crane.fbx", [this](const std::string& p) { WriteCraneFbx(p); }, true, 1},
      {"crane.obj", fixtures::WriteCraneObj, false, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    host::DeleteAllComponents();
    c.write(tmp.File(c.file));
    ASSERT_TRUE(FBScene::TheOne().NamespaceImport("Verimast:Model", tmp.File(c.file).c_str(), false)) << Trace();
    FBModel* base = Model("Verimast:Model:Base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->Name.GetData(), "Base");
    ASSERT_NE(base->GetMesh(), nullptr);
    EXPECT_EQ(base->GetMesh()->triangles.size(), c.triangles * 3);
    if (!c.tree) continue;
    FBModel* arm = Model("Verimast:Model:Arm");
    FBModel* head = Model("Verimast:Model:Head");
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(Model("Verimast:Model:Track 1"), nullptr);
    EXPECT_EQ(static_cast<FBModel*>(arm->Parent), base);
    EXPECT_EQ(static_cast<FBModel*>(head->Parent), arm);
    FBVector3d t = arm->Translation, r = arm->Rotation, s = head->Scaling;
    EXPECT_NEAR(t[1], 50, 1e-4);
    EXPECT_NEAR(r[2], 30, 1e-3);
    EXPECT_NEAR(s[0], 2, 1e-5);
    // Head sits 200 along the arm's turned X axis, above the base.
    FBVector3d g;
    head->GetVector(g, kModelTranslation, true);
    EXPECT_NEAR(g[0], 200 * std::cos(M_PI / 6), 1e-2);
    EXPECT_NEAR(g[1], 60 + 200 * std::sin(M_PI / 6), 1e-2);
  }
  // The glTF material's colour reaches the mesh for the viewer.
  host::DeleteAllComponents();
  ASSERT_TRUE(FBScene::TheOne().NamespaceImport("Verimast:Model", tmp.File("crane.gltf").c_str()));
  EXPECT_NEAR(Model("Verimast:Model:Arm")->GetMesh()->color[0], 0.9, 1e-5);
}

TEST_F(ModelImport, TwiceIntoOneNamespaceThenDeletingIt) {
  fixtures::WriteCraneGltf(tmp.File("crane.gltf"));
  FBScene& scene = FBScene::TheOne();
  ASSERT_TRUE(scene.NamespaceImport("Verimast:Model", tmp.File("crane.gltf").c_str()));
  FBComponentList once;
  ASSERT_TRUE(scene.NamespaceGetContentList(once, "Verimast:Model"));
  EXPECT_EQ(once.GetCount(), 5);
  ASSERT_TRUE(scene.NamespaceImport("Verimast:Model", tmp.File("crane.gltf").c_str()));
  FBComponentList twice;
  scene.NamespaceGetContentList(twice, "Verimast:Model");
  EXPECT_EQ(twice.GetCount(), 10);
  // The second copy takes free names and keeps its own tree.
  FBModel* arm2 = Model("Verimast:Model:Arm 1");
  ASSERT_NE(arm2, nullptr);
  EXPECT_EQ(static_cast<FBModel*>(arm2->Parent), Model("Verimast:Model:Base 1"));
  EXPECT_EQ(Model("Verimast:Model:Base")->GetChild(0), Model("Verimast:Model:Arm"));

  auto* outside = new FBModelNull("Verimast:Camera");
  EXPECT_TRUE(scene.NamespaceDelete("Verimast:Model"));
  EXPECT_FALSE(scene.NamespaceExist("Verimast:Model"));
  EXPECT_EQ(scene.FindComponent("Verimast:Camera"), outside);
}

TEST_F(ModelImport, RefusalsSayWhyOnTheTrace) {
  fixtures::WriteCraneGltf(tmp.File("crane.gltf"));
  tmp.Write("broken.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [");
  tmp.Write("notes.txt", "a text");
  struct Case {
    const char* what;
    std::string path;
    bool reference;
    const char* trace;
  } cases[] = {
      {"missing file", tmp.File("missing.fbx"), false, "No such file"},
      {"a folder", tmp.Path(), false, "not a file"},
      {"unreadable content", tmp.File("broken.gltf"), false, "cannot import"},
      {"not a model format", tmp.File("notes.txt"), false, "not a model file"},
      {"as a file reference", tmp.File("crane.gltf"), true, "as a file reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::TakeNewTraceLines();
    EXPECT_FALSE(FBScene::TheOne().NamespaceImport("Verimast:Model", c.path.c_str(), c.reference));
    EXPECT_NE(Trace().find(c.trace), std::string::npos);
    EXPECT_FALSE(FBScene::TheOne().NamespaceExist("Verimast:Model"));
  }
  // Stored presets write Windows separators.
  std::string windows = tmp.Path() + "\\crane.gltf";
  EXPECT_TRUE(FBScene::TheOne().NamespaceImport("Verimast:Model", windows.c_str())) << Trace();
}

// Polygons of every size become triangles: the importer's own way for the
// usual ones, a fan from the first corner for those too large for it.
TEST_F(ModelImport, PolygonsOfAnySizeBecomeTriangles) {
  for (int corners : {6, 256, 257, 100000}) {
    SCOPED_TRACE(corners);
    std::string obj = "o Face\n";
    for (int i = 0; i < corners; ++i) obj += "v " + std::to_string(i % 317) + " 0 " + std::to_string(i / 317) + "\n";
    obj += "f";
    for (int i = 1; i <= corners; ++i) obj += " " + std::to_string(i);
    tmp.Write("face.obj", obj + "\n");
    ASSERT_TRUE(FBScene::TheOne().NamespaceImport("Verimast:Model", tmp.File("face.obj").c_str())) << Trace();
    FBModel* face = Model("Verimast:Model:Face");
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->GetMesh(), nullptr);
    EXPECT_EQ(face->GetMesh()->triangles.size(), std::size_t(corners - 2) * 3);
    EXPECT_TRUE(FBScene::TheOne().NamespaceDelete("Verimast:Model"));
  }
}

// A part made of several materials (one node, a mesh per material) keeps
// each material's colour on its own triangles.
TEST_F(ModelImport, APartOfSeveralMaterialsKeepsEachColour) {
  tmp.Write("two.mtl", "newmtl red\nKd 0.9 0.1 0.1\nnewmtl blue\nKd 0.1 0.2 0.9\n");
  tmp.Write("two.obj",
            "mtllib two.mtl\no Part\n"
            "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 0 0\nv 6 0 0\nv 5 1 0\n"
            "usemtl red\nf 1 2 3\nusemtl blue\nf 4 5 6\n");
  ASSERT_TRUE(FBScene::TheOne().NamespaceImport("Verimast:Model", tmp.File("two.obj").c_str())) << Trace();
  FBModel* part = Model("Verimast:Model:Part");
  ASSERT_NE(part, nullptr);
  const FBModelMesh* mesh = part->GetMesh();
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->triangles.size(), 6u);
  ASSERT_EQ(mesh->colors.size(), mesh->vertices.size());
  for (int index : mesh->triangles) {
    const FBVector3d& v = mesh->vertices[std::size_t(index)];
    const FBColor& c = mesh->colors[std::size_t(index)];
    SCOPED_TRACE(v[0]);
    // The red triangle near the origin, the blue one from x = 5.
    EXPECT_NEAR(c[0], v[0] < 2 ? 0.9 : 0.1, 1e-5);
    EXPECT_NEAR(c[2], v[0] < 2 ? 0.1 : 0.9, 1e-5);
  }
}
