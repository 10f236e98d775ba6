#include "state.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ORSDK2015 {

// Ids of the SDK's own classes; plug-in classes count on from the counter.
int FBPlug::TypeInfo = 100;
int FBProperty::TypeInfo = 1;
FBSDK_IMPLEMENT_CLASS(FBComponent)

// ---- FBPlug -------------------------------------------------------------------

FBPlug::FBPlug() : mLife(std::make_shared<detail::PlugLife>(detail::PlugLife{this})) {}

FBPlug::~FBPlug() {
  mLife->plug = nullptr;
  for (FBPlug* s : mSrc) s->mDst.erase(std::remove(s->mDst.begin(), s->mDst.end(), this), s->mDst.end());
  for (FBPlug* d : mDst) d->mSrc.erase(std::remove(d->mSrc.begin(), d->mSrc.end(), this), d->mSrc.end());
}

bool FBPlug::PlugDataNotify(FBPlugDataAction, FBPlug*, void*, void*, int) { return true; }
bool FBPlug::PlugNotify(FBConnectionAction, FBPlug*, int, FBPlug*, FBConnectionType, FBPlug*) { return true; }

bool FBPlug::ConnectSrc(FBPlug* pSrc, FBConnectionType) {
  if (!pSrc || pSrc == this) return false;
  if (std::find(mSrc.begin(), mSrc.end(), pSrc) != mSrc.end()) return true;
  mSrc.push_back(pSrc);
  pSrc->mDst.push_back(this);
  return true;
}

bool FBPlug::DisconnectSrc(FBPlug* pSrc) {
  auto it = std::find(mSrc.begin(), mSrc.end(), pSrc);
  if (it == mSrc.end()) return false;
  mSrc.erase(it);
  pSrc->mDst.erase(std::remove(pSrc->mDst.begin(), pSrc->mDst.end(), this), pSrc->mDst.end());
  return true;
}

void FBPlug::DisconnectAllSrc() {
  while (!mSrc.empty()) DisconnectSrc(mSrc.back());
}

FBPlug* FBPlug::GetSrc(int pIndex) const { return pIndex >= 0 && pIndex < GetSrcCount() ? mSrc[pIndex] : nullptr; }
FBPlug* FBPlug::GetDst(int pIndex) const { return pIndex >= 0 && pIndex < GetDstCount() ? mDst[pIndex] : nullptr; }

void FBPlug::EndChange() {
  if (mChangeDepth <= 0) {
    host::Log("EndChange without BeginChange on %s", ClassName());
    return;
  }
  if (--mChangeDepth == 0) OnChangesEnded();
}

HdlFBPlug& HdlFBPlug::operator=(FBPlug* pPlug) {
  if (pPlug)
    mLife = pPlug->GetLife();
  else
    mLife.reset();
  return *this;
}

bool FBConnect(FBPlug* pSrc, FBPlug* pDst, FBConnectionType pType) {
  if (!pSrc || !pDst || pSrc == pDst) return false;
  for (int i = 0; i < pDst->GetSrcCount(); ++i)
    if (pDst->GetSrc(i) == pSrc) return true;
  if (auto* list = dynamic_cast<FBPropertyListObject*>(pDst)) {
    std::string why;
    if (!list->Accepts(pSrc, &why)) {
      host::Log("cannot connect to \"%s\": %s", list->GetName(), why.c_str());
      return false;
    }
  }
  HdlFBPlug src(pSrc), dst(pDst);
  FBComponent* owner = pDst->GetNotifyTarget();
  if (owner && !owner->PlugNotify(kFBConnectingSrc, pDst, pDst->GetSrcCount(), pSrc, pType)) return false;
  if (!src.Ok() || !dst.Ok()) return false;
  return pDst->ConnectSrc(pSrc, pType);
}

bool FBDisconnect(FBPlug* pSrc, FBPlug* pDst) {
  if (!pSrc || !pDst) return false;
  int index = -1;
  for (int i = 0; i < pDst->GetSrcCount(); ++i)
    if (pDst->GetSrc(i) == pSrc) index = i;
  if (index < 0) return false;
  HdlFBPlug src(pSrc), dst(pDst);
  FBComponent* owner = pDst->GetNotifyTarget();
  if (owner) owner->PlugNotify(kFBDisconnectingSrc, pDst, index, pSrc);
  if (!src.Ok() || !dst.Ok()) return false;
  pDst->DisconnectSrc(pSrc);
  return true;
}

FBComponent* FBGetFBObject(HIObject pObject) {
  if (!pObject || !detail::State().live.count(pObject)) return nullptr;
  return static_cast<FBComponent*>(pObject);
}

// ---- FBProperty ---------------------------------------------------------------

FBProperty::FBProperty() = default;
FBProperty::~FBProperty() = default;

void FBProperty::InitInternal(FBComponent* pOwner, const char* pName) {
  mOwner = pOwner;
  mName = pName ? pName : "";
  mInternal = true;
}

bool FBProperty::ModifyPropertyFlag(FBPropertyFlag pFlag, bool pValue) {
  if (pValue)
    mFlags |= static_cast<unsigned>(pFlag);
  else
    mFlags &= ~static_cast<unsigned>(pFlag);
  return true;
}

void FBProperty::SetMinMax(double pMin, double pMax, bool pEnforceMin, bool pEnforceMax) {
  if (pMin > pMax) {
    host::Log("property \"%s\": minimum %g above maximum %g, limits ignored", GetName(), pMin, pMax);
    return;
  }
  mHasMinMax = true;
  mMin = pMin;
  mMax = pMax;
  mClampMin = pEnforceMin;
  mClampMax = pEnforceMax;
}

void FBProperty::ClampDouble(double& pValue) const {
  if (!mHasMinMax) return;
  if (mClampMin && pValue < mMin) pValue = mMin;
  if (mClampMax && pValue > mMax) pValue = mMax;
}

bool FBProperty::SetAnimated(bool pAnimated) {
  if (!pAnimated) {
    mAnimNode.reset();
    return true;
  }
  if (!mAnimatable || GetDataCount() == 0) return false;
  if (!mAnimNode) mAnimNode = std::make_unique<FBAnimationNode>(GetName(), GetDataCount(), true);
  return true;
}

bool FBProperty::GetDoubles(double*, int) const { return false; }
bool FBProperty::SetDoubles(const double*, int) { return false; }
bool FBProperty::SetInt(int) { return false; }
int FBProperty::AsInt() const { return 0; }

void FBProperty::NotifySet() {
  if (mOwner) mOwner->PlugDataNotify(kFBValueSet, this);
}

// ---- Kinds --------------------------------------------------------------------

void FBPropertyAction::Trigger() {
  if (mSet) mSet(OwnerHandle(), true);
  NotifySet();
}

bool FBPropertyAction::SetText(const char*, std::string&) {
  Trigger();
  return true;
}

FBProperty* FBPropertyEnum::CreateInternal(FBComponent* pOwner, const char* pName, GetFn pGet, SetFn pSet,
                                           const char* const* pDefaultItems) {
  FBPropertyBaseTyped::CreateInternal(pOwner, pName, pGet, pSet);
  mItems.Clear();
  for (const char* const* p = pDefaultItems; p && *p; ++p) mItems.Add(*p);
  return this;
}

bool FBPropertyEnum::Accept(int& pValue) {
  if (IsInRange(pValue)) return true;
  host::Log("enumeration \"%s\": index %d outside its %d items, value kept", GetName(), pValue, mItems.GetCount());
  return false;
}

void FBPropertyEnum::NotifyEnumStringListChanged() {
  ++mListChanges;
  if (!IsInRange(mValue)) mValue = mItems.GetCount() > 0 ? mItems.GetCount() - 1 : 0;
}

std::string FBPropertyEnum::AsText() const {
  int v = GetData();
  const char* t = mItems.GetAt(v);
  return t ? std::string(t) : std::to_string(v);
}

bool FBPropertyEnum::SetText(const char* pText, std::string& pError) {
  int index = mItems.Find(pText);
  if (index < 0) {
    std::string ignored;
    if (!detail::FromText(pText, index, ignored) || !IsInRange(index)) {
      pError = std::string("\"") + (pText ? pText : "") + "\" is no item of \"" + GetName() +
               "\" (items: " + mItems.AsString(", ") + ")";
      return false;
    }
  }
  SetData(index);
  return true;
}

bool FBPropertyListObject::Accepts(FBPlug* pObject, std::string* pWhyNot) {
  auto* c = dynamic_cast<FBComponent*>(pObject);
  if (!c) {
    if (pWhyNot) *pWhyNot = "not an object";
    return false;
  }
  if (mFilter != 0 && !c->Is(mFilter)) {
    if (pWhyNot)
      *pWhyNot = std::string("\"") + c->LongName.GetData().c_str() + "\" is a " + c->ClassName() +
                 ", which this list does not take";
    return false;
  }
  if (mMax > 0 && GetCount() >= mMax) {
    if (pWhyNot) *pWhyNot = "the list is full (" + std::to_string(mMax) + ")";
    return false;
  }
  return true;
}

int FBPropertyListObject::GetCount() const {
  int n = 0;
  for (int i = 0; i < GetSrcCount(); ++i)
    if (dynamic_cast<FBComponent*>(GetSrc(i))) ++n;
  return n;
}

FBComponent* FBPropertyListObject::GetAt(int pIndex) const {
  int n = 0;
  for (int i = 0; i < GetSrcCount(); ++i)
    if (auto* c = dynamic_cast<FBComponent*>(GetSrc(i))) {
      if (n == pIndex) return c;
      ++n;
    }
  return nullptr;
}

int FBPropertyListObject::Find(FBPlug* pObject) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetAt(i) == pObject) return i;
  return -1;
}

bool FBPropertyListObject::Add(FBComponent* pObject) { return FBConnect(pObject, this); }
bool FBPropertyListObject::Remove(FBComponent* pObject) { return FBDisconnect(pObject, this); }

void FBPropertyListObject::Clear() {
  while (GetCount() > 0) {
    FBComponent* c = GetAt(GetCount() - 1);
    if (!FBDisconnect(c, this)) DisconnectSrc(c);
  }
}

std::string FBPropertyListObject::AsText() const {
  std::string out;
  for (int i = 0; i < GetCount(); ++i) {
    if (i) out += ", ";
    out += GetAt(i)->LongName.GetData().str();
  }
  return out;
}

bool FBPropertyListObject::SetText(const char* pText, std::string& pError) {
  std::string name = pText ? pText : "";
  FBComponent* target = nullptr;
  if (!name.empty()) {
    target = FBScene::TheOne().FindComponent(name.c_str());
    if (!target) {
      pError = "no object named \"" + name + "\"";
      return false;
    }
    if (mFilter != 0 && !target->Is(mFilter)) {
      Accepts(target, &pError);
      return false;
    }
  }
  for (int i = GetCount() - 1; i >= 0; --i)
    if (GetAt(i) != target) FBDisconnect(GetAt(i), this);
  if (target && Find(target) < 0 && !FBConnect(target, this)) {
    pError = "the owner refused \"" + name + "\"";
    return false;
  }
  NotifySet();
  return true;
}

FBPropertyReference::FBPropertyReference(FBProperty* pTarget) : mTarget(pTarget) {
  mDataTypeName = pTarget ? pTarget->GetPropertyTypeName() : "";
}

FBProperty* FBPropertyReference::GetReferencedProperty() const { return static_cast<FBProperty*>(mTarget.GetPlug()); }
int FBPropertyReference::GetDataCount() const {
  FBProperty* t = GetReferencedProperty();
  return t ? t->GetDataCount() : 0;
}
bool FBPropertyReference::GetDoubles(double* pOut, int pCount) const {
  FBProperty* t = GetReferencedProperty();
  return t && t->GetDoubles(pOut, pCount);
}
bool FBPropertyReference::SetDoubles(const double* pIn, int pCount) {
  FBProperty* t = GetReferencedProperty();
  return t && t->SetDoubles(pIn, pCount);
}
std::string FBPropertyReference::AsText() const {
  FBProperty* t = GetReferencedProperty();
  return t ? t->AsText() : std::string();
}
bool FBPropertyReference::SetText(const char* pText, std::string& pError) {
  FBProperty* t = GetReferencedProperty();
  if (!t) {
    pError = "the referenced property is gone";
    return false;
  }
  return t->SetText(pText, pError);
}

// ---- Managers -----------------------------------------------------------------

FBProperty* FBPropertyManager::Find(const char* pName, bool) const {
  if (!pName) return nullptr;
  for (FBProperty* p : mList)
    if (std::strcmp(p->GetName(), pName) == 0) return p;
  return nullptr;
}

FBPropertyViewManager& FBPropertyViewManager::TheOne() {
  static FBPropertyViewManager* one = new FBPropertyViewManager;
  return *one;
}

bool FBPropertyViewManager::AddPropertyView(const char* pClassName, const char* pPropertyName, const char* pHierarchy) {
  View v{pClassName ? pClassName : "", pPropertyName ? pPropertyName : "", pHierarchy ? pHierarchy : ""};
  if (v.className.empty() || v.propertyName.empty()) return false;
  for (const View& w : mViews)
    if (w.className == v.className && w.propertyName == v.propertyName && w.folder == v.folder) return false;
  mViews.push_back(v);
  return true;
}

std::vector<FBPropertyViewManager::View> FBPropertyViewManager::GetViews(const char* pClassName) const {
  std::vector<View> out;
  for (const View& v : mViews)
    if (v.className == (pClassName ? pClassName : "")) out.push_back(v);
  return out;
}

std::string FBPropertyViewManager::DumpTree(const char* pClassName) const {
  std::string out;
  for (const View& v : GetViews(pClassName)) {
    int depth = v.folder.empty() ? 0 : 1 + static_cast<int>(std::count(v.folder.begin(), v.folder.end(), '.'));
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + v.propertyName + "\n";
  }
  return out;
}

// ---- FBComponent --------------------------------------------------------------

FBComponent::FBComponent(const char* pName) : mLongName(detail::UniqueName(pName ? pName : "")) {
  detail::TakeName(mLongName);
  Name.CreateInternal(this, "Name", &GetNameThunk, &SetNameThunk);
  LongName.CreateInternal(this, "LongName", &GetLongNameThunk, &SetLongNameThunk);
  Selected.CreateInternal(this, "Selected", nullptr, &SetSelectedThunk);
  PropertyAdd(&Name);
  PropertyAdd(&LongName);
  PropertyAdd(&Selected);
  LongName.ModifyPropertyFlag(kFBPropertyFlagHide, true);
  detail::RegisterComponent(this);
}

FBComponent::~FBComponent() {
  if (!mDeleting) detail::ReleaseName(mLongName);
  detail::DetachComponent(this);
  detail::UnregisterComponent(this);
}

void FBComponent::FBDelete() {
  if (mDeleting) return;
  mDeleting = true;
  detail::ReleaseName(mLongName);
  if (this != &FBScene::TheOne()) PlugNotify(kFBDisconnectingDst, this, 0, &FBScene::TheOne());
  detail::DetachComponent(this);
  FBDestroy();
  if (IsFromAllocator(this)) delete this;
}

void* FBComponent::operator new(std::size_t pSize) {
  void* p = ::operator new(pSize);
  detail::State().allocated.insert(p);
  return p;
}

void FBComponent::operator delete(void* pObject) noexcept {
  detail::State().allocated.erase(pObject);
  ::operator delete(pObject);
}

bool FBComponent::IsFromAllocator(const void* pObject) { return detail::State().allocated.count(pObject) != 0; }

bool FBComponent::PropertyAdd(FBProperty* pProperty) {
  if (!pProperty) return false;
  if (std::find(PropertyList.mList.begin(), PropertyList.mList.end(), pProperty) != PropertyList.mList.end())
    return false;
  if (pProperty->mOwner == nullptr) pProperty->mOwner = this;
  PropertyList.mList.push_back(pProperty);
  return true;
}

FBProperty* FBComponent::PropertyCreate(const char* pName, FBPropertyType pType, const char* pDataType,
                                        bool pAnimatable, bool pIsUser, FBProperty* pReferenceSource) {
  if (!pName || !*pName || PropertyList.Find(pName)) {
    host::Log("PropertyCreate: the name \"%s\" is empty or taken", pName ? pName : "");
    return nullptr;
  }
  if (pReferenceSource) return PropertyAddReferenceProperty(pReferenceSource);
  std::unique_ptr<FBProperty> p;
  switch (pType) {
    case kFBPT_int: p = std::make_unique<FBPropertyInt>(); break;
    case kFBPT_bool: p = std::make_unique<FBPropertyBool>(); break;
    case kFBPT_charptr: p = std::make_unique<FBPropertyString>(); break;
    case kFBPT_Time: p = std::make_unique<FBPropertyTime>(); break;
    case kFBPT_double: p = std::make_unique<FBPropertyDouble>(); break;
    case kFBPT_Action: p = std::make_unique<FBPropertyAction>(); break;
    case kFBPT_Vector2D: p = std::make_unique<FBPropertyVector2d>(); break;
    case kFBPT_Vector3D: p = std::make_unique<FBPropertyVector3d>(); break;
    case kFBPT_Vector4D: p = std::make_unique<FBPropertyVector4d>(); break;
    default:
      host::Log("PropertyCreate \"%s\": type %d is not supported", pName, static_cast<int>(pType));
      return nullptr;
  }
  p->InitInternal(this, pName);
  p->mAnimatable = pAnimatable && p->GetDataCount() > 0;
  p->mUser = pIsUser;
  if (pDataType && *pDataType) p->mDataTypeName = pDataType;
  FBProperty* raw = p.get();
  mOwned.push_back(std::move(p));
  PropertyList.mList.push_back(raw);
  return raw;
}

FBProperty* FBComponent::PropertyAddReferenceProperty(FBProperty* pReferenceProperty) {
  if (!pReferenceProperty) return nullptr;
  auto p = std::make_unique<FBPropertyReference>(pReferenceProperty);
  std::string name = pReferenceProperty->GetName();
  if (FBComponent* o = pReferenceProperty->GetOwner()) name = o->LongName.GetData().str() + "." + name;
  p->InitInternal(this, name.c_str());
  FBProperty* raw = p.get();
  mOwned.push_back(std::move(p));
  PropertyList.mList.push_back(raw);
  return raw;
}

bool FBComponent::PropertyRemove(FBProperty* pProperty) {
  auto it = std::find(PropertyList.mList.begin(), PropertyList.mList.end(), pProperty);
  if (it == PropertyList.mList.end()) return false;
  PropertyList.mList.erase(it);
  for (auto o = mOwned.begin(); o != mOwned.end(); ++o)
    if (o->get() == pProperty) {
      mOwned.erase(o);
      break;
    }
  return true;
}

bool FBComponent::PropertyIsDynamic(const FBProperty* pProperty) const {
  for (const auto& o : mOwned)
    if (o.get() == pProperty) return true;
  return false;
}

void FBComponent::HardSelect() {
  Selected = true;
  detail::State().current = this;
}

void FBComponent::SetSelectedThunk(HIObject pObject, bool pSelected) {
  auto* c = static_cast<FBComponent*>(pObject);
  c->Selected.SetPropertyValue(pSelected);
  detail::NoteSelected(c, pSelected);
}

void FBComponent::SetNameThunk(HIObject pObject, const char* pName) {
  auto* c = static_cast<FBComponent*>(pObject);
  std::size_t colon = c->mLongName.rfind(':');
  c->Rename((colon == std::string::npos ? std::string() : c->mLongName.substr(0, colon + 1)) + (pName ? pName : ""));
}
FBString FBComponent::GetNameThunk(HIObject pObject) {
  auto* c = static_cast<FBComponent*>(pObject);
  std::size_t colon = c->mLongName.rfind(':');
  return colon == std::string::npos ? c->mLongName : c->mLongName.substr(colon + 1);
}
void FBComponent::SetLongNameThunk(HIObject pObject, const char* pName) {
  static_cast<FBComponent*>(pObject)->Rename(pName ? pName : "");
}

void FBComponent::Rename(std::string pLongName) {
  if (!mDeleting) {
    detail::ReleaseName(mLongName);
    detail::TakeName(pLongName);
  }
  mLongName = std::move(pLongName);
}
FBString FBComponent::GetLongNameThunk(HIObject pObject) { return static_cast<FBComponent*>(pObject)->mLongName; }

}  // namespace ORSDK2015
