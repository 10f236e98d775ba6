// File elements back into the scene: models (nulls, cameras, meshes) with
// their transforms, custom properties and curves, parents, plug-in objects
// through their registered classes, object-list connections.
#include "fbx_scene.h"

#include <fbsdk/fbhost.h>

#include "host_threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>

using namespace ORSDK2015;

namespace orhost {
namespace fbx {

struct ScenePlan {
  std::vector<Node> top;
  // Indexes into top, built and checked by PlanScene.
  std::map<std::int64_t, const Node*> objects;
  std::vector<const Node*> order;  // objects in file order
  struct Link {
    std::string kind;  // "OO" or "OP"
    std::int64_t src, dst;
    std::string prop;
  };
  std::vector<Link> links;
  // Per destination, its "OO" links' sources in file order: what each model
  // holds is found without walking every connection.
  std::unordered_map<std::int64_t, std::vector<std::int64_t>> attached;
  std::map<std::string, const Node*> templates;  // element name -> template "Properties70"
  const Node* settings = nullptr;                // GlobalSettings
};

void ScenePlanDeleter::operator()(ScenePlan* p) const { delete p; }

namespace {

// Keys a scene may make in all, over every use of its curves: an hour of a
// 60 fps take on a hundred channels.
constexpr std::uint64_t kMaxKeysMade = std::uint64_t(24) << 20;

// Below this many keys in all, starting threads costs more than it saves.
constexpr std::size_t kKeysForThreads = 100000;

const Node* FindTop(const std::vector<Node>& top, const char* name) {
  for (const Node& n : top)
    if (n.name == name) return &n;
  return nullptr;
}

std::string Where(const Node& object) { return "object \"" + NameOf(object.props[1].s) + "\" (" + object.name + ")"; }

// Checks what the scene mapping will index, so that applying cannot fail halfway.
bool CheckObject(const Node& o, std::string& error) {
  if (o.props.size() < 3 || o.props[0].type != 'L' || !o.props[1].IsString() || !o.props[2].IsString()) {
    error = "element \"" + o.name + "\" in Objects lacks its id, name and class";
    return false;
  }
  if (o.name == "AnimationCurve") {
    const Node* t = o.Find("KeyTime");
    const Node* v = o.Find("KeyValueFloat");
    if (!t || !v || t->props.empty() || v->props.empty() || t->props[0].type != 'l' ||
        (v->props[0].type != 'f' && v->props[0].type != 'd')) {
      error = Where(o) + ": KeyTime or KeyValueFloat missing or of the wrong type";
      return false;
    }
    std::size_t values = v->props[0].type == 'f' ? v->props[0].af.size() : v->props[0].ad.size();
    if (t->props[0].al.size() != values) {
      error = Where(o) + ": " + std::to_string(t->props[0].al.size()) + " key times but " + std::to_string(values) +
              " values";
      return false;
    }
  }
  if (o.name == "Geometry") {
    const Node* v = o.Find("Vertices");
    const Node* i = o.Find("PolygonVertexIndex");
    if (v && i) {
      if (v->props.empty() || v->props[0].type != 'd' || v->props[0].ad.size() % 3 != 0 || i->props.empty() ||
          i->props[0].type != 'i') {
        error = Where(o) + ": Vertices or PolygonVertexIndex of the wrong type or length";
        return false;
      }
      std::int64_t count = static_cast<std::int64_t>(v->props[0].ad.size() / 3);
      for (std::int32_t k : i->props[0].ai) {
        std::int64_t index = k < 0 ? ~static_cast<std::int64_t>(k) : k;
        if (index >= count) {
          error = Where(o) + ": polygon index " + std::to_string(index) + " past its " + std::to_string(count) +
                  " vertices";
          return false;
        }
      }
    }
  }
  return true;
}

// What a curve animates, for a person: "\"Camera\" \"Lcl Translation\" (d|X)",
// through the curve node it keys; the curve itself has no name of its own.
std::string CurveOwner(const ScenePlan& plan, const Node& curve) {
  for (const ScenePlan::Link& toNode : plan.links) {
    if (toNode.kind != "OP" || toNode.src != curve.props[0].i) continue;
    for (const ScenePlan::Link& toObject : plan.links) {
      if (toObject.kind != "OP" || toObject.src != toNode.dst) continue;
      auto object = plan.objects.find(toObject.dst);
      if (object == plan.objects.end()) continue;
      return "the curve of \"" + NameOf(object->second->props[1].s) + "\" \"" + toObject.prop + "\"" +
             (toNode.prop.empty() ? "" : " (" + toNode.prop + ")");
    }
  }
  return "a curve of no object (id " + std::to_string(curve.props[0].i) + ")";
}

// Values the file holds that no curve takes refuse the file, naming what they animate.
bool CheckKeyValues(const ScenePlan& plan, std::string& error) {
  auto finite = [](const auto& values) {
    return std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); });
  };
  for (const Node* o : plan.order) {
    if (o->name != "AnimationCurve") continue;
    const Prop& v = o->Find("KeyValueFloat")->props[0];
    if (!(v.type == 'f' ? finite(v.af) : finite(v.ad))) {
      error = CurveOwner(plan, *o) + ": a key value is not a finite number";
      return false;
    }
  }
  return true;
}

// Each curve node a curve is connected to gets keys of its own: a curve of
// the file shared by many curve nodes makes its keys many times over, which
// the size of the file does not bound. Counted per use before anything is made.
bool CheckKeyUses(const ScenePlan& plan, std::string& error) {
  std::uint64_t keys = 0;
  for (const ScenePlan::Link& l : plan.links) {
    if (l.kind != "OP") continue;
    auto curve = plan.objects.find(l.src);
    auto node = plan.objects.find(l.dst);
    if (curve == plan.objects.end() || node == plan.objects.end() || curve->second->name != "AnimationCurve" ||
        node->second->name != "AnimationCurveNode")
      continue;
    keys += curve->second->Find("KeyTime")->props[0].al.size();
    if (keys > kMaxKeysMade) {
      error = Where(*curve->second) + ": the file's curves would make more than " + std::to_string(kMaxKeysMade) +
              " keys where they are used";
      return false;
    }
  }
  return true;
}

class Applier {
 public:
  Applier(const ScenePlan& plan, std::vector<FBComponent*>& created, std::vector<std::string>& warnings)
      : mPlan(plan), mCreated(created), mWarnings(warnings) {}

  void Run(bool adopt) {
    if (adopt) AdoptTime();
    for (const Node* o : mPlan.order) {
      if (o->name == "Model") CreateModel(*o);
      if (o->name == "Constraint") CreatePluginObject(*o);
    }
    for (const ScenePlan::Link& l : mPlan.links) {
      if (l.kind != "OO") continue;
      auto child = mModels.find(l.src);
      auto parent = mModels.find(l.dst);
      if (child != mModels.end() && parent != mModels.end()) child->second->Parent = parent->second;
    }
    for (const ScenePlan::Link& l : mPlan.links)
      if (l.kind == "OP") ConnectToProperty(l);
    ApplyCurves();
    for (auto& d : mDeferred) {
      std::string why;
      if (d.object.Ok() && !d.property->SetText(d.text.c_str(), why))
        Warn("\"" + d.name + "\" property \"" + d.property->GetName() + "\" not restored: " + why);
    }
  }

 private:
  void Warn(const std::string& w) { mWarnings.push_back(w); }

  const Node* Template(const char* element) const {
    auto it = mPlan.templates.find(element);
    return it == mPlan.templates.end() ? nullptr : it->second;
  }

  const Node* Object(std::int64_t id) const {
    auto it = mPlan.objects.find(id);
    return it == mPlan.objects.end() ? nullptr : it->second;
  }

  // Objects of one element kind connected (OO) to pId.
  std::vector<const Node*> Attached(std::int64_t id, const char* element) const {
    std::vector<const Node*> out;
    auto sources = mPlan.attached.find(id);
    if (sources == mPlan.attached.end()) return out;
    for (std::int64_t src : sources->second)
      if (const Node* o = Object(src); o && o->name == element) out.push_back(o);
    return out;
  }

  void AdoptTime() {
    if (!mPlan.settings) return;
    PropertyTable g(mPlan.settings, nullptr);
    FBTimeMode mode = HostTimeMode(WholeOr(g.Number("TimeMode", -1), -1), g.Number("CustomFrameRate", 0));
    if (mode != kFBTimeModeDefault) FBPlayerControl::TheOne().SetTransportFps(mode);
    const Node* start = g.Get("TimeSpanStart");
    const Node* stop = g.Get("TimeSpanStop");
    if (start && stop && start->props.size() >= 5 && stop->props.size() >= 5) {
      FBTime a = FromFileTime(start->props[4].AsInt()), b = FromFileTime(stop->props[4].AsInt());
      if (b > a) {
        FBPlayerControl::TheOne().LoopStart = a;
        FBPlayerControl::TheOne().LoopStop = b;
      }
    }
  }

  static FBPropertyType TypeOf(const std::string& t) {
    if (t == "bool" || t == "Bool") return kFBPT_bool;
    if (t == "int" || t == "Integer") return kFBPT_int;
    if (t == "KString") return kFBPT_charptr;
    if (t == "KTime") return kFBPT_Time;
    if (t == "Number" || t == "double" || t == "Float" || t == "float") return kFBPT_double;
    if (t == "Vector2D") return kFBPT_Vector2D;
    if (t == "Vector3D" || t == "Vector" || t == "Color" || t == "ColorRGB") return kFBPT_Vector3D;
    if (t == "Vector4D" || t == "ColorAndAlpha") return kFBPT_Vector4D;
    return kFBPT_unknown;
  }

  // A record's value as text the host property parses.
  static bool RecordText(const Node& rec, FBPropertyType type, std::string& text) {
    std::vector<const Prop*> v;
    for (std::size_t i = 4; i < rec.props.size(); ++i) v.push_back(&rec.props[i]);
    if (v.empty()) return false;
    if (type == kFBPT_charptr) {
      if (!v[0]->IsString()) return false;
      text = v[0]->s;
      return true;
    }
    if (type == kFBPT_Time) {
      text = detail::ToText(FromFileTime(v[0]->AsInt()));
      return true;
    }
    if (type == kFBPT_bool || type == kFBPT_int || type == kFBPT_enum) {
      if (!v[0]->IsNumber()) return false;
      text = std::to_string(v[0]->AsInt());
      return true;
    }
    for (const Prop* p : v) {
      if (!p->IsNumber()) return false;
      if (!text.empty()) text += ' ';
      text += detail::ToText(p->AsDouble());
    }
    return true;
  }

  void CustomProperties(FBComponent* c, const Node& object) {
    const Node* p70 = object.Find("Properties70");
    if (!p70) return;
    for (const Node& rec : p70->children) {
      if (rec.name != "P" || rec.props.size() < 5 || !rec.props[3].IsString() ||
          rec.props[3].s.find('U') == std::string::npos)
        continue;
      std::string name = rec.props[0].s, type = rec.props[1].s;
      FBPropertyType kind = TypeOf(type);
      FBProperty* p = c->PropertyList.Find(name.c_str());
      if (!p) {
        if (kind == kFBPT_unknown) continue;
        bool animatable = rec.props[3].s.find('A') != std::string::npos;
        p = c->PropertyCreate(name.c_str(), kind, type == "double" ? "Number" : type.c_str(), animatable, true);
        if (!p) continue;
      }
      std::string text, why;
      if (RecordText(rec, p->GetPropertyType(), text) && !p->SetText(text.c_str(), why))
        Warn("\"" + c->LongName.GetData().str() + "\" property \"" + name + "\" not restored: " + why);
    }
  }

  void CreateModel(const Node& o) {
    std::string name = NameOf(o.props[1].s), kind = o.props[2].s;
    std::vector<const Node*> attributes = Attached(o.props[0].i, "NodeAttribute");
    const Node* cameraAttribute = nullptr;
    for (const Node* a : attributes)
      if (a->props[2].s == "Camera") cameraAttribute = a;
    FBModel* m = (kind == "Camera" || cameraAttribute) ? static_cast<FBModel*>(new FBCamera(name.c_str()))
                                                       : new FBModelNull(name.c_str());
    mCreated.push_back(m);
    mModels[o.props[0].i] = m;
    PropertyTable t(&o, Template("Model"));
    double v[3];
    m->RotationActive = t.Number("RotationActive", 0) != 0;
    int order = WholeOr(t.Number("RotationOrder", 0), 0);
    if (order >= 0 && order < 6) m->RotationOrder = static_cast<FBModelRotationOrder>(order);
    if (t.Vector("PreRotation", v, 3)) m->PreRotation = FBVector3d(v[0], v[1], v[2]);
    if (t.Vector("Lcl Translation", v, 3)) m->Translation = FBVector3d(v[0], v[1], v[2]);
    if (t.Vector("Lcl Rotation", v, 3)) m->Rotation = FBVector3d(v[0], v[1], v[2]);
    if (t.Vector("Lcl Scaling", v, 3)) m->Scaling = FBVector3d(v[0], v[1], v[2]);
    m->Show = t.Number("Show", t.Number("Visibility", 1)) != 0;
    CustomProperties(m, o);
    if (auto* c = dynamic_cast<FBCamera*>(m); c && cameraAttribute) {
      mAttributes[cameraAttribute->props[0].i] = c;
      PropertyTable a(cameraAttribute, Template("NodeAttribute"));
      c->FilmSizeWidth = a.Number("FilmWidth", c->FilmSizeWidth);
      c->FilmSizeHeight = a.Number("FilmHeight", c->FilmSizeHeight);
      c->FilmAspectRatio = a.Number("FilmAspectRatio", c->FilmAspectRatio);
      double focal = a.Number("FocalLength", 0);
      double fov = a.Number("FieldOfView", focal > 0 ? FieldOfViewOf(focal, c->FilmSizeWidth) : c->FieldOfView);
      c->FieldOfView = fov;
      c->FocusSpecificDistance = a.Number("FocusDistance", c->FocusSpecificDistance);
      c->NearPlaneDistance = a.Number("NearPlane", c->NearPlaneDistance);
      c->FarPlaneDistance = a.Number("FarPlane", c->FarPlaneDistance);
    }
    for (const Node* g : Attached(o.props[0].i, "Geometry")) {
      std::vector<const Node*> materials = Attached(o.props[0].i, "Material");
      m->SetMesh(SharedMesh(*g, materials.empty() ? nullptr : materials.front()));
      break;
    }
  }

  // Models of one geometry and material share one mesh, as they share it in
  // the file: a geometry on a thousand models is made once.
  std::shared_ptr<const FBModelMesh> SharedMesh(const Node& g, const Node* material) {
    auto key = std::make_pair(&g, material);
    auto it = mMeshes.find(key);
    if (it == mMeshes.end()) it = mMeshes.emplace(key, MeshOf(g, material)).first;
    return it->second;
  }

  std::shared_ptr<const FBModelMesh> MeshOf(const Node& g, const Node* material) {
    auto mesh = std::make_shared<FBModelMesh>();
    const Node* v = g.Find("Vertices");
    const Node* idx = g.Find("PolygonVertexIndex");
    if (!v || !idx) return nullptr;
    const std::vector<double>& xyz = v->props[0].ad;
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) mesh->vertices.emplace_back(xyz[i], xyz[i + 1], xyz[i + 2]);
    std::vector<int> polygon;
    for (std::int32_t k : idx->props[0].ai) {
      polygon.push_back(k < 0 ? ~k : k);
      if (k >= 0) continue;
      for (std::size_t i = 2; i < polygon.size(); ++i)  // a fan from the first corner
        mesh->triangles.insert(mesh->triangles.end(), {polygon[0], polygon[i - 1], polygon[i]});
      polygon.clear();
    }
    if (const Node* n = g.Find("LayerElementNormal")) {
      const Node* data = n->Find("Normals");
      const Node* map = n->Find("MappingInformationType");
      if (data && !data->props.empty() && data->props[0].ad.size() == xyz.size() && map && !map->props.empty() &&
          (map->props[0].s == "ByVertice" || map->props[0].s == "ByVertex"))
        for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
          mesh->normals.emplace_back(data->props[0].ad[i], data->props[0].ad[i + 1], data->props[0].ad[i + 2]);
    }
    if (const Node* c = g.Find("LayerElementColor")) {
      const Node* data = c->Find("Colors");
      if (data && !data->props.empty() && data->props[0].ad.size() == mesh->vertices.size() * 4)
        for (std::size_t i = 0; i < mesh->vertices.size(); ++i)
          mesh->colors.emplace_back(data->props[0].ad[4 * i], data->props[0].ad[4 * i + 1],
                                    data->props[0].ad[4 * i + 2]);
    }
    if (material) {
      PropertyTable m(material, Template("Material"));
      double rgb[3];
      if (m.Vector("DiffuseColor", rgb, 3) || m.Vector("Diffuse", rgb, 3))
        mesh->color = FBColor(rgb[0], rgb[1], rgb[2]);
    }
    return mesh;
  }

  void CreatePluginObject(const Node& o) {
    std::string name = NameOf(o.props[1].s);
    const Node* cls = o.Find("Class");
    if (!cls || cls->props.size() < 2 || !cls->props[0].IsString() || !cls->props[1].IsString()) {
      Warn(Where(o) + ": no registered class named, skipped");
      return;
    }
    std::string error;
    FBComponent* c = host::CreateObject(cls->props[0].s, cls->props[1].s, name, error);
    if (!c) {
      Warn(Where(o) + " not created: " + error);
      return;
    }
    mCreated.push_back(c);
    mOthers[o.props[0].i] = c;
    const Node* p70 = o.Find("Properties70");
    if (!p70) return;
    CustomProperties(c, o);
    for (const Node& rec : p70->children) {
      if (rec.name != "P" || rec.props.size() < 5 || !rec.props[0].IsString() || !rec.props[3].IsString() ||
          rec.props[3].s.find('U') != std::string::npos)
        continue;
      FBProperty* p = c->PropertyList.Find(rec.props[0].s.c_str());
      if (!p) {
        Warn("\"" + name + "\" has no property \"" + rec.props[0].s + "\" any more; its value is dropped");
        continue;
      }
      std::string text, why;
      if (!RecordText(rec, p->GetPropertyType(), text)) continue;
      // Switches go last, once the settings they act on are in place.
      std::string n = p->GetName();
      if (c->Is(FBConstraint::TypeInfo) && (n == "Active" || n == "Live")) {
        mDeferred.push_back({HdlFBPlug(c), p, name, text});
        continue;
      }
      if (!p->SetText(text.c_str(), why)) Warn("\"" + name + "\" property \"" + n + "\" not restored: " + why);
    }
  }

  FBComponent* Created(std::int64_t id) const {
    if (auto m = mModels.find(id); m != mModels.end()) return m->second;
    if (auto o = mOthers.find(id); o != mOthers.end()) return o->second;
    return nullptr;
  }

  void ConnectToProperty(const ScenePlan::Link& l) {
    FBComponent* src = Created(l.src);
    FBComponent* dst = Created(l.dst);
    if (!src || !dst) return;
    auto* list = dynamic_cast<FBPropertyListObject*>(dst->PropertyList.Find(l.prop.c_str()));
    if (list && list->Find(src) < 0 && !FBConnect(src, list))
      Warn("\"" + dst->LongName.GetData().str() + "\" did not take \"" + src->LongName.GetData().str() + "\" into \"" +
           l.prop + "\"");
  }

  // The host times of a curve's keys. The curves of a take share their key
  // times: times equal to the last curve's are that set again. A set stays
  // where it is until the curves are filled.
  const std::vector<FBTime>& Times(const std::vector<std::int64_t>& pFileTimes) {
    if (!mLastTimes || *mLastTimes != pFileTimes) {
      std::vector<FBTime>& times = mTimeSets.emplace_back(pFileTimes.size());
      for (std::size_t k = 0; k < pFileTimes.size(); ++k) {
        times[k] = FromFileTime(pFileTimes[k]);
        if (times[k].IsInfinite()) mAnyRefused = true;
      }
    }
    mLastTimes = &pFileTimes;
    return mTimeSets.back();
  }

  static int ChannelIndex(const std::string& channel) {
    static const char* const kAxes[] = {"d|X", "d|Y", "d|Z", "d|W"};
    for (int i = 0; i < 4; ++i)
      if (channel == kAxes[i]) return i;
    return 0;
  }

  // A curve's keys, from a file curve; filled once all are known.
  struct KeyFill {
    FBFCurve* curve;
    const std::vector<FBTime>* times;
    const Prop* values;
    const std::vector<std::int32_t>* flags;
    const std::vector<std::int32_t>* refs;
    double (*convert)(double, double);
    double arg;
  };

  void KeyProperty(FBProperty* p, int channel, const Node& pCurve, double (*convert)(double, double), double arg) {
    if (!p || !p->IsAnimatable() || channel >= p->GetDataCount() || !p->SetAnimated(true)) return;
    FBAnimationNode* node = p->GetAnimationNode();
    FBFCurve* curve = node->FCurve ? node->FCurve : node->Nodes[channel] ? node->Nodes[channel]->FCurve : nullptr;
    if (!curve) return;
    static const std::vector<std::int32_t> kNone;
    const Node* f = pCurve.Find("KeyAttrFlags");
    const Node* r = pCurve.Find("KeyAttrRefCount");
    mKeyFills.push_back({curve, &Times(pCurve.Find("KeyTime")->props[0].al), &pCurve.Find("KeyValueFloat")->props[0],
                         f && !f->props.empty() ? &f->props[0].ai : &kNone,
                         r && !r->props.empty() ? &r->props[0].ai : &kNone, convert, arg});
  }

  // `pOpen`: the curve's edit is begun already.
  static void Fill(const KeyFill& pFill, bool pOpen) {
    const std::vector<FBTime>& times = *pFill.times;
    const Prop& v = *pFill.values;
    const std::vector<std::int32_t>& flags = *pFill.flags;
    const std::vector<std::int32_t>& refs = *pFill.refs;
    FBFCurve* curve = pFill.curve;
    const std::size_t n = times.size();
    if (!pOpen) curve->EditBegin(static_cast<int>(n));
    // Runs of keys of one attribute: refs[a] keys take flags[a]; the last run
    // holds to the end, and refs of no keys are skipped.
    std::size_t attr = 0, k = 0;
    std::int64_t left = refs.empty() ? 0 : refs[0];
    while (k < n) {
      while (left <= 0 && attr + 1 < refs.size()) left = refs[++attr];
      const std::size_t run = attr + 1 >= refs.size() ? n - k : std::min(static_cast<std::size_t>(left), n - k);
      FBFCurveKey shape{};
      KeyFromFlags(attr < flags.size() ? flags[attr] : kKeyCubic | kKeyTangentAuto, shape);
      for (std::size_t end = k + run; k < end; ++k) {
        double value = v.type == 'f' ? v.af[k] : v.ad[k];
        curve->KeyAdd(times[k], pFill.convert ? pFill.convert(value, pFill.arg) : value, shape.interpolation,
                      shape.tangentMode);
      }
      left -= static_cast<std::int64_t>(run);
    }
    curve->EditEnd();
  }

  // Curves of their own each, with no key a curve could refuse (and log:
  // the log is the opening thread's), are filled side by side; else one
  // after another, in file order.
  void FillCurves() {
    std::size_t keys = 0;
    std::set<FBFCurve*> curves;
    bool converted = false;  // a value made from the file's may be one a curve refuses
    for (const KeyFill& f : mKeyFills) {
      keys += f.times->size();
      curves.insert(f.curve);
      converted = converted || f.convert;
    }
    const bool apart = curves.size() == mKeyFills.size() && !mAnyRefused && !converted;
    const unsigned threads = ThreadsFor(mKeyFills.size(), apart && keys >= kKeysForThreads);
    // The keys' memory is asked for here, from the heap the curves are
    // freed to, rather than from each short-lived thread's own.
    if (threads > 1)
      for (const KeyFill& f : mKeyFills) f.curve->EditBegin(static_cast<int>(f.times->size()));
    std::atomic<std::size_t> next{0};
    RunOnThreads(threads, [&] {
      for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < mKeyFills.size();)
        Fill(mKeyFills[k], threads > 1);
    });
    mKeyFills.clear();
    mTimeSets.clear();
    mLastTimes = nullptr;
  }

  // The curve nodes of the current take: the stack "Takes" names, else the
  // first one. Every curve node when the file has no stack.
  std::set<std::int64_t> TakeCurveNodes() const {
    const Node* takes = FindTop(mPlan.top, "Takes");
    const Node* current = takes ? takes->Find("Current") : nullptr;
    std::string wanted = current && !current->props.empty() && current->props[0].IsString() ? current->props[0].s : "";
    std::int64_t stack = 0;
    for (const Node* o : mPlan.order) {
      if (o->name != "AnimationStack") continue;
      if (stack == 0) stack = o->props[0].i;
      if (NameOf(o->props[1].s) == wanted) {
        stack = o->props[0].i;
        break;
      }
    }
    std::set<std::int64_t> layers, nodes;
    for (const ScenePlan::Link& l : mPlan.links)
      if (const Node* o = Object(l.src); l.kind == "OO" && l.dst == stack && o && o->name == "AnimationLayer")
        layers.insert(l.src);
    for (const ScenePlan::Link& l : mPlan.links)
      if (const Node* o = Object(l.src); o && o->name == "AnimationCurveNode")
        if (stack == 0 || (l.kind == "OO" && layers.count(l.dst))) nodes.insert(l.src);
    return nodes;
  }

  void ApplyCurves() {
    // curve node id -> (target component, property name on the target, on a camera attribute)
    struct Target {
      FBComponent* object;
      std::string prop;
      bool attribute;
    };
    std::set<std::int64_t> take = TakeCurveNodes();
    std::map<std::int64_t, Target> nodes;
    for (const ScenePlan::Link& l : mPlan.links) {
      const Node* n = Object(l.src);
      if (l.kind != "OP" || !n || n->name != "AnimationCurveNode" || !take.count(l.src)) continue;
      if (auto a = mAttributes.find(l.dst); a != mAttributes.end())
        nodes[l.src] = {a->second, l.prop, true};
      else if (FBComponent* c = Created(l.dst))
        nodes[l.src] = {c, l.prop, false};
    }
    std::vector<std::pair<FBCamera*, const Node*>> focal;
    std::vector<FBCamera*> fovKeyed;
    mLastTimes = nullptr;
    for (const ScenePlan::Link& l : mPlan.links) {
      const Node* curve = Object(l.src);
      auto target = nodes.find(l.dst);
      if (l.kind != "OP" || !curve || curve->name != "AnimationCurve" || target == nodes.end()) continue;
      Target& t = target->second;
      if (t.attribute) {
        auto* camera = static_cast<FBCamera*>(t.object);
        if (t.prop == "FieldOfView") {
          KeyProperty(&camera->FieldOfView, 0, *curve, nullptr, 0);
          fovKeyed.push_back(camera);
        } else if (t.prop == "FocalLength") {
          focal.emplace_back(camera, curve);
        }
        continue;
      }
      KeyProperty(t.object->PropertyList.Find(t.prop.c_str()), ChannelIndex(l.prop), *curve, nullptr, 0);
    }
    // A lens keyed only by focal length becomes field of view keys.
    for (auto& f : focal)
      if (std::find(fovKeyed.begin(), fovKeyed.end(), f.first) == fovKeyed.end()) {
        KeyProperty(&f.first->FieldOfView, 0, *f.second, &FieldOfViewOf, f.first->FilmSizeWidth);
      }
    FillCurves();
  }

  struct Deferred {
    HdlFBPlug object;
    FBProperty* property;
    std::string name;
    std::string text;
  };

  const ScenePlan& mPlan;
  std::vector<FBComponent*>& mCreated;
  std::vector<std::string>& mWarnings;
  std::map<std::int64_t, FBModel*> mModels;
  std::map<std::int64_t, FBComponent*> mOthers;
  std::map<std::int64_t, FBCamera*> mAttributes;
  std::map<std::pair<const Node*, const Node*>, std::shared_ptr<const FBModelMesh>> mMeshes;
  std::vector<Deferred> mDeferred;
  const std::vector<std::int64_t>* mLastTimes = nullptr;  // the file times of the last time set
  std::deque<std::vector<FBTime>> mTimeSets;
  bool mAnyRefused = false;  // a time a curve refuses
  std::vector<KeyFill> mKeyFills;
};

}  // namespace

bool PlanScene(std::vector<Node>&& pTop, ScenePlanPtr& pPlan, std::string& pError) {
  ScenePlanPtr plan(new ScenePlan);
  plan->top = std::move(pTop);
  const Node* objects = FindTop(plan->top, "Objects");
  if (!objects) {
    pError = "the file has no Objects element";
    return false;
  }
  for (const Node& o : objects->children) {
    if (!CheckObject(o, pError)) return false;
    if (!plan->objects.emplace(o.props[0].i, &o).second) {
      pError = Where(o) + ": id " + std::to_string(o.props[0].i) + " used twice";
      return false;
    }
    plan->order.push_back(&o);
  }
  if (const Node* c = FindTop(plan->top, "Connections")) {
    for (const Node& l : c->children) {
      if (l.name != "C") continue;
      if (l.props.size() < 3 || !l.props[0].IsString() || l.props[1].type != 'L' || l.props[2].type != 'L' ||
          (l.props.size() > 3 && !l.props[3].IsString())) {
        pError = "a connection lacks its kind, source and destination";
        return false;
      }
      plan->links.push_back({l.props[0].s, l.props[1].i, l.props[2].i, l.props.size() > 3 ? l.props[3].s : ""});
      if (plan->links.back().kind == "OO") plan->attached[l.props[2].i].push_back(l.props[1].i);
    }
  }
  if (!CheckKeyValues(*plan, pError) || !CheckKeyUses(*plan, pError)) return false;
  if (const Node* d = FindTop(plan->top, "Definitions"))
    for (const Node& t : d->children)
      if (t.name == "ObjectType" && !t.props.empty() && t.props[0].IsString())
        if (const Node* tpl = t.Find("PropertyTemplate"))
          if (const Node* p70 = tpl->Find("Properties70")) plan->templates[t.props[0].s] = p70;
  plan->settings = FindTop(plan->top, "GlobalSettings");
  pPlan = std::move(plan);
  return true;
}

void ApplyScene(const ScenePlan& pPlan, bool pAdopt, std::vector<FBComponent*>& pCreated,
                std::vector<std::string>& pWarnings) {
  Applier(pPlan, pCreated, pWarnings).Run(pAdopt);
}

}  // namespace fbx
}  // namespace orhost
