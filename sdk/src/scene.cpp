#include "state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ORSDK2015 {

FBSDK_IMPLEMENT_CLASS(FBModel)
FBSDK_IMPLEMENT_CLASS(FBModelNull)
FBSDK_IMPLEMENT_CLASS(FBCamera)
FBSDK_IMPLEMENT_CLASS(FBScene)

template <>
const char* FBPropertyBaseEnum<FBModelRotationOrder>::DefaultItems[] = {
    "Euler XYZ", "Euler XZY", "Euler YZX", "Euler YXZ", "Euler ZXY", "Euler ZYX", nullptr};
template <>
const char* FBPropertyBaseEnum<FBCameraResolutionMode>::DefaultItems[] = {"Custom", "640x480",      "NTSC",
                                                                          "PAL",    "HD 1920x1080", nullptr};
template <>
const char* FBPropertyBaseEnum<FBCameraFrameSizeMode>::DefaultItems[] = {"Window", "Fixed Ratio", "Fixed Resolution",
                                                                         nullptr};
template <>
const char* FBPropertyBaseEnum<FBCameraFocusDistanceSource>::DefaultItems[] = {"Camera Interest", "Specific Distance",
                                                                               nullptr};

namespace detail {

HostState& State() {
  static HostState* state = new HostState;
  return *state;
}

void RegisterComponent(FBComponent* pComponent) {
  HostState& s = State();
  s.components.push_back(pComponent);
  s.serials[pComponent] = s.nextSerial++;
  s.live.insert(pComponent);
  ++s.generation;
}

void UnregisterComponent(FBComponent* pComponent) {
  HostState& s = State();
  // Objects mostly go newest first (a namespace, the whole scene): look from the end.
  auto it = std::find(s.components.rbegin(), s.components.rend(), pComponent);
  if (it != s.components.rend()) s.components.erase(std::next(it).base());
  s.live.erase(pComponent);
  if (auto serial = s.serials.find(pComponent); serial != s.serials.end()) {
    s.selected.erase(serial->second);
    s.serials.erase(serial);
  }
  if (s.createdBy.erase(pComponent)) {
    auto plugin = std::find(s.pluginObjects.rbegin(), s.pluginObjects.rend(), pComponent);
    if (plugin != s.pluginObjects.rend()) s.pluginObjects.erase(std::next(plugin).base());
  }
  ++s.generation;
}

void NoteSelected(FBComponent* pComponent, bool pSelected) {
  HostState& s = State();
  auto serial = s.serials.find(pComponent);
  if (serial == s.serials.end()) return;
  if (pSelected)
    s.selected[serial->second] = pComponent;
  else
    s.selected.erase(serial->second);
}

void DetachComponent(FBComponent* pComponent) {
  HostState& s = State();
  ClosePanelOf(pComponent);
  // What pComponent feeds (object lists, parents of children) hears it go.
  while (pComponent->GetDstCount() > 0) {
    FBPlug* dst = pComponent->GetDst(pComponent->GetDstCount() - 1);
    if (!FBDisconnect(pComponent, dst)) dst->DisconnectSrc(pComponent);
  }
  if (auto* model = dynamic_cast<FBModel*>(pComponent)) {
    std::vector<HdlFBPlug> constraints(s.constraints.begin(), s.constraints.end());
    for (HdlFBPlug& h : constraints)
      if (auto* c = dynamic_cast<FBConstraint*>(h.GetPlug())) c->ForgetModel(model);
  }
}

}  // namespace detail

// ---- Matrices -----------------------------------------------------------------

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;

void AxisRotation(FBMatrix& m, int axis, double degrees) {
  m.Identity();
  double c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
  int a = (axis + 1) % 3, b = (axis + 2) % 3;
  m(a, a) = c;
  m(a, b) = -s;
  m(b, a) = s;
  m(b, b) = c;
}

// First, second and third axis turned, for each order.
const int kOrderAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};

int OrderIndex(FBModelRotationOrder o) {
  int i = static_cast<int>(o);
  return i >= 0 && i < 6 ? i : 0;
}

double Wrap(double degrees) {
  if (degrees <= -180.0) degrees += 360.0;
  if (degrees > 180.0) degrees -= 360.0;
  return degrees;
}
}  // namespace

void FBRotationToMatrix(FBMatrix& pMatrix, const FBVector3d& pRotation, FBModelRotationOrder pOrder) {
  const int* ax = kOrderAxes[OrderIndex(pOrder)];
  FBMatrix r, step;
  for (int k = 0; k < 3; ++k) {
    AxisRotation(step, ax[k], pRotation[ax[k]]);
    FBMatrixMult(r, step, r);
  }
  pMatrix = r;
}

void FBMatrixToRotation(FBVector3d& pRotation, const FBMatrix& pMatrix, FBModelRotationOrder pOrder) {
  const int* ax = kOrderAxes[OrderIndex(pOrder)];
  int i = ax[0], j = ax[1], k = ax[2];
  // Even permutations of XYZ keep the signs of the XYZ formulas.
  double sign = ((j - i + 3) % 3 == 1) ? 1.0 : -1.0;
  FBMatrix m = pMatrix;
  FBMatrixOrthogonalize(m);
  double sj = -sign * m(k, i);
  sj = std::max(-1.0, std::min(1.0, sj));
  double a0, a1 = std::asin(sj), a2;
  if (std::fabs(sj) < 1.0 - 1e-12) {
    a0 = std::atan2(sign * m(k, j), m(k, k));
    a2 = std::atan2(sign * m(j, i), m(i, i));
  } else {
    a0 = std::atan2(-sign * m(j, k), m(j, j));
    a2 = 0.0;
  }
  pRotation[i] = Wrap(a0 / kDeg);
  pRotation[j] = Wrap(a1 / kDeg);
  pRotation[k] = Wrap(a2 / kDeg);
}

void FBTranslationToMatrix(FBMatrix& pMatrix, const FBVector3d& pTranslation) {
  pMatrix.Identity();
  for (int r = 0; r < 3; ++r) pMatrix(r, 3) = pTranslation[r];
}

void FBScalingToMatrix(FBMatrix& pMatrix, const FBVector3d& pScaling) {
  pMatrix.Identity();
  for (int r = 0; r < 3; ++r) pMatrix(r, r) = pScaling[r];
}

void FBMatrixMult(FBMatrix& pResult, const FBMatrix& pA, const FBMatrix& pB) {
  FBMatrix out;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += pA(r, k) * pB(k, c);
      out(r, c) = sum;
    }
  pResult = out;
}

void FBVectorMatrixMult(FBVector4d& pResult, const FBMatrix& pMatrix, const FBVector4d& pVector) {
  FBVector4d out;
  for (int r = 0; r < 4; ++r) {
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) sum += pMatrix(r, k) * pVector[k];
    out[r] = sum;
  }
  pResult = out;
}

bool FBMatrixInverse(FBMatrix& pResult, const FBMatrix& pMatrix) {
  // Gauss-Jordan with partial pivoting.
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = pMatrix(r, c);
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (std::fabs(a[pivot][col]) < 1e-300) {
      pResult.Identity();
      return false;
    }
    if (pivot != col)
      for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[pivot][c]);
    double inv = 1.0 / a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] *= inv;
    for (int r = 0; r < 4; ++r)
      if (r != col) {
        double f = a[r][col];
        for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
      }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) pResult(r, c) = a[r][c + 4];
  return true;
}

void FBMatrixOrthogonalize(FBMatrix& pMatrix) {
  double col[3][3];
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) col[c][r] = pMatrix(r, c);
  auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  for (int c = 0; c < 3; ++c) {
    for (int p = 0; p < c; ++p) {
      double d = dot(col[c], col[p]);
      for (int r = 0; r < 3; ++r) col[c][r] -= d * col[p][r];
    }
    double len = std::sqrt(dot(col[c], col[c]));
    if (len < 1e-300) {
      // A degenerate column becomes the axis that completes the basis.
      for (int r = 0; r < 3; ++r) col[c][r] = r == c ? 1.0 : 0.0;
      for (int p = 0; p < c; ++p) {
        double d = dot(col[c], col[p]);
        for (int r = 0; r < 3; ++r) col[c][r] -= d * col[p][r];
      }
      len = std::sqrt(dot(col[c], col[c]));
      if (len < 1e-300) len = 1.0;
    }
    for (int r = 0; r < 3; ++r) col[c][r] /= len;
  }
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) pMatrix(r, c) = col[c][r];
}

bool FBGetLocalMatrix(FBMatrix& pResult, const FBMatrix& pParent, const FBMatrix& pChild) {
  FBMatrix inv;
  bool ok = FBMatrixInverse(inv, pParent);
  FBMatrixMult(pResult, inv, pChild);
  return ok;
}

// ---- Lists --------------------------------------------------------------------

FBComponent* FBComponentList::GetAt(int pIndex) const {
  if (pIndex < 0 || pIndex >= GetCount()) return nullptr;
  return static_cast<FBComponent*>(mItems[pIndex].GetPlug());
}
void FBComponentList::Add(FBComponent* pComponent) {
  if (pComponent) mItems.emplace_back(pComponent);
}
bool FBComponentList::Remove(FBComponent* pComponent) {
  int i = Find(pComponent);
  if (i < 0) return false;
  mItems.erase(mItems.begin() + i);
  return true;
}
int FBComponentList::Find(FBComponent* pComponent) const {
  for (int i = 0; i < GetCount(); ++i)
    if (mItems[i].GetPlug() == pComponent) return i;
  return -1;
}

FBModel* FBModelList::GetAt(int pIndex) const { return static_cast<FBModel*>(mList.GetAt(pIndex)); }
void FBModelList::Add(FBModel* pModel) { mList.Add(pModel); }
bool FBModelList::Remove(FBModel* pModel) { return mList.Remove(pModel); }
int FBModelList::Find(FBModel* pModel) const { return mList.Find(pModel); }

FBModelList* FBCreateModelList() { return new FBModelList; }
void FBDestroyModelList(FBModelList* pList) { delete pList; }

namespace {
bool IsBelow(FBModel* pModel, FBModel* pAncestor) {
  int guard = 0;
  for (FBModel* p = pModel->Parent; p && guard < 10000; p = p->Parent, ++guard)
    if (p == pAncestor) return true;
  return false;
}
}  // namespace

void FBGetSelectedModels(FBModelList& pList, FBModel* pParent, bool pSelected) {
  pList.Clear();
  auto visit = [&](FBComponent* c) {
    auto* m = dynamic_cast<FBModel*>(c);
    if (!m || m->IsDeleting() || static_cast<bool>(m->Selected) != pSelected) return;
    if (pParent && !IsBelow(m, pParent)) return;
    pList.Add(m);
  };
  // The selected are few, whatever the scene holds.
  if (pSelected) {
    for (const auto& s : detail::State().selected) visit(s.second);
  } else {
    for (FBComponent* c : detail::State().components) visit(c);
  }
}

void FBBeginChangeAllModels() { ++detail::State().changeAllModelsDepth; }
void FBEndChangeAllModels() {
  int& depth = detail::State().changeAllModelsDepth;
  if (depth <= 0) {
    host::Log("FBEndChangeAllModels without FBBeginChangeAllModels");
    return;
  }
  --depth;
}

// ---- Models -------------------------------------------------------------------

void FBPropertyModelParent::operator=(FBModel* pParent) {
  FBModel* self = dynamic_cast<FBModel*>(GetOwner());
  if (pParent && self && (pParent == self || IsBelow(pParent, self))) {
    host::Log("\"%s\" cannot become a child of its own descendant \"%s\"", self->LongName.GetData().c_str(),
              pParent->LongName.GetData().c_str());
    return;
  }
  if (GetAt(0) == pParent) return;
  while (GetCount() > 0) {
    FBComponent* old = GetAt(0);
    if (!FBDisconnect(old, this)) DisconnectSrc(old);
  }
  if (pParent) FBConnect(pParent, this);
}

FBPropertyModelParent::operator FBModel*() const { return static_cast<FBModel*>(GetAt(0)); }

FBModel::FBModel(const char* pName) : FBComponent(pName) {
  Translation.CreateInternal(this, "Lcl Translation");
  Rotation.CreateInternal(this, "Lcl Rotation");
  Scaling.CreateInternal(this, "Lcl Scaling");
  Show.CreateInternal(this, "Show");
  RotationActive.CreateInternal(this, "RotationActive");
  RotationOrder.CreateInternal(this, "RotationOrder");
  PreRotation.CreateInternal(this, "PreRotation");
  Parent.CreateInternal(this, "Parent");
  Parent.SetFilter(FBModel::TypeInfo);
  Parent.SetSingleConnect(true);
  Scaling.SetPropertyValue(FBVector3d(1, 1, 1));
  for (FBProperty* p : std::initializer_list<FBProperty*>{&Translation, &Rotation, &Scaling, &Show, &RotationActive,
                                                          &RotationOrder, &PreRotation, &Parent})
    PropertyAdd(p);
}

// Constraints still holding this model must hear of it while it is a model.
FBModel::~FBModel() { detail::DetachComponent(this); }

namespace {
// A transform property's value at a time: its curves when animated, else the current value.
FBVector3d ValueAt(FBPropertyAnimatableVector3d& p, const FBTime* t) {
  FBAnimationNode* node = p.GetAnimationNode();
  FBVector3d v = p.GetData();
  if (t && node && node->KeyCount() > 0) node->ReadData(v.mValue, *t);
  return v;
}

void LocalMatrix(FBModel& m, FBMatrix& out, const FBTime* at = nullptr) {
  FBMatrix t, r, s, pre;
  FBTranslationToMatrix(t, ValueAt(m.Translation, at));
  bool active = m.RotationActive;
  FBRotationToMatrix(r, ValueAt(m.Rotation, at),
                     active ? static_cast<FBModelRotationOrder>(m.RotationOrder) : kFBEulerXYZ);
  if (active) {
    FBRotationToMatrix(pre, m.PreRotation, kFBEulerXYZ);
    FBMatrixMult(r, pre, r);
  }
  FBScalingToMatrix(s, ValueAt(m.Scaling, at));
  FBMatrixMult(out, t, r);
  FBMatrixMult(out, out, s);
}

void GlobalMatrix(FBModel& m, FBMatrix& out, const FBTime* at = nullptr) {
  LocalMatrix(m, out, at);
  int guard = 0;
  for (FBModel* p = m.Parent; p && guard < 10000; p = p->Parent, ++guard) {
    FBMatrix l;
    LocalMatrix(*p, l, at);
    FBMatrixMult(out, l, out);
  }
}

FBVector3d AxisLengths(const FBMatrix& m) {
  FBVector3d v;
  for (int c = 0; c < 3; ++c) v[c] = std::sqrt(m(0, c) * m(0, c) + m(1, c) * m(1, c) + m(2, c) * m(2, c));
  return v;
}

void RotationPart(FBMatrix& m) {
  FBMatrixOrthogonalize(m);
  m(0, 3) = m(1, 3) = m(2, 3) = 0.0;
}
}  // namespace

void FBModel::GetMatrix(FBMatrix& pMatrix, FBModelTransformationType pWhat, bool pGlobal, FBEvaluateInfo* pInfo) {
  FBTime time = pInfo ? pInfo->GetLocalTime() : FBTime::Zero;
  const FBTime* at = pInfo ? &time : nullptr;
  FBMatrix m;
  if (pGlobal)
    GlobalMatrix(*this, m, at);
  else
    LocalMatrix(*this, m, at);
  switch (pWhat) {
    case kModelTranslation: {
      FBVector3d t(m(0, 3), m(1, 3), m(2, 3));
      FBTranslationToMatrix(pMatrix, t);
      break;
    }
    case kModelRotation:
      RotationPart(m);
      pMatrix = m;
      break;
    case kModelScaling: FBScalingToMatrix(pMatrix, AxisLengths(m)); break;
    default: pMatrix = m;
  }
}

void FBModel::GetVector(FBVector3d& pVector, FBModelTransformationType pWhat, bool pGlobal, FBEvaluateInfo* pInfo) {
  FBTime time = pInfo ? pInfo->GetLocalTime() : FBTime::Zero;
  const FBTime* at = pInfo ? &time : nullptr;
  if (!pGlobal) {
    pVector = pWhat == kModelRotation  ? ValueAt(Rotation, at)
              : pWhat == kModelScaling ? ValueAt(Scaling, at)
                                       : ValueAt(Translation, at);
    return;
  }
  FBMatrix g;
  GlobalMatrix(*this, g, at);
  if (pWhat == kModelRotation) {
    FBMatrixToRotation(pVector, g, kFBEulerXYZ);
  } else if (pWhat == kModelScaling) {
    pVector = AxisLengths(g);
  } else {
    pVector = FBVector3d(g(0, 3), g(1, 3), g(2, 3));
  }
}

void FBModel::SetVector(const FBVector3d& pVector, FBModelTransformationType pWhat, bool pGlobal) {
  if (!pGlobal) {
    if (pWhat == kModelRotation)
      Rotation = pVector;
    else if (pWhat == kModelScaling)
      Scaling = pVector;
    else
      Translation = pVector;
    return;
  }
  FBMatrix pg;
  if (FBModel* parent = Parent) GlobalMatrix(*parent, pg);
  if (pWhat == kModelTranslation) {
    FBMatrix inv;
    FBMatrixInverse(inv, pg);
    FBVector4d local;
    FBVectorMatrixMult(local, inv, FBVector4d(pVector[0], pVector[1], pVector[2], 1.0));
    Translation = FBVector3d(local[0], local[1], local[2]);
  } else if (pWhat == kModelScaling) {
    FBVector3d ps = AxisLengths(pg), s;
    for (int i = 0; i < 3; ++i) s[i] = ps[i] > 1e-300 ? pVector[i] / ps[i] : pVector[i];
    Scaling = s;
  } else {
    // Local rotation = parent^-1 * wanted, then the pre-rotation taken off.
    FBMatrix want, local, pr = pg;
    RotationPart(pr);
    FBRotationToMatrix(want, pVector, kFBEulerXYZ);
    FBGetLocalMatrix(local, pr, want);
    bool active = RotationActive;
    if (active) {
      FBMatrix pre;
      FBRotationToMatrix(pre, PreRotation, kFBEulerXYZ);
      FBGetLocalMatrix(local, pre, local);
    }
    FBVector3d r;
    FBMatrixToRotation(r, local, active ? static_cast<FBModelRotationOrder>(RotationOrder) : kFBEulerXYZ);
    Rotation = r;
  }
}

int FBModel::GetChildCount() const {
  int n = 0;
  for (FBComponent* c : detail::State().components)
    if (auto* m = dynamic_cast<FBModel*>(c); m && static_cast<FBModel*>(m->Parent) == this) ++n;
  return n;
}

FBModel* FBModel::GetChild(int pIndex) const {
  int n = 0;
  for (FBComponent* c : detail::State().components)
    if (auto* m = dynamic_cast<FBModel*>(c); m && static_cast<FBModel*>(m->Parent) == this && n++ == pIndex) return m;
  return nullptr;
}

FBModelNull::FBModelNull(const char* pName) : FBModel(pName) {}

FBCamera::FBCamera(const char* pName) : FBModel(pName) {
  FieldOfView.CreateInternal(this, "Field Of View");
  ResolutionMode.CreateInternal(this, "ResolutionMode");
  FrameSizeMode.CreateInternal(this, "FrameSizeMode");
  FrameSizeRatio.CreateInternal(this, "FrameSizeRatio");
  FilmAspectRatio.CreateInternal(this, "FilmAspectRatio");
  FilmSizeWidth.CreateInternal(this, "FilmWidth");
  FilmSizeHeight.CreateInternal(this, "FilmHeight");
  FocusDistanceSource.CreateInternal(this, "FocusDistanceSource");
  FocusSpecificDistance.CreateInternal(this, "FocusDistance");
  NearPlaneDistance.CreateInternal(this, "NearPlane");
  FarPlaneDistance.CreateInternal(this, "FarPlane");
  Interest.CreateInternal(this, "Interest");
  ViewShowGrid.CreateInternal(this, "ShowGrid");
  ViewShowName.CreateInternal(this, "ShowName");
  ViewShowTimeCode.CreateInternal(this, "ShowTimeCode");
  ViewDisplaySafeArea.CreateInternal(this, "DisplaySafeArea");
  BackGroundColor.CreateInternal(this, "BackGroundColor");
  Interest.SetFilter(FBModel::TypeInfo);
  Interest.SetSingleConnect(true);
  FieldOfView.SetMinMax(1.0, 179.0, true, true);
  FieldOfView.SetPropertyValue(40.0);
  FrameSizeRatio.SetPropertyValue(4.0 / 3.0);
  FilmAspectRatio.SetPropertyValue(4.0 / 3.0);
  FilmSizeWidth.SetPropertyValue(0.816);
  FilmSizeHeight.SetPropertyValue(0.612);
  FocusSpecificDistance.SetPropertyValue(200.0);
  NearPlaneDistance.SetPropertyValue(10.0);
  FarPlaneDistance.SetPropertyValue(4000.0);
  ViewShowGrid.SetPropertyValue(true);
  ViewShowName.SetPropertyValue(true);
  for (FBProperty* p : std::initializer_list<FBProperty*>{
           &FieldOfView, &ResolutionMode, &FrameSizeMode, &FrameSizeRatio, &FilmAspectRatio, &FilmSizeWidth,
           &FilmSizeHeight, &FocusDistanceSource, &FocusSpecificDistance, &NearPlaneDistance, &FarPlaneDistance,
           &Interest, &ViewShowGrid, &ViewShowName, &ViewShowTimeCode, &ViewDisplaySafeArea, &BackGroundColor})
    PropertyAdd(p);
}

// ---- Idle event ---------------------------------------------------------------

void FBEventIdle::Add(FBComponent* pObject, FBCallback pCallback) {
  if (!pObject || !pCallback) return;
  detail::HostState& s = detail::State();
  for (const detail::IdleEntry& e : s.idle)
    if (e.raw == pObject && e.callback == pCallback && e.object.Ok()) return;
  s.idle.push_back({HdlFBPlug(pObject), pObject, pCallback, ++s.idleSeq});
}

void FBEventIdle::Remove(FBComponent* pObject, FBCallback pCallback) {
  auto& idle = detail::State().idle;
  idle.erase(std::remove_if(idle.begin(), idle.end(),
                            [&](const detail::IdleEntry& e) { return e.raw == pObject && e.callback == pCallback; }),
             idle.end());
}

int FBEventIdle::GetCount() const {
  int n = 0;
  for (const detail::IdleEntry& e : detail::State().idle)
    if (e.object.Ok()) ++n;
  return n;
}

// ---- Scene --------------------------------------------------------------------

namespace {

// A component's class is whole once its constructor has returned, and no
// view is asked for from within one, so members found once hold until a
// component comes or goes.
const std::vector<FBComponent*>& ViewMembers(int pTypeId) {
  detail::HostState& s = detail::State();
  detail::HostState::ViewMembers& v = s.viewMembers[pTypeId];
  if (v.generation != s.generation) {
    v.members.clear();
    for (FBComponent* c : s.components)
      if (c->Is(pTypeId)) v.members.push_back(c);
    v.generation = s.generation;
  }
  return v.members;
}

}  // namespace

int FBScene::View::GetCount() const { return static_cast<int>(ViewMembers(*mTypeId).size()); }

FBComponent* FBScene::View::GetAt(int pIndex) const {
  const std::vector<FBComponent*>& members = ViewMembers(*mTypeId);
  return pIndex >= 0 && static_cast<std::size_t>(pIndex) < members.size() ? members[pIndex] : nullptr;
}

FBScene::FBScene()
    : FBComponent("Scene"),
      Components(&FBComponent::TypeInfo),
      Constraints(&FBConstraint::TypeInfo),
      ConstraintSolvers(&FBConstraintSolver::TypeInfo) {
  detail::UnregisterComponent(this);
}

FBScene& FBScene::TheOne() {
  static FBScene* scene = new FBScene;
  return *scene;
}

namespace {
bool InNamespace(const std::string& longName, const std::string& ns, bool recursive) {
  if (ns.empty() || longName.size() <= ns.size() + 1 || longName.compare(0, ns.size(), ns) != 0 ||
      longName[ns.size()] != ':')
    return false;
  return recursive || longName.find(':', ns.size() + 1) == std::string::npos;
}
}  // namespace

bool FBScene::NamespaceExist(const char* pNamespace) const {
  std::string ns = pNamespace ? pNamespace : "";
  for (FBComponent* c : detail::State().components)
    if (InNamespace(c->LongName.GetData().str(), ns, true)) return true;
  return false;
}

bool FBScene::NamespaceDelete(const char* pNamespace) {
  FBComponentList doomed;
  if (!NamespaceGetContentList(doomed, pNamespace, 0, true)) return false;
  for (int i = doomed.GetCount() - 1; i >= 0; --i)
    if (FBComponent* c = doomed[i]) c->FBDelete();
  return true;
}

bool FBScene::NamespaceGetContentList(FBComponentList& pList, const char* pNamespace, int pTypeId,
                                      bool pRecursive) const {
  std::string ns = pNamespace ? pNamespace : "";
  pList.Clear();
  for (FBComponent* c : detail::State().components)
    if (!c->IsDeleting() && (pTypeId == 0 || c->Is(pTypeId)) &&
        InNamespace(c->LongName.GetData().str(), ns, pRecursive))
      pList.Add(c);
  return pList.GetCount() > 0;
}

bool FBScene::NamespaceImport(const char* pNamespace, const char* pFilePath, bool pAsFileReference) {
  host::NamespaceImportHook hook = detail::State().namespaceImport;
  if (!hook) {
    host::Log("cannot import \"%s\": this host has no model importer", pFilePath ? pFilePath : "");
    return false;
  }
  return hook(pNamespace ? pNamespace : "", pFilePath ? pFilePath : "", pAsFileReference);
}

FBComponent* FBScene::FindComponent(const char* pName) const {
  if (!pName || !*pName) return nullptr;
  for (FBComponent* c : detail::State().components)
    if (!c->IsDeleting() && c->LongName.GetData() == pName) return c;
  for (FBComponent* c : detail::State().components)
    if (!c->IsDeleting() && c->Name.GetData() == pName) return c;
  return nullptr;
}

}  // namespace ORSDK2015
