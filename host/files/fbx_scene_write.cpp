// The scene as file elements: models with their attributes, geometry and
// materials, curves under one take, plug-in objects with their properties.
#include "fbx_scene.h"

#include <fbsdk/fbhost.h>

#include <cmath>
#include <map>
#include <set>
#include <unordered_set>

using namespace ORSDK2015;

namespace orhost {
namespace fbx {

namespace {

bool IsPluginObject(FBComponent* c) {
  return !dynamic_cast<FBModel*>(c) && c->Is(FBBox::TypeInfo) && host::GetCreatingClass(c) != nullptr;
}

// The file's name for a host property.
std::string FileName(FBProperty* p) {
  std::string n = p->GetName();
  return n == "Field Of View" ? "FieldOfView" : n;
}

class Writer {
 public:
  Writer(const std::vector<FBComponent*>& saved, const SaveChoice& choice) : mSaved(saved), mChoice(choice) {
    for (FBComponent* c : saved) mIds[c] = mNextId++;
  }

  bool Build(std::vector<Node>& top, std::string& error) {
    for (FBComponent* c : mSaved) {
      if (auto* m = dynamic_cast<FBModel*>(c))
        WriteModel(m);
      else
        WritePluginObject(c);
    }
    for (FBComponent* c : mSaved) WriteListConnections(c);
    top.push_back(HeaderExtension());
    top.push_back(GlobalSettings());
    top.push_back(Definitions());
    top.push_back(std::move(mObjects));
    top.push_back(std::move(mConnections));
    top.push_back(Takes());
    (void)error;
    return true;
  }

 private:
  std::int64_t NewId() { return mNextId++; }

  Node& NewObject(const char* element, std::int64_t id, const std::string& name, const char* cls, const char* kind) {
    ++mCounts[element];
    return mObjects.Child(element).Int64(id).String(ObjectName(name, cls)).String(kind);
  }

  void Connect(const char* kind, std::int64_t src, std::int64_t dst, const std::string& prop = std::string()) {
    Node& c = mConnections.Child("C").String(kind).Int64(src).Int64(dst);
    if (!prop.empty()) c.String(prop);
  }

  static void Vec(Node& p70, const std::string& name, const char* type, const char* label, const char* flags,
                  const double* v, int n) {
    Node& p = AddP(p70, name, type, label, flags);
    for (int i = 0; i < n; ++i) p.Double(v[i]);
  }

  // A property's value as one record; false for kinds the file does not keep.
  static bool WriteValue(Node& p70, FBProperty* p, const std::string& name, const char* flags) {
    double v[4] = {0, 0, 0, 0};
    const char* dataType = p->GetPropertyTypeName();
    switch (p->GetPropertyType()) {
      case kFBPT_bool: AddP(p70, name, "bool", "", flags).Int32(p->AsInt()); return true;
      case kFBPT_int: AddP(p70, name, "int", "Integer", flags).Int32(p->AsInt()); return true;
      case kFBPT_enum: AddP(p70, name, "enum", "", flags).Int32(p->AsInt()); return true;
      case kFBPT_charptr: AddP(p70, name, "KString", "", flags).String(p->AsText()); return true;
      case kFBPT_Time: {
        FBTime t;
        std::string ignored;
        if (!detail::FromText(p->AsText().c_str(), t, ignored) || t.IsInfinite()) return false;
        AddP(p70, name, "KTime", "Time", flags).Int64(ToFileTime(t));
        return true;
      }
      case kFBPT_double:
        p->GetDoubles(v, 1);
        Vec(p70, name, *dataType ? dataType : "Number", "", flags, v, 1);
        return true;
      case kFBPT_Vector2D:
      case kFBPT_Vector3D:
      case kFBPT_Vector4D: {
        int n = p->GetDataCount();
        p->GetDoubles(v, n);
        Vec(p70, name, *dataType ? dataType : "Vector3D", n == 3 ? "Vector" : "", flags, v, n);
        return true;
      }
      default: return false;
    }
  }

  void WriteModel(FBModel* m) {
    std::int64_t id = mIds[m];
    bool camera = m->Is(FBCamera::TypeInfo);
    std::string name = m->LongName.GetData().str();
    Node& n = NewObject("Model", id, name, "Model", camera ? "Camera" : m->GetMesh() ? "Mesh" : "Null");
    n.Child("Version").Int32(232);
    Node& p = n.Child("Properties70");
    AddP(p, "RotationActive", "bool", "", "").Int32(m->RotationActive ? 1 : 0);
    AddP(p, "RotationOrder", "enum", "", "").Int32(m->RotationOrder.AsInt());
    FBVector3d pre = m->PreRotation, t = m->Translation, r = m->Rotation, s = m->Scaling;
    Vec(p, "PreRotation", "Vector3D", "Vector", "", pre, 3);
    Vec(p, "Lcl Translation", "Lcl Translation", "", "A", t, 3);
    Vec(p, "Lcl Rotation", "Lcl Rotation", "", "A", r, 3);
    Vec(p, "Lcl Scaling", "Lcl Scaling", "", "A", s, 3);
    AddP(p, "Show", "bool", "", "").Int32(m->Show ? 1 : 0);
    for (int i = 0; i < m->PropertyList.GetCount(); ++i) {
      FBProperty* q = m->PropertyList[i];
      if (m->PropertyIsDynamic(q) && !q->IsReferenceProperty())
        WriteValue(p, q, q->GetName(), q->IsAnimatable() ? "A+U" : "U");
    }
    n.Child("Shading").Bool(true);
    n.Child("Culling").String("CullingOff");

    FBModel* parent = m->Parent;
    Connect("OO", id, parent && mIds.count(parent) ? mIds[parent] : 0);

    std::int64_t attribute = 0;
    if (auto* c = dynamic_cast<FBCamera*>(m)) attribute = WriteCamera(c, id);
    if (m->GetMesh()) WriteMesh(*m->GetMesh(), name, id);
    if (!mChoice.takes) return;
    for (int i = 0; i < m->PropertyList.GetCount(); ++i) {
      FBProperty* q = m->PropertyList[i];
      FBAnimationNode* node = q->GetAnimationNode();
      if (!node || node->KeyCount() == 0) continue;
      bool onAttribute = attribute && q == &static_cast<FBCamera*>(m)->FieldOfView;
      WriteCurveNode(q, onAttribute ? attribute : id, FileName(q));
      if (onAttribute) WriteFocalLengthCurve(static_cast<FBCamera*>(m), attribute);
    }
  }

  std::int64_t WriteCamera(FBCamera* c, std::int64_t modelId) {
    std::int64_t id = NewId();
    Node& n = NewObject("NodeAttribute", id, c->LongName.GetData().str(), "NodeAttribute", "Camera");
    Node& p = n.Child("Properties70");
    double fov = c->FieldOfView, width = c->FilmSizeWidth, height = c->FilmSizeHeight;
    AddP(p, "FieldOfView", "FieldOfView", "", "A").Double(fov);
    AddP(p, "FocalLength", "Number", "", "A").Double(FocalLength(fov, width));
    AddP(p, "ApertureMode", "enum", "", "").Int32(1);  // the field of view is horizontal
    AddP(p, "FilmWidth", "double", "Number", "").Double(width);
    AddP(p, "FilmHeight", "double", "Number", "").Double(height);
    AddP(p, "FilmAspectRatio", "double", "Number", "").Double(c->FilmAspectRatio);
    AddP(p, "FocusDistance", "Number", "", "A").Double(c->FocusSpecificDistance);
    AddP(p, "NearPlane", "double", "Number", "").Double(c->NearPlaneDistance);
    AddP(p, "FarPlane", "double", "Number", "").Double(c->FarPlaneDistance);
    n.Child("TypeFlags").String("Camera");
    n.Child("GeometryVersion").Int32(124);
    n.Child("Position").Double(0).Double(0).Double(0);
    n.Child("Up").Double(0).Double(1).Double(0);
    n.Child("LookAt").Double(0).Double(0).Double(0);
    n.Child("ShowInfoOnMoving").Int32(1);
    n.Child("ShowAudio").Int32(0);
    n.Child("AudioColor").Double(0).Double(1).Double(0);
    n.Child("CameraOrthoZoom").Double(1);
    Connect("OO", id, modelId);
    return id;
  }

  static Node& LayerElement(Node& geometry, const char* element, const char* mapping, const char* reference) {
    Node& e = geometry.Child(element).Int32(0);
    e.Child("Version").Int32(101);
    e.Child("Name").String("");
    e.Child("MappingInformationType").String(mapping);
    e.Child("ReferenceInformationType").String(reference);
    return e;
  }

  void WriteMesh(const FBModelMesh& mesh, const std::string& name, std::int64_t modelId) {
    std::int64_t id = NewId();
    Node& g = NewObject("Geometry", id, name, "Geometry", "Mesh");
    std::vector<double> xyz;
    xyz.reserve(mesh.vertices.size() * 3);
    for (const FBVector3d& v : mesh.vertices) xyz.insert(xyz.end(), {v[0], v[1], v[2]});
    std::vector<std::int32_t> index;
    index.reserve(mesh.triangles.size());
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i)
      index.push_back(i % 3 == 2 ? ~mesh.triangles[i] : mesh.triangles[i]);  // the last of a polygon is complemented
    g.Child("Vertices").DoubleArray(std::move(xyz));
    g.Child("PolygonVertexIndex").Int32Array(std::move(index));
    g.Child("GeometryVersion").Int32(124);
    std::vector<std::string> layers;
    if (mesh.normals.size() == mesh.vertices.size() && !mesh.normals.empty()) {
      Node& e = LayerElement(g, "LayerElementNormal", "ByVertice", "Direct");
      std::vector<double> v;
      for (const FBVector3d& n : mesh.normals) v.insert(v.end(), {n[0], n[1], n[2]});
      e.Child("Normals").DoubleArray(std::move(v));
      layers.push_back("LayerElementNormal");
    }
    if (mesh.colors.size() == mesh.vertices.size() && !mesh.colors.empty()) {
      Node& e = LayerElement(g, "LayerElementColor", "ByVertice", "Direct");
      std::vector<double> v;
      for (const FBColor& c : mesh.colors) v.insert(v.end(), {c[0], c[1], c[2], 1.0});
      e.Child("Colors").DoubleArray(std::move(v));
      layers.push_back("LayerElementColor");
    }
    LayerElement(g, "LayerElementMaterial", "AllSame", "IndexToDirect").Child("Materials").Int32Array({0});
    layers.push_back("LayerElementMaterial");
    Node& layer = g.Child("Layer").Int32(0);
    layer.Child("Version").Int32(100);
    for (const std::string& l : layers) {
      Node& e = layer.Child("LayerElement");
      e.Child("Type").String(l);
      e.Child("TypedIndex").Int32(0);
    }
    Connect("OO", id, modelId);

    std::int64_t materialId = NewId();
    Node& m = NewObject("Material", materialId, name, "Material", "");
    m.Child("Version").Int32(102);
    m.Child("ShadingModel").String("lambert");
    m.Child("MultiLayer").Int32(0);
    Vec(m.Child("Properties70"), "DiffuseColor", "Color", "", "A", mesh.color, 3);
    Connect("OO", materialId, modelId);
  }

  void WritePluginObject(FBComponent* c) {
    const host::RegisteredClass* cls = host::GetCreatingClass(c);
    std::int64_t id = mIds[c];
    Node& n = NewObject("Constraint", id, c->LongName.GetData().str(), "Constraint", cls->entry.c_str());
    n.Child("Class").String(cls->group).String(cls->entry);
    n.Child("Version").Int32(100);
    Node& p = n.Child("Properties70");
    for (int i = 0; i < c->PropertyList.GetCount(); ++i) {
      FBProperty* q = c->PropertyList[i];
      std::string name = q->GetName();
      if (name == "Name" || name == "LongName" || q->IsReferenceProperty() ||
          q->GetPropertyFlag(kFBPropertyFlagNotSavable) || q->GetPropertyFlag(kFBPropertyFlagReadOnly))
        continue;
      WriteValue(p, q, name, c->PropertyIsDynamic(q) ? "U" : "");
    }
  }

  // Object lists other than a model's parent: source object to property.
  void WriteListConnections(FBComponent* c) {
    for (int i = 0; i < c->PropertyList.GetCount(); ++i) {
      auto* list = dynamic_cast<FBPropertyListObject*>(c->PropertyList[i]);
      if (!list || dynamic_cast<FBPropertyModelParent*>(list)) continue;
      for (int k = 0; k < list->GetCount(); ++k) {
        auto it = mIds.find(list->GetAt(k));
        if (it != mIds.end()) Connect("OP", it->second, mIds[c], list->GetName());
      }
    }
  }

  std::int64_t Layer() {
    if (mLayer) return mLayer;
    mStack = NewId();
    Node& s = NewObject("AnimationStack", mStack, FBSystem::TheOne().CurrentTake->GetName(), "AnimStack", "");
    Node& p = s.Child("Properties70");
    FBPlayerControl& t = FBPlayerControl::TheOne();
    AddP(p, "LocalStart", "KTime", "Time", "").Int64(ToFileTime(t.LoopStart));
    AddP(p, "LocalStop", "KTime", "Time", "").Int64(ToFileTime(t.LoopStop));
    AddP(p, "ReferenceStart", "KTime", "Time", "").Int64(ToFileTime(t.LoopStart));
    AddP(p, "ReferenceStop", "KTime", "Time", "").Int64(ToFileTime(t.LoopStop));
    mLayer = NewId();
    // An element of its own with children: readers expect a block here.
    NewObject("AnimationLayer", mLayer, "BaseLayer", "AnimLayer", "").Child("Properties70");
    Connect("OO", mLayer, mStack);
    return mLayer;
  }

  // The new node's "Properties70" is the last element of mObjects' last child
  // until the next object is added.
  std::int64_t NewCurveNode(const std::string& name, std::int64_t target, const std::string& prop) {
    std::int64_t layer = Layer();
    std::int64_t id = NewId();
    std::string shortName = name == "Lcl Translation" ? "T"
                            : name == "Lcl Rotation"  ? "R"
                            : name == "Lcl Scaling"   ? "S"
                                                      : name;
    NewObject("AnimationCurveNode", id, shortName, "AnimCurveNode", "").Child("Properties70");
    Connect("OO", id, layer);
    Connect("OP", id, target, prop);
    return id;
  }

  static std::string Channel(int i, int count, const std::string& prop) {
    static const char* const kAxes[] = {"d|X", "d|Y", "d|Z", "d|W"};
    return count == 1 ? "d|" + prop : kAxes[i];
  }

  void WriteCurveNode(FBProperty* p, std::int64_t target, const std::string& prop) {
    std::int64_t node = NewCurveNode(prop, target, prop);
    Node& p70 = mObjects.children.back().children.back();
    int count = p->GetDataCount();
    double value[4] = {0, 0, 0, 0};
    p->GetDoubles(value, count);
    FBAnimationNode* anim = p->GetAnimationNode();
    for (int i = 0; i < count; ++i) AddP(p70, Channel(i, count, prop), "Number", "", "A").Double(value[i]);
    for (int i = 0; i < count; ++i) {
      FBFCurve* curve = count == 1 ? anim->FCurve : anim->Nodes[i] ? anim->Nodes[i]->FCurve : nullptr;
      if (curve) WriteCurve(*curve, value[i], node, Channel(i, count, prop), nullptr, 0.0);
    }
  }

  // Readers that take the lens from the focal length see the same animation.
  void WriteFocalLengthCurve(FBCamera* c, std::int64_t attribute) {
    FBFCurve* fov = c->FieldOfView.GetAnimationNode()->FCurve;
    if (!fov) return;
    std::int64_t node = NewCurveNode("FocalLength", attribute, "FocalLength");
    Node& p70 = mObjects.children.back().children.back();
    double width = c->FilmSizeWidth;
    AddP(p70, "d|FocalLength", "Number", "", "A").Double(FocalLength(c->FieldOfView, width));
    WriteCurve(*fov, FocalLength(c->FieldOfView, width), node, "d|FocalLength", &FocalLength, width);
  }

  void WriteCurve(const FBFCurve& curve, double defaultValue, std::int64_t node, const std::string& channel,
                  double (*convert)(double, double), double convertArg) {
    std::int64_t id = NewId();
    Node& n = NewObject("AnimationCurve", id, "", "AnimCurve", "");
    int count = curve.KeyGetCount();
    std::vector<std::int64_t> times;
    std::vector<float> values;
    std::vector<std::int32_t> flags, refs;
    times.reserve(count);
    values.reserve(count);
    for (int k = 0; k < count; ++k) {
      const FBFCurveKey* key = curve.KeyGet(k);
      times.push_back(ToFileTime(key->time));
      values.push_back(static_cast<float>(convert ? convert(key->value, convertArg) : key->value));
      std::int32_t f = KeyFlags(*key);
      if (!flags.empty() && flags.back() == f) {
        ++refs.back();
      } else {
        flags.push_back(f);
        refs.push_back(1);
      }
    }
    n.Child("Default").Double(defaultValue);
    n.Child("KeyVer").Int32(4008);
    n.Child("KeyTime").Int64Array(std::move(times));
    n.Child("KeyValueFloat").FloatArray(std::move(values));
    n.Child("KeyAttrFlags").Int32Array(flags);
    n.Child("KeyAttrDataFloat").FloatArray(std::vector<float>(flags.size() * 4, 0.0f));
    n.Child("KeyAttrRefCount").Int32Array(std::move(refs));
    Connect("OP", id, node, channel);
  }

  static Node HeaderExtension() {
    Node h("FBXHeaderExtension");
    h.Child("FBXHeaderVersion").Int32(1003);
    h.Child("FBXVersion").Int32(7400);
    h.Child("Creator").String("orhost");
    return h;
  }

  static Node GlobalSettings() {
    Node g("GlobalSettings");
    g.Child("Version").Int32(1000);
    Node& p = g.Child("Properties70");
    // Y up, Z front, X right; centimetres.
    const std::pair<const char*, int> axes[] = {{"UpAxis", 1},         {"UpAxisSign", 1},        {"FrontAxis", 2},
                                                {"FrontAxisSign", 1},  {"CoordAxis", 0},         {"CoordAxisSign", 1},
                                                {"OriginalUpAxis", 1}, {"OriginalUpAxisSign", 1}};
    for (const auto& a : axes) AddP(p, a.first, "int", "Integer", "").Int32(a.second);
    AddP(p, "UnitScaleFactor", "double", "Number", "").Double(1.0);
    AddP(p, "OriginalUnitScaleFactor", "double", "Number", "").Double(1.0);
    FBTimeMode mode = FBPlayerControl::TheOne().GetTransportFps();
    AddP(p, "TimeMode", "enum", "", "").Int32(FileTimeMode(mode) < 0 ? 14 : FileTimeMode(mode));
    FBPlayerControl& t = FBPlayerControl::TheOne();
    AddP(p, "TimeSpanStart", "KTime", "Time", "").Int64(ToFileTime(t.LoopStart));
    AddP(p, "TimeSpanStop", "KTime", "Time", "").Int64(ToFileTime(t.LoopStop));
    AddP(p, "CustomFrameRate", "double", "Number", "").Double(FBTime::FramesPerSecond(mode));
    return g;
  }

  Node Definitions() const {
    Node d("Definitions");
    d.Child("Version").Int32(100);
    int total = 1;
    for (const auto& c : mCounts) total += c.second;
    d.Child("Count").Int32(total);
    d.Child("ObjectType").String("GlobalSettings").Child("Count").Int32(1);
    for (const auto& c : mCounts) d.Child("ObjectType").String(c.first).Child("Count").Int32(c.second);
    return d;
  }

  Node Takes() const {
    Node t("Takes");
    std::string take = FBSystem::TheOne().CurrentTake->GetName();
    t.Child("Current").String(mStack ? take : "");
    if (mStack) {
      Node& k = t.Child("Take").String(take);
      std::string file = take;
      for (char& ch : file)
        if (ch == ' ') ch = '_';
      k.Child("FileName").String(file + ".tak");
      FBPlayerControl& p = FBPlayerControl::TheOne();
      k.Child("LocalTime").Int64(ToFileTime(p.LoopStart)).Int64(ToFileTime(p.LoopStop));
      k.Child("ReferenceTime").Int64(ToFileTime(p.LoopStart)).Int64(ToFileTime(p.LoopStop));
    }
    return t;
  }

  const std::vector<FBComponent*>& mSaved;
  SaveChoice mChoice;
  std::map<FBComponent*, std::int64_t> mIds;
  std::map<std::string, int> mCounts;
  std::int64_t mNextId = 1000000;
  std::int64_t mStack = 0;
  std::int64_t mLayer = 0;
  Node mObjects{"Objects"};
  Node mConnections{"Connections"};
};

}  // namespace

std::vector<FBComponent*> ComponentsToSave(const SaveChoice& pChoice) {
  // A selected-only save walks the selection alone, so that saving a few
  // models costs the same however many the scene holds.
  std::vector<FBComponent*> candidates;
  if (pChoice.selectedOnly) {
    candidates = host::GetSelectedComponents();
  } else {
    FBScene::View& all = FBScene::TheOne().Components;
    const int count = all.GetCount();
    candidates.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) candidates.push_back(all[i]);
  }
  std::unordered_set<FBComponent*> keep;
  std::vector<FBComponent*> out;
  for (FBComponent* c : candidates) {
    if (c->IsDeleting()) continue;
    if (auto* m = dynamic_cast<FBModel*>(c)) {
      if (!(m->Is(FBCamera::TypeInfo) ? pChoice.cameras : pChoice.models)) continue;
      // A model needs its parents to keep its place in the world.
      for (FBModel* p = m; p && keep.insert(p).second; p = p->Parent) out.push_back(p);
    } else if (IsPluginObject(c)) {
      if (!pChoice.constraints) continue;
      if (keep.insert(c).second) out.push_back(c);
    }
  }
  host::SortInCreationOrder(out);
  return out;
}

bool BuildSceneTree(const std::vector<FBComponent*>& pSaved, const SaveChoice& pChoice, std::vector<Node>& pTop,
                    std::string& pError) {
  Writer w(pSaved, pChoice);
  return w.Build(pTop, pError);
}

}  // namespace fbx
}  // namespace orhost
