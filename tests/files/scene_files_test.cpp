// Saving and opening scenes in-process: what comes back, what an independent
// reader (Assimp) sees, the store and retrieve hooks, the save options,
// refused files, merging, unique names and matrices at a time.
#include "host_fixture.h"
#include "temp_folder.h"

#include <fbx_binary.h>
#include <scene_files.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace ORSDK2015;

namespace {

// The hooks of PhaseBox write here and the tests read it. It lives outside the class because
// opening a file creates boxes to which the test has no pointer while their hooks run.
std::vector<std::string> gPhases;

// A plug-in kind of object with stored settings, an object reference and hooks that tell their phases.
class PhaseBox : public FBConstraint {
  FBSDK_DECLARE_CLASS(PhaseBox, FBConstraint)
 public:
  explicit PhaseBox(const char* pName) : FBConstraint(pName) {
    // CreateInternal ties each member to its owner and its name, and PropertyAdd puts it on the
    // object's property list.
    PropertyAdd(Gain.CreateInternal(this, "Gain"));
    PropertyAdd(Label.CreateInternal(this, "Label"));
    PropertyAdd(Target.CreateInternal(this, "Target"));
    PropertyAdd(Scratch.CreateInternal(this, "Scratch"));
    // The filter limits the list to cameras, and the single connection keeps it to one of them.
    Target.SetFilter(FBCamera::TypeInfo);
    Target.SetSingleConnect(true);
    // Marks the value as not to be written, so a reopened box starts with 0 whatever was set
    // before the save.
    Scratch.ModifyPropertyFlag(kFBPropertyFlagNotSavable, true);
  }
  FBPropertyDouble Gain;
  FBPropertyString Label;
  FBPropertyListObject Target;
  FBPropertyInt Scratch;
  bool FbxStore(void*, int pPhase) override {
    gPhases.push_back("store " + std::to_string(pPhase));
    return true;
  }
  bool FbxRetrieve(void*, int pPhase) override {
    // The merge state has to be asked for inside the hook, since it is off again once OpenScene
    // has returned.
    gPhases.push_back("retrieve " + std::to_string(pPhase) + (FBMergeTransactionIsOn() ? " merging" : ""));
    return true;
  }
};
FBSDK_IMPLEMENT_CLASS(PhaseBox)

HIObject CreatePhaseBox(HIObject, const char* pName, void*) { return (new PhaseBox(pName))->GetHIObject(); }

// Binary mode matters: text mode on Windows would translate line ends and spoil the byte
// comparisons and the parsing of scene files. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

FBTime Seconds(double s) {
  FBTime t;
  t.SetSecondDouble(s);
  return t;
}

// The null result covers a wrong class as well as a missing name, so asking for an FBCamera also
// checks what kind of object came back.
template <class T>
T* Find(const char* name) {
  return dynamic_cast<T*>(FBScene::TheOne().FindComponent(name));
}

}  // namespace

class SceneFiles : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    orhost::files::Install();
    // SetUp runs before each test, but a static local is initialised once per process, so the
    // class is registered by the first test and the later ones reuse the result.
    static bool registered = FBObject_Register("Tests/Boxes", "Phase Box", "a box", &CreatePhaseBox, true, nullptr);
    ASSERT_TRUE(registered);
    // The list is global and outlives the fixture, so phases noted by an earlier test must go.
    gPhases.clear();
  }

  // Root > "Verimast:Camera", keyed at 0, 1 and 2 s with every kind of key.
  FBCamera* KeyedCamera() {
    auto* root = new FBModelNull("Root");
    root->Translation = FBVector3d(10, 20, 30);
    auto* cam = new FBCamera("Verimast:Camera");
    cam->Parent = root;
    cam->RotationActive = true;
    cam->RotationOrder = kFBEulerZXY;
    cam->PreRotation = FBVector3d(0, -90, 0);
    cam->FilmSizeWidth = 0.98;
    cam->FilmSizeHeight = 0.551;
    cam->FocusSpecificDistance = 321.5;
    // Zoom and TimeCode are created on this one object and are not members of FBCamera. Opening a
    // file therefore has to create them again before their values and keys have a place to go.
    auto* zoom = cam->PropertyCreate("Zoom", kFBPT_double, "Number", true, false);
    auto* tc = cam->PropertyCreate("TimeCode", kFBPT_Vector4D, "Vector4D", true, false);
    const double t[3] = {0, 1, 2};
    const double pos[3][3] = {{0, 100, 500}, {50, 120, 450}, {100, 150, 400}};
    const double rot[3][3] = {{0, 0, 0}, {10, 20, 5}, {-10, 45, 0}};
    const double fov[3] = {40, 30, 60}, zoomv[3] = {1.5, 2.25, 3.0};
    // Properties must be animated before the loop below asks for their animation nodes.
    // EXPECT_TRUE is used because GoogleTest's ASSERT macros cannot stand in a function that
    // returns a value.
    for (FBProperty* p : {static_cast<FBProperty*>(&cam->Translation), static_cast<FBProperty*>(&cam->Rotation),
                          static_cast<FBProperty*>(&cam->FieldOfView), zoom, tc})
      EXPECT_TRUE(p->SetAnimated(true));
    for (int k = 0; k < 3; ++k) {
      // No interpolation is given here. The save test expects such keys to come back as cubic with
      // automatic tangents.
      cam->Translation.GetAnimationNode()->KeyAdd(Seconds(t[k]), pos[k]);
      cam->Rotation.GetAnimationNode()->KeyAdd(Seconds(t[k]), rot[k], kFBInterpolationLinear);
      // A property with one channel takes the address of a single number, where Translation and
      // Rotation take an array of three.
      cam->FieldOfView.GetAnimationNode()->KeyAdd(Seconds(t[k]), &fov[k], kFBInterpolationConstant);
      zoom->GetAnimationNode()->KeyAdd(Seconds(t[k]), &zoomv[k], kFBInterpolationCubic, kFBTangentModeFlat);
      // The last channel grows by 25 per key, one second at 25 frames: the key at 2 s holds {10,
      // 0, 2, 50}.
      double code[4] = {10, 0, k * 1.0, 25.0 * k};
      tc->GetAnimationNode()->KeyAdd(Seconds(t[k]), code, kFBInterpolationConstant);
    }
    return cam;
  }

  FBModel* MeshModel(const char* name) {
    auto* m = new FBModelNull(name);
    auto mesh = std::make_shared<FBModelMesh>();
    mesh->vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 10}};
    // Two triangles share the edge between vertices 0 and 2, so an index list that comes back in
    // another order or with vertices split shows up.
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    mesh->color = FBColor(0.25, 0.5, 0.75);
    m->SetMesh(mesh);
    return m;
  }

  // Returns the path even when the save failed. The failure is recorded with its reason, and the
  // caller goes on. Null options stand for a plain save.
  std::string Save(const char* name, const FBFbxOptions* options = nullptr) {
    std::string path = tmp.File(name), error;
    EXPECT_TRUE(orhost::files::SaveScene(path, options, error)) << error;
    return path;
  }

  // Lists full names in scene order, so one comparison shows models that were added, lost, renamed
  // or moved.
  static std::vector<std::string> ModelNames() {
    std::vector<std::string> out;
    for (int i = 0; i < FBScene::TheOne().Models.GetCount(); ++i)
      out.push_back(FBScene::TheOne().Models[i]->LongName.GetData().str());
    return out;
  }

  TempFolder tmp;
};

TEST_F(SceneFiles, SaveOpenSaveKeepsModelsPropertiesAndKeys) {
  FBPlayerControl::TheOne().SetTransportFps(kFBTimeMode25Frames);
  FBPlayerControl::TheOne().LoopStop = Seconds(4);
  KeyedCamera();
  MeshModel("Verimast:Model:Boom")->Parent = Find<FBModel>("Root");
  // The rate is 25 frames at this point and is changed to 30 right after the save, so the 25
  // checked after opening can only have come from the file.
  std::string first = Save("first.fbx");

  FBPlayerControl::TheOne().SetTransportFps(kFBTimeMode30Frames);
  std::string error;
  ASSERT_TRUE(orhost::files::OpenScene(first, false, error)) << error;
  // Opening replaces the scene. Had the old models stayed, the list would be longer and hold names
  // such as "Root 1".
  EXPECT_EQ(ModelNames(), (std::vector<std::string>{"Root", "Verimast:Camera", "Verimast:Model:Boom"}));
  EXPECT_EQ(FBPlayerControl::TheOne().GetTransportFps(), kFBTimeMode25Frames);
  EXPECT_EQ(FBPlayerControl::TheOne().LoopStop.GetData(), Seconds(4));

  auto* cam = Find<FBCamera>("Verimast:Camera");
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(static_cast<FBModel*>(cam->Parent), Find<FBModel>("Root"));
  EXPECT_TRUE(cam->RotationActive);
  EXPECT_EQ(static_cast<FBModelRotationOrder>(cam->RotationOrder), kFBEulerZXY);
  EXPECT_EQ(cam->PreRotation.GetData(), FBVector3d(0, -90, 0));
  EXPECT_DOUBLE_EQ(cam->FilmSizeWidth, 0.98);
  EXPECT_DOUBLE_EQ(cam->FocusSpecificDistance, 321.5);
  EXPECT_EQ(Find<FBModel>("Root")->Translation.GetData(), FBVector3d(10, 20, 30));

  struct Expect {
    const char* property;
    // Index of the child node to look at. It plays no part for a property with one channel, whose
    // node holds the curve itself.
    int channel;
    double values[3];
    FBInterpolation interpolation;
    FBTangentMode tangent;
  } expects[] = {
      {"Lcl Translation", 1, {100, 120, 150}, kFBInterpolationCubic, kFBTangentModeAuto},
      {"Lcl Rotation", 1, {0, 20, 45}, kFBInterpolationLinear, kFBTangentModeAuto},
      {"Field Of View", 0, {40, 30, 60}, kFBInterpolationConstant, kFBTangentModeAuto},
      {"Zoom", 0, {1.5, 2.25, 3.0}, kFBInterpolationCubic, kFBTangentModeFlat},
      {"TimeCode", 3, {0, 25, 50}, kFBInterpolationConstant, kFBTangentModeAuto},
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.property);
    FBProperty* p = cam->PropertyList.Find(e.property);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->GetAnimationNode(), nullptr);
    FBAnimationNode* node = p->GetAnimationNode();
    // The two layouts meet here: "Zoom" keeps its curve on the node, while "Lcl Translation" has
    // one child node per axis, so channel 1 picks Y with 100, 120 and 150.
    FBFCurve* curve = node->FCurve ? node->FCurve : node->Nodes[e.channel]->FCurve;
    ASSERT_EQ(curve->KeyGetCount(), 3);
    for (int k = 0; k < 3; ++k) {
      // Times must match exactly, whereas values get a small tolerance because the file holds them
      // as floats.
      EXPECT_EQ(curve->KeyGet(k)->time, Seconds(k));
      EXPECT_NEAR(curve->KeyGet(k)->value, e.values[k], 1e-5);
      EXPECT_EQ(curve->KeyGet(k)->interpolation, e.interpolation);
      EXPECT_EQ(curve->KeyGet(k)->tangentMode, e.tangent);
    }
  }
  const FBModelMesh* mesh = Find<FBModel>("Verimast:Model:Boom")->GetMesh();
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->vertices.size(), 4u);
  EXPECT_EQ(mesh->triangles, (std::vector<int>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(mesh->color, FBColor(0.25, 0.5, 0.75));

  // Saving what was just opened must give the same bytes. This catches losses that no check above
  // names, and it means that nothing differing from one save to the next may enter the file.
  EXPECT_EQ(ReadAll(Save("second.fbx")), ReadAll(first));
}

TEST_F(SceneFiles, AssimpReadsTheCameraItsParentAndItsKeys) {
  KeyedCamera();
  std::string path = Save("camera.fbx");
  Assimp::Importer importer;
  // One node per model, as the host has them (no helper nodes for the pre-rotation).
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  const aiScene* scene = importer.ReadFile(path, 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  ASSERT_EQ(scene->mNumCameras, 1u);
  EXPECT_STREQ(scene->mCameras[0]->mName.C_Str(), "Verimast:Camera");
  // Assimp gives the angle in radians: 40 degrees are about 0.698.
  EXPECT_NEAR(scene->mCameras[0]->mHorizontalFOV, 40.0 * M_PI / 180.0, 1e-5);
  const aiNode* node = scene->mRootNode->FindNode("Verimast:Camera");
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->mParent, nullptr);
  EXPECT_STREQ(node->mParent->mName.C_Str(), "Root");
  ASSERT_EQ(scene->mNumAnimations, 1u);
  const aiAnimation* anim = scene->mAnimations[0];
  const aiNodeAnim* channel = nullptr;
  // Channels are matched by node name because their order in the animation is not something to
  // rely on.
  for (unsigned i = 0; i < anim->mNumChannels; ++i)
    if (std::string(anim->mChannels[i]->mNodeName.C_Str()) == "Verimast:Camera") channel = anim->mChannels[i];
  ASSERT_NE(channel, nullptr);
  ASSERT_EQ(channel->mNumPositionKeys, 3u);
  const double y[3] = {100, 120, 150};
  for (unsigned k = 0; k < 3; ++k) {
    // Assimp counts key times in ticks. Divided by the ticks per second they give 0, 1 and 2, the
    // seconds at which the keys were set.
    EXPECT_NEAR(channel->mPositionKeys[k].mTime / anim->mTicksPerSecond, k, 1e-6);
    // Keys are relative to the parent, so Root's own height of 20 is not part of 100, 120 and 150.
    EXPECT_NEAR(channel->mPositionKeys[k].mValue.y, y[k], 1e-4);
  }
}

TEST_F(SceneFiles, PluginObjectsComeBackThroughTheirClassWithHooksInPhaseOrder) {
  FBCamera* cam = KeyedCamera();
  std::string error;
  // Goes through the registered class and not through new, the way a user would create a box. The
  // cast confirms which class was made.
  auto* box = dynamic_cast<PhaseBox*>(host::CreateObject("Tests/Boxes", "Phase Box", "Box", error));
  ASSERT_NE(box, nullptr) << error;
  box->Gain = 2.5;
  box->Label = "crane A";
  box->Scratch = 7;
  ASSERT_TRUE(box->Target.Add(cam));
  std::string path = Save("box.fbx");
  // Each phase is reported once, in rising order.
  EXPECT_EQ(gPhases, (std::vector<std::string>{"store 1", "store 2", "store 4", "store 8"}));
  // A save of the selected camera only still tells the box.
  gPhases.clear();
  cam->Selected = true;
  FBFbxOptions selected(false);
  selected.SaveSelectedModelsOnly = true;
  Save("camera_only.fbx", &selected);
  EXPECT_EQ(gPhases, (std::vector<std::string>{"store 1", "store 2", "store 4", "store 8"}));
  cam->Selected = false;

  gPhases.clear();
  ASSERT_TRUE(orhost::files::OpenScene(path, false, error)) << error;
  EXPECT_EQ(gPhases, (std::vector<std::string>{"retrieve 1", "retrieve 2", "retrieve 4", "retrieve 8"}));
  // Opening replaced the scene, so the old box and cam pointers must not be followed any more.
  // Both objects are looked up again by name.
  box = Find<PhaseBox>("Box");
  ASSERT_NE(box, nullptr);
  EXPECT_DOUBLE_EQ(box->Gain, 2.5);
  EXPECT_EQ(box->Label.GetData(), "crane A");
  EXPECT_EQ(static_cast<int>(box->Scratch), 0);  // not savable
  ASSERT_EQ(box->Target.GetCount(), 1);
  // The reference must lead to the camera that was read from the same file, not merely to an
  // object of the right class.
  EXPECT_EQ(box->Target.GetAt(0), Find<FBCamera>("Verimast:Camera"));

  gPhases.clear();
  ASSERT_TRUE(orhost::files::OpenScene(path, true, error)) << error;
  EXPECT_EQ(gPhases, (std::vector<std::string>{"retrieve 1 merging", "retrieve 2 merging", "retrieve 4 merging",
                                               "retrieve 8 merging"}));
  // The transaction must end with the load, or later work would still count as part of a merge.
  EXPECT_FALSE(FBMergeTransactionIsOn());
  // The merged box points at the merged camera, both under free names.
  auto* merged = Find<PhaseBox>("Box 1");
  ASSERT_NE(merged, nullptr);
  EXPECT_EQ(merged->Target.GetAt(0), Find<FBCamera>("Verimast:Camera 1"));
  // The copied camera hangs under the copied root. A link resolved by its plain name would have
  // ended at the first "Root".
  EXPECT_EQ(static_cast<FBModel*>(Find<FBCamera>("Verimast:Camera 1")->Parent), Find<FBModel>("Root 1"));
}

TEST_F(SceneFiles, OnlyTheCurrentTakesCurvesAreRead) {
  KeyedCamera();
  std::vector<orhost::fbx::Node> top;
  std::string error;
  // The test edits the file as a tree of nodes and writes it again, since it needs a second take
  // that the scene itself does not have.
  ASSERT_TRUE(orhost::fbx::ReadBinary(ReadAll(Save("takes.fbx")), top, error)) << error;
  // A second take before the current one: every animation object copied under new ids, values doubled.
  orhost::fbx::Node *objects = nullptr, *links = nullptr;
  // Both pointers lead into top, so top itself must not grow or shrink while they are in use.
  // Changing the children they point at is fine.
  for (orhost::fbx::Node& n : top) {
    if (n.name == "Objects") objects = &n;
    if (n.name == "Connections") links = &n;
  }
  ASSERT_TRUE(objects && links);
  const std::int64_t shift = 1000000000;
  std::vector<orhost::fbx::Node> copies;
  std::set<std::int64_t> copied;
  for (const orhost::fbx::Node& o : objects->children)
    if (o.name.rfind("Animation", 0) == 0) {
      orhost::fbx::Node c = o;
      // The first property is the object's id. Adding a fixed amount gives each copy an id of its
      // own that can still be worked out from the original's.
      c.props[0].i += shift;
      // The file format joins name and class with a zero byte and a byte of value 1. They are
      // appended as single characters because a zero inside a literal would end the string early.
      if (c.name == "AnimationStack") c.props[1].s = std::string("Other Take") + '\0' + '\x01' + "AnimStack";
      // Find gives a pointer to const here. Casting that away is allowed because c is a local copy
      // that is not const itself.
      if (auto* v = const_cast<orhost::fbx::Node*>(c.Find("KeyValueFloat")))
        for (float& x : v->props[0].af) x *= 2;
      // Records the original id and not the shifted one, since the links examined below still
      // carry the original ids.
      copied.insert(o.props[0].i);
      copies.push_back(std::move(c));
    }
  // Putting the copies in front makes the other take the first one in the file, so a reader that
  // simply takes the first stack fails this test.
  objects->children.insert(objects->children.begin(), copies.begin(), copies.end());
  std::vector<orhost::fbx::Node> extra;
  for (const orhost::fbx::Node& l : links->children)
    if (copied.count(l.props[1].i)) {
      orhost::fbx::Node c = l;
      c.props[1].i += shift;
      if (copied.count(c.props[2].i)) c.props[2].i += shift;
      extra.push_back(std::move(c));
    }
  // The new links are collected first and added here, because growing the list inside the loop
  // over it would invalidate the loop.
  links->children.insert(links->children.end(), extra.begin(), extra.end());
  std::string bytes;
  ASSERT_TRUE(orhost::fbx::WriteBinary(top, bytes, error)) << error;
  tmp.Write("two_takes.fbx", bytes);

  ASSERT_TRUE(orhost::files::OpenScene(tmp.File("two_takes.fbx"), false, error)) << error;
  FBFCurve* fov = Find<FBCamera>("Verimast:Camera")->FieldOfView.GetAnimationNode()->FCurve;
  // Three keys and not six: the curves of the two takes must not be run together either.
  ASSERT_EQ(fov->KeyGetCount(), 3);
  EXPECT_NEAR(fov->KeyGet(1)->value, 30, 1e-5);  // "Take 001", not the doubled "Other Take"
}

TEST_F(SceneFiles, SaveOptionsChooseWhatIsWritten) {
  FBCamera* cam = KeyedCamera();
  new FBModelNull("Other");
  std::string error;
  ASSERT_NE(host::CreateObject("Tests/Boxes", "Phase Box", "Box", error), nullptr) << error;
  cam->Selected = true;
  auto options = [](bool selected, FBElementAction cameras, FBElementAction constraints, FBElementAction takes) {
    FBFbxOptions o(false);
    o.SaveSelectedModelsOnly = selected;
    o.Cameras = cameras;
    o.Constraints = constraints;
    o.Takes = takes;
    return o;
  };
  const FBElementAction S = kFBElementActionSave, D = kFBElementActionDiscard;
  struct Case {
    const char* what;
    FBFbxOptions options;
    std::vector<std::string> objects;  // models and plug-in objects, in file order
    // The camera holds the scene's only keys, so leaving out the cameras removes the curves even
    // though takes are still saved.
    bool curves;
  } cases[] = {
      {"everything", options(false, S, S, S), {"Root", "Verimast:Camera", "Other", "Box"}, true},
      {"the selected camera and the parent it needs", options(true, S, S, S), {"Root", "Verimast:Camera"}, true},
      {"no cameras", options(false, D, S, S), {"Root", "Other", "Box"}, false},
      {"no constraints, no takes", options(false, S, D, D), {"Root", "Verimast:Camera", "Other"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<orhost::fbx::Node> top;
    // Looks at the file's own nodes instead of opening it, so the result shows what was written
    // and not what a reader made of it.
    ASSERT_TRUE(orhost::fbx::ReadBinary(ReadAll(Save("options.fbx", &c.options)), top, error)) << error;
    std::vector<std::string> objects;
    bool curves = false;
    for (const orhost::fbx::Node& n : top)
      if (n.name == "Objects")
        for (const orhost::fbx::Node& o : n.children) {
          // props[1] holds the name, a zero byte and the class, so cutting at the zero leaves
          // "Root" or "Verimast:Camera".
          if (o.name == "Model" || o.name == "Constraint")
            objects.push_back(o.props[1].s.substr(0, o.props[1].s.find('\0')));
          curves = curves || o.name == "AnimationCurve";
        }
    EXPECT_EQ(objects, c.objects);
    EXPECT_EQ(curves, c.curves);
  }
}

TEST_F(SceneFiles, RefusedFilesChangeNothing) {
  KeyedCamera();
  std::string good = ReadAll(Save("good.fbx"));
  // Taken before the first attempt and compared after each one, so a model lost in an early case
  // cannot become the new normal.
  auto before = ModelNames();
  struct Case {
    const char* what;
    // The truncated case keeps a third of a good file, and its error must name the node where
    // reading stopped. The last case keeps the opening bytes of a good file followed by zeros: it
    // is recognised as a binary scene file, yet has nothing in it.
    std::string bytes;
    const char* error;
  } cases[] = {
      {"not a scene file", "hello", "not a binary scene file"},
      {"a text file", "; FBX 7.4.0 project file\nObjects: {\n}\n", "text FBX file"},
      {"truncated", good.substr(0, good.size() / 3), "refused: node '"},
      {"no objects", good.substr(0, 27) + std::string(13, '\0'), "no Objects element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tmp.Write("bad.fbx", c.bytes);
    // Both ways of loading must find the error before they touch the scene: opening must not have
    // emptied it, and merging must not have added to it or left its transaction on.
    for (bool merge : {false, true}) {
      std::string error;
      EXPECT_FALSE(orhost::files::OpenScene(tmp.File("bad.fbx"), merge, error));
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_EQ(ModelNames(), before);
      EXPECT_FALSE(FBMergeTransactionIsOn());
    }
  }
  std::string error;
  EXPECT_FALSE(orhost::files::OpenScene(tmp.File("missing.fbx"), false, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_EQ(ModelNames(), before);
}

TEST_F(SceneFiles, FileSaveReachesTheSaverWithStoredPathSeparators) {
  KeyedCamera();
  FBFbxOptions options(false);
  // The path has a backslash before the file name. Reading the file back through tmp.File shows
  // that it landed in the folder and not under a name containing a backslash.
  EXPECT_TRUE(FBApplication::TheOne().FileSave((tmp.Path() + "\\take.fbx").c_str(), &options));
  std::vector<orhost::fbx::Node> top;
  std::string error;
  EXPECT_TRUE(orhost::fbx::ReadBinary(ReadAll(tmp.File("take.fbx")), top, error)) << error;

  // Clears what the successful save may have traced, so the message found below belongs to the
  // failing one.
  host::TakeNewTraceLines();
  // FileSave answers with a plain false, so the reason for the failure has to be read from the
  // trace.
  EXPECT_FALSE(FBApplication::TheOne().FileSave((tmp.Path() + "/no/such/folder/take.fbx").c_str(), &options));
  std::string trace;
  for (const std::string& l : host::TakeNewTraceLines()) trace += l + "\n";
  EXPECT_NE(trace.find("cannot write"), std::string::npos) << trace;
}

TEST_F(SceneFiles, ASaveReplacesTheFileItWasSavedToBefore) {
  // Windows' rename refuses an existing target: the second save must replace, not fail.
  KeyedCamera();
  const std::string first = ReadAll(Save("take.fbx"));
  // The extra model makes the second file differ from the first, so a save that left the old file
  // in place would be noticed.
  MeshModel("Verimast:Model:Boom");
  const std::string second = ReadAll(Save("take.fbx"));
  EXPECT_NE(second, first);
  std::string error;
  ASSERT_TRUE(orhost::files::OpenScene(tmp.File("take.fbx"), false, error)) << error;
  EXPECT_NE(Find<FBModel>("Verimast:Model:Boom"), nullptr);
  // No partly written file may stay beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(tmp.File("take.fbx.part")));
}

TEST_F(SceneFiles, NewObjectsTakeTheNextFreeName) {
  auto* a = new FBModelNull("Verimast:Camera");
  auto* b = new FBModelNull("Verimast:Camera");
  // Names are shared across classes: a camera gets the number 2 although the two earlier holders
  // are plain nulls.
  auto* c = new FBCamera("Verimast:Camera");
  EXPECT_EQ(b->LongName.GetData(), "Verimast:Camera 1");
  EXPECT_EQ(c->LongName.GetData(), "Verimast:Camera 2");
  EXPECT_EQ(c->Name.GetData(), "Camera 2");
  EXPECT_EQ(FBScene::TheOne().FindComponent("Verimast:Camera"), a);
  // Deleting b frees "Camera 1", and the next object takes this gap instead of going on to 3.
  b->FBDelete();
  EXPECT_EQ((new FBModelNull("Verimast:Camera"))->LongName.GetData(), "Verimast:Camera 1");
}

TEST_F(SceneFiles, MatricesAnswerAtTheEvaluationsTime) {
  auto* parent = new FBModelNull("Parent");
  auto* child = new FBModelNull("Child");
  child->Parent = parent;
  child->Translation = FBVector3d(10, 0, 0);
  ASSERT_TRUE(parent->Rotation.SetAnimated(true));
  // The parent turns a quarter turn about Z within one second, while the child moves from 10 to 20
  // along its own X axis.
  const double r0[3] = {0, 0, 0}, r1[3] = {0, 0, 90};
  parent->Rotation.GetAnimationNode()->KeyAdd(Seconds(0), r0, kFBInterpolationLinear);
  parent->Rotation.GetAnimationNode()->KeyAdd(Seconds(1), r1, kFBInterpolationLinear);
  ASSERT_TRUE(child->Translation.SetAnimated(true));
  const double t0[3] = {10, 0, 0}, t1[3] = {20, 0, 0};
  child->Translation.GetAnimationNode()->KeyAdd(Seconds(0), t0, kFBInterpolationLinear);
  child->Translation.GetAnimationNode()->KeyAdd(Seconds(1), t1, kFBInterpolationLinear);

  FBEvaluateInfo at1(Seconds(1), Seconds(0), true, 1);
  FBVector3d now, then, local;
  // Without an evaluation info the current property values are used. With one, parent and child
  // are both evaluated from their keys at its time.
  child->GetVector(now, kModelTranslation, true);
  child->GetVector(then, kModelTranslation, true, &at1);
  child->GetVector(local, kModelTranslation, false, &at1);
  EXPECT_NEAR(now[0], 10, 1e-9);  // current values: no rotation yet
  EXPECT_NEAR(then[0], 0, 1e-9);  // at 1 s the parent has turned 90 degrees and the child moved out
  // The child's offset (20, 0, 0) turned by 90 degrees about Z becomes (0, 20, 0). A turn taken at
  // 1 s with the offset taken at 0 s would give 10 here.
  EXPECT_NEAR(then[1], 20, 1e-9);
  // The local answer leaves out the parent's turn, so the whole 20 stays on X.
  EXPECT_NEAR(local[0], 20, 1e-9);
  FBMatrix m;
  child->GetMatrix(m, kModelTransformation, true, &at1);
  EXPECT_NEAR(m(1, 0), 1.0, 1e-9);  // the child's X axis points along the world's Y
}

// A take long enough that opening it inflates and fills on several threads
// comes back key for key, each key's shape included.
TEST_F(SceneFiles, LongTakesComeBackKeyForKey) {
  // Key times below are given in frames, so the frame rate has to be set before the first key is
  // made.
  FBPlayerControl::TheOne().SetTransportFps(kFBTimeMode25Frames);
  auto* cam = new FBCamera("Verimast:Camera");
  auto* zoom = cam->PropertyCreate("Zoom", kFBPT_double, "Number", true, false);
  for (FBProperty* p : {static_cast<FBProperty*>(&cam->Translation), static_cast<FBProperty*>(&cam->Rotation),
                        static_cast<FBProperty*>(&cam->FieldOfView), zoom})
    ASSERT_TRUE(p->SetAnimated(true));
  constexpr int kKeys = 40000;
  for (int k = 0; k < kKeys; ++k) {
    FBTime at = FBTime(0, 0, 0, k);
    const double x = 0.01 * k;
    const double pos[3] = {std::sin(x) * 100, std::cos(x) * 50, x};
    const double rot[3] = {x * 3, -x, std::sin(3 * x) * 20};
    const double fov = 40 + 10 * std::sin(x), z = 1 + std::cos(x);
    // Runs of keys of one shape, so that the file's attribute runs vary.
    const FBInterpolation shape = (k / 1000) % 2 ? kFBInterpolationLinear : kFBInterpolationCubic;
    cam->Translation.GetAnimationNode()->KeyAdd(at, pos, shape);
    cam->Rotation.GetAnimationNode()->KeyAdd(at, rot);
    // The two run lengths overlap unevenly: keys are cubic up to 699, constant up to 1399, linear
    // up to 1999 and cubic again up to 2099.
    cam->FieldOfView.GetAnimationNode()->KeyAdd(at, &fov, (k / 700) % 2 ? kFBInterpolationConstant : shape);
    zoom->GetAnimationNode()->KeyAdd(at, &z, kFBInterpolationCubic,
                                     (k / 300) % 2 ? kFBTangentModeFlat : kFBTangentModeAuto);
  }
  // Collects the curves in a fixed order, by property and then by channel, so that the same index
  // means the same curve before and after opening.
  auto curves = [](FBCamera* c) {
    std::vector<FBFCurve*> out;
    for (const char* name : {"Lcl Translation", "Lcl Rotation", "Field Of View", "Zoom"}) {
      FBAnimationNode* node = c->PropertyList.Find(name)->GetAnimationNode();
      if (node->FCurve) out.push_back(node->FCurve);
      for (int i = 0; i < node->Nodes.GetCount(); ++i) out.push_back(node->Nodes[i]->FCurve);
    }
    return out;
  };
  std::vector<std::vector<FBFCurveKey>> before;
  for (FBFCurve* c : curves(cam)) {
    // Keys are copied by value because opening the file removes the curves they came from. The
    // reference stays valid until the next emplace_back, which comes in the next pass.
    std::vector<FBFCurveKey>& keys = before.emplace_back();
    for (int k = 0; k < c->KeyGetCount(); ++k) keys.push_back(*c->KeyGet(k));
  }
  std::string first = Save("first.fbx"), error;
  ASSERT_TRUE(orhost::files::OpenScene(first, false, error)) << error;
  auto* back = Find<FBCamera>("Verimast:Camera");
  ASSERT_NE(back, nullptr);
  std::vector<FBFCurve*> after = curves(back);
  // The loop below uses one index for both lists, so a different number of curves has to end the
  // test here.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t c = 0; c < after.size(); ++c) {
    SCOPED_TRACE(c);
    ASSERT_EQ(after[c]->KeyGetCount(), kKeys);
    int wrong = 0;  // counted, so that a fault reports once rather than for every key
    for (int k = 0; k < kKeys; ++k) {
      const FBFCurveKey& a = *after[c]->KeyGet(k);
      const FBFCurveKey& b = before[c][static_cast<std::size_t>(k)];
      // The file keeps values as floats. The expected value goes through the same rounding, which
      // allows an exact comparison: 0.1 must come back as the float nearest to it and not as the
      // double.
      if (a.time != b.time || a.value != static_cast<double>(static_cast<float>(b.value)) ||
          a.interpolation != b.interpolation || a.tangentMode != b.tangentMode)
        ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
}
