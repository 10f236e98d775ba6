#include <fbsdk/fbhost_panels.h>

#include "state.h"

#include <algorithm>
#include <cmath>

namespace ORSDK2015 {

struct BoxAccess {
  static std::uint64_t DisableId(const FBBox& b) { return b.mDisableUnwrittenId; }
};

namespace host {

namespace {
HIObject CreateNull(HIObject, const char* pName, void*) {
  auto* m = new FBModelNull(pName);
  if (m->FBCreate()) return m->GetHIObject();
  m->FBDelete();
  return nullptr;
}
HIObject CreateCamera(HIObject, const char* pName, void*) {
  auto* m = new FBCamera(pName);
  if (m->FBCreate()) return m->GetHIObject();
  m->FBDelete();
  return nullptr;
}

void EnsureBuiltIns() {
  static bool done = false;
  if (done) return;
  done = true;
  int saved = detail::State().loadingLibrary;
  detail::State().loadingLibrary = -1;
  FBObject_Register("Browsing/Templates/Elements", "Null", "Null", &CreateNull, true, nullptr);
  FBObject_Register("Browsing/Templates/Elements", "Camera", "Camera", &CreateCamera, true, nullptr);
  detail::State().loadingLibrary = saved;
}

std::vector<HdlFBPlug> Snapshot() {
  std::vector<HdlFBPlug> out;
  for (FBComponent* c : detail::State().components) out.emplace_back(c);
  return out;
}

// The components at the start of a walk, in a buffer kept from one
// evaluation to the next so that evaluating does not allocate; a walk begun
// inside another gets a buffer of its own.
class ComponentWalk {
 public:
  ComponentWalk() {
    detail::HostState& s = detail::State();
    mList.swap(s.walkBuffer);
    for (FBComponent* c : s.components) mList.emplace_back(c);
  }
  ~ComponentWalk() {
    mList.clear();
    std::vector<HdlFBPlug>& kept = detail::State().walkBuffer;
    if (mList.capacity() > kept.capacity()) kept.swap(mList);
  }
  ComponentWalk(const ComponentWalk&) = delete;
  ComponentWalk& operator=(const ComponentWalk&) = delete;
  std::vector<HdlFBPlug>::iterator begin() { return mList.begin(); }
  std::vector<HdlFBPlug>::iterator end() { return mList.end(); }

 private:
  std::vector<HdlFBPlug> mList;
};

constexpr int kMaxChannels = 4;

void ApplyCurves(const FBTime& t) {
  if (!detail::AnyCurveHasKeys()) return;
  for (HdlFBPlug& h : ComponentWalk()) {
    auto* c = static_cast<FBComponent*>(h.GetPlug());
    if (!c || c->IsDeleting()) continue;
    for (int i = 0; i < c->PropertyList.GetCount(); ++i) {
      FBProperty* p = c->PropertyList[i];
      FBAnimationNode* node = p->GetAnimationNode();
      if (!node || node->KeyCount() == 0) continue;
      int n = p->GetDataCount();
      if (n > kMaxChannels) continue;
      double v[kMaxChannels];
      if (node->ReadData(v, t)) p->SetDoubles(v, n);
    }
  }
}

void ApplyNodes(FBConstraint& c, FBEvaluateInfo& info) {
  detail::HostState& s = detail::State();
  bool disable = BoxAccess::DisableId(c) == info.GetEvaluationId();
  // Only devices that record take keys from the transport.
  bool record = s.recordMode && s.playing;
  if (record) {
    auto* solver = dynamic_cast<FBConstraintSolver*>(&c);
    record = solver && solver->Recording.GetPropertyValue();
  }
  double weight = std::min(100, std::max(0, static_cast<int>(c.Weight))) / 100.0;
  for (int i = 0; i < c.GetNodeCount(); ++i) {
    FBAnimationNode* node = c.GetNode(i);
    FBProperty* target = node->GetTarget();
    int n = node->GetDataDoubleArrayCount();
    if (!target || n > kMaxChannels || target->GetDataCount() != n) continue;
    double v[kMaxChannels];
    bool written = node->IsWritten(&info);
    if (!(written ? node->ReadData(v, &info) : (!disable && node->GetLastWritten(v)))) continue;
    if (weight < 1.0) {
      double cur[kMaxChannels];
      if (target->GetDoubles(cur, n))
        for (int k = 0; k < n; ++k) v[k] = cur[k] + weight * (v[k] - cur[k]);
    }
    target->SetDoubles(v, n);
    if (written && record && target->IsAnimatable()) {
      if (!target->IsAnimated()) target->SetAnimated(true);
      target->GetAnimationNode()->KeyAdd(info.GetLocalTime(), v, kFBInterpolationCubic, kFBTangentModeAuto);
    }
  }
}
}  // namespace

bool Evaluate() {
  detail::HostState& s = detail::State();
  if (s.changeAllModelsDepth > 0) {
    Log("evaluation skipped: FBBeginChangeAllModels is open");
    return false;
  }
  ++s.evaluations;
  FBEvaluateInfo info(s.localTime, s.systemTime, !s.playing, s.evaluations);
  ApplyCurves(s.localTime);
  for (HdlFBPlug& h : ComponentWalk()) {
    // The class id first: a cast across libraries compares type names.
    auto* component = static_cast<FBComponent*>(h.GetPlug());
    if (!component || !component->Is(FBConstraint::TypeInfo)) continue;
    auto* c = dynamic_cast<FBConstraint*>(component);
    if (!c || c->IsDeleting() || !c->Active.GetPropertyValue()) continue;
    try {
      c->AnimationNodeNotify(nullptr, &info, nullptr);
    } catch (...) {
      Log("\"%s\": AnimationNodeNotify threw; its nodes are not applied", c->LongName.GetData().c_str());
      continue;
    }
    if (h.Ok()) ApplyNodes(*c, info);
  }
  return true;
}

void AdvanceTime(const FBTime& pStep) {
  detail::HostState& s = detail::State();
  s.systemTime += pStep;
  if (!s.playing) return;
  s.localTime += pStep;
  if (s.loopActive && !s.recordMode && s.loopStop > s.loopStart && s.localTime > s.loopStop) s.localTime = s.loopStart;
}

FBTime GetLocalTime() { return detail::State().localTime; }
void SetLocalTime(const FBTime& pTime) {
  if (!pTime.IsInfinite()) detail::State().localTime = pTime;
}
FBTime GetSystemTime() { return detail::State().systemTime; }
void SetSystemTime(const FBTime& pTime) {
  if (!pTime.IsInfinite()) detail::State().systemTime = pTime;
}
std::uint64_t GetEvaluationCount() { return detail::State().evaluations; }

void RunIdle() {
  detail::HostState& s = detail::State();
  std::vector<detail::IdleEntry> snapshot = s.idle;
  for (const detail::IdleEntry& e : snapshot) {
    auto still = std::find_if(s.idle.begin(), s.idle.end(), [&](const detail::IdleEntry& x) { return x.seq == e.seq; });
    if (still == s.idle.end() || !e.object.Ok()) continue;
    try {
      (e.raw->*e.callback)(e.raw->GetHIObject(), nullptr);
    } catch (...) {
      Log("an idle callback of \"%s\" threw", e.object.Ok() ? e.raw->LongName.GetData().c_str() : "?");
    }
  }
  s.idle.erase(std::remove_if(s.idle.begin(), s.idle.end(), [](const detail::IdleEntry& e) { return !e.object.Ok(); }),
               s.idle.end());
}

void QueueMessageBoxAnswer(const std::string& pAnswer) { detail::State().boxAnswers.push_back(pAnswer); }
void QueueFilePopupAnswer(const std::string& pPath) { detail::State().fileAnswers.push_back(pPath); }
std::size_t PendingMessageBoxAnswers() { return detail::State().boxAnswers.size(); }
std::size_t PendingFilePopupAnswers() { return detail::State().fileAnswers.size(); }
void ClearDialogQueues() {
  detail::State().boxAnswers.clear();
  detail::State().fileAnswers.clear();
}

std::vector<std::string> TakeNewTraceLines() {
  std::vector<std::string> out;
  out.swap(detail::State().newTrace);
  return out;
}

std::size_t ErrorTraceCount() { return detail::State().errorTraceCount; }

std::vector<std::string> ErrorTraceSince(std::size_t pCount) {
  const detail::HostState& s = detail::State();
  const std::size_t newer = s.errorTraceCount > pCount ? s.errorTraceCount - pCount : 0;
  const std::size_t kept = newer < s.errorTrace.size() ? newer : s.errorTrace.size();
  return std::vector<std::string>(s.errorTrace.end() - static_cast<std::ptrdiff_t>(kept), s.errorTrace.end());
}

void SetErrorTraceToStderr(bool pOn) { detail::State().errorTraceStderr = pOn; }

bool ErrorTraceShownOnStderr() { return detail::State().traceStderr || detail::State().errorTraceStderr; }

void SetTraceFile(const std::string& pPath) {
  detail::State().traceFile = pPath;
  detail::State().traceFileSet = true;
}
void SetTraceToStderr(bool pOn) { detail::State().traceStderr = pOn; }
void SetConfigFolder(const std::string& pPath) { detail::State().configFolder = pPath; }
std::string GetConfigFolder() { return detail::ConfigFolderEnsured(); }
void SetApplicationFolder(const std::string& pPath) { detail::State().appFolder = pPath; }
void SetMergeTransaction(bool pOn) { detail::State().merge = pOn; }
void AddPluginPath(const std::string& pPath) {
  FBStringList& l = detail::State().pluginPaths;
  if (l.Find(pPath.c_str()) < 0) l.Add(pPath.c_str());
}

const std::vector<RegisteredClass>& GetRegistry() {
  EnsureBuiltIns();
  return detail::State().registry;
}

const RegisteredClass* FindClass(const std::string& pGroup, const std::string& pEntry) {
  for (const RegisteredClass& c : GetRegistry())
    if (c.group == pGroup && c.entry == pEntry) return &c;
  return nullptr;
}

FBComponent* CreateObject(const std::string& pGroup, const std::string& pEntry, const std::string& pName,
                          std::string& pError, HIObject pParent) {
  const RegisteredClass* c = FindClass(pGroup, pEntry);
  if (!c) {
    pError = "no class \"" + pEntry + "\" registered in \"" + pGroup + "\"";
    return nullptr;
  }
  HIObject handle = nullptr;
  try {
    handle = c->create(pParent, pName.c_str(), nullptr);
  } catch (...) {
    pError = "the creation function of \"" + pEntry + "\" threw";
    return nullptr;
  }
  if (!handle) {
    pError = "creating \"" + pEntry + "\" failed (its FBCreate refused)";
    return nullptr;
  }
  FBComponent* obj = FBGetFBObject(handle);
  if (!obj)
    pError = "the creation function of \"" + pEntry + "\" returned no live object";
  else
  {
    detail::State().createdBy[obj] = {pGroup, pEntry};
    detail::State().pluginObjects.push_back(obj);
  }
  return obj;
}

const RegisteredClass* GetCreatingClass(FBComponent* pObject) {
  auto it = detail::State().createdBy.find(pObject);
  return it == detail::State().createdBy.end() ? nullptr : FindClass(it->second.first, it->second.second);
}

void DeleteAllComponents() {
  // Panels first: a layout may read its object while it is destroyed.
  CloseAllPanels();
  std::vector<HdlFBPlug> all = Snapshot();
  for (std::size_t i = all.size(); i-- > 0;) {
    auto* c = static_cast<FBComponent*>(all[i].GetPlug());
    // Menu items and panels belong to their library, not to the scene.
    if (c && !c->IsDeleting() && !c->Is(FBVisualComponent::TypeInfo)) c->FBDelete();
  }
}

std::vector<FBMenuItem*> GetMenuItems() { return detail::State().menuItems; }

FBMenuItem* FindMenuItem(const std::string& pLabel) {
  for (FBMenuItem* m : detail::State().menuItems)
    if (m->Label.GetData() == pLabel.c_str()) return m;
  return nullptr;
}

FBComponent* GetCurrentObject() { return static_cast<FBComponent*>(detail::State().current.GetPlug()); }

void SetFileSaveHook(FileSaveHook pHook) { detail::State().fileSave = pHook; }
void SetNamespaceImportHook(NamespaceImportHook pHook) { detail::State().namespaceImport = pHook; }
void SetViewerPaneSize(int pWidth, int pHeight) {
  detail::State().paneWidth = std::max(0, pWidth);
  detail::State().paneHeight = std::max(0, pHeight);
}
void GetViewerPaneSize(int& pWidth, int& pHeight) {
  pWidth = detail::State().paneWidth;
  pHeight = detail::State().paneHeight;
}

namespace {
// The plug-in objects, held so that a hook may delete any of them.
std::vector<HdlFBPlug> PluginObjects() {
  const std::vector<FBComponent*>& objects = detail::State().pluginObjects;
  return std::vector<HdlFBPlug>(objects.begin(), objects.end());
}
}  // namespace

std::vector<FBComponent*> GetSelectedComponents() {
  std::vector<FBComponent*> out;
  for (const auto& s : detail::State().selected)
    if (s.second->Selected) out.push_back(s.second);
  return out;
}

void SortInCreationOrder(std::vector<FBComponent*>& pComponents) {
  const auto& serials = detail::State().serials;
  auto serial = [&](FBComponent* c) {
    auto it = serials.find(c);
    return it == serials.end() ? ~std::uint64_t(0) : it->second;
  };
  std::stable_sort(pComponents.begin(), pComponents.end(),
                   [&](FBComponent* a, FBComponent* b) { return serial(a) < serial(b); });
}

void RunFbxStoreHooks(int pPhase) {
  for (HdlFBPlug& h : PluginObjects())
    if (auto* c = static_cast<FBComponent*>(h.GetPlug())) c->FbxStore(nullptr, pPhase);
}
void RunFbxRetrieveHooks(int pPhase) {
  for (HdlFBPlug& h : PluginObjects())
    if (auto* c = static_cast<FBComponent*>(h.GetPlug())) c->FbxRetrieve(nullptr, pPhase);
}

void ResetState() {
  DeleteAllComponents();
  detail::HostState& s = detail::State();
  s.localTime = FBTime::Zero;
  s.systemTime = FBTime::Zero;
  s.playing = s.recordMode = s.plotting = false;
  s.loopStart = FBTime::Zero;
  s.loopStop = FBTime(FBTime::kTicksPerSecond * 10);
  s.loopActive = true;
  s.fps = kFBTimeMode30Frames;
  s.changeAllModelsDepth = 0;
  s.idle.clear();
  ClearDialogQueues();
  s.merge = false;
  s.current.Clear();
  s.newTrace.clear();
  s.errorTrace.clear();
  s.errorTraceCount = 0;
}

}  // namespace host

bool FBTake::PlotTakeOnSelected(const FBTime& pPlotPeriod) {
  detail::HostState& s = detail::State();
  if (pPlotPeriod <= FBTime::Zero || pPlotPeriod.IsInfinite()) {
    host::Log("plot: the period must be above zero");
    return false;
  }
  FBModelList models;
  FBGetSelectedModels(models);
  if (models.GetCount() == 0) {
    host::Log("plot: nothing selected");
    return false;
  }
  if ((s.loopStop - s.loopStart).Get() / pPlotPeriod.Get() > 1000000) {
    host::Log("plot: more than a million steps, refused");
    return false;
  }
  FBTime saved = s.localTime;
  s.plotting = true;
  for (FBTime t = s.loopStart; t <= s.loopStop; t += pPlotPeriod) {
    s.localTime = t;
    host::Evaluate();
    for (int i = 0; i < models.GetCount(); ++i) {
      FBModel* m = models[i];
      if (!m) continue;
      for (FBProperty* p : {static_cast<FBProperty*>(&m->Translation), static_cast<FBProperty*>(&m->Rotation),
                            static_cast<FBProperty*>(&m->Scaling)}) {
        double v[3];
        if (!p->SetAnimated(true) || !p->GetDoubles(v, 3)) continue;
        p->GetAnimationNode()->KeyAdd(t, v, kFBInterpolationCubic, kFBTangentModeAuto);
      }
    }
  }
  s.plotting = false;
  s.localTime = saved;
  return true;
}

}  // namespace ORSDK2015
