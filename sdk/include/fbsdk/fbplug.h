// Object model: plugs and their connections, handles, components and
// properties.
//
// Ownership: a component owns the properties it creates with PropertyCreate;
// member properties belong to their class. A component made with `new` comes
// from the component allocator and is destroyed by FBDelete.
//
// Threads: the host is single-threaded; nothing here takes a lock.
#pragma once

#include <fbsdk/fbcore.h>

#include <memory>
#include <type_traits>
#include <string>
#include <vector>

namespace ORSDK2015 {

class FBPlug;
class FBComponent;
class FBProperty;
class FBAnimationNode;

// Type-test boilerplate for a class derived from an SDK class. First in the
// class (it leaves the access at private):
//   FBSDK_DECLARE_CLASS(MyDevice, FBConstraintSolver)
//  public:
// and in one source file:
//   FBSDK_IMPLEMENT_CLASS(MyDevice)
// which takes the class's id from the global counter FBPlug::TypeInfo.
#define FBSDK_DECLARE_CLASS(ClassType, ParentType)                                                    \
 public:                                                                                              \
  static int TypeInfo;                                                                                \
  int GetTypeId() override { return ClassType::TypeInfo; }                                            \
  const char* ClassName() override { return #ClassType; }                                             \
  bool Is(int pTypeId) override { return pTypeId == ClassType::TypeInfo || ParentType::Is(pTypeId); } \
                                                                                                      \
 private:

#define FBSDK_IMPLEMENT_CLASS(ClassType) int ClassType::TypeInfo = ORSDK2015::FBPlug::TypeInfo++;

// What a connection notification announces (FBPlug::PlugNotify).
enum FBConnectionAction {
  kFBConnectingSrc = 4,      // a source is being connected to pThis
  kFBDisconnectingSrc = 10,  // a source is being disconnected from pThis
  kFBDisconnectingDst = 11,  // pThis is being taken out of pPlug (a component leaving the scene)
};

// What a data notification announces (FBPlug::PlugDataNotify).
enum FBPlugDataAction {
  kFBValueSet = 23,  // a property value was set; pThis is the property
};

enum FBConnectionType { kFBConnectionTypeNone = 0 };

namespace detail {
struct PlugLife {
  FBPlug* plug;
};
}  // namespace detail

class FBSDK_DLL FBPlug {
 public:
  // The global type counter: the next free type id. Classes take theirs by
  // reading and incrementing it during static initialisation.
  static int TypeInfo;

  FBPlug();
  FBPlug(const FBPlug&) = delete;
  FBPlug& operator=(const FBPlug&) = delete;
  virtual ~FBPlug();

  virtual int GetTypeId() { return 0; }
  virtual const char* ClassName() { return "FBPlug"; }
  virtual bool Is(int pTypeId) {
    (void)pTypeId;
    return false;
  }

  // Reactions; the base versions accept everything.
  virtual bool PlugDataNotify(FBPlugDataAction pAction, FBPlug* pThis, void* pData = nullptr, void* pDataOld = nullptr,
                              int pDataSize = 0);
  virtual bool PlugNotify(FBConnectionAction pAction, FBPlug* pThis, int pIndex, FBPlug* pPlug = nullptr,
                          FBConnectionType pConnectionType = kFBConnectionTypeNone, FBPlug* pNewPlug = nullptr);

  // Raw connections, without notifications; connecting twice is harmless.
  bool ConnectSrc(FBPlug* pSrc, FBConnectionType pConnectionType = kFBConnectionTypeNone);
  bool DisconnectSrc(FBPlug* pSrc);
  void DisconnectAllSrc();
  int GetSrcCount() const { return static_cast<int>(mSrc.size()); }
  FBPlug* GetSrc(int pIndex) const;
  int GetDstCount() const { return static_cast<int>(mDst.size()); }
  FBPlug* GetDst(int pIndex) const;

  // Batches changes: reference changes of a constraint inside a bracket
  // rebuild its nodes once, at the outermost EndChange.
  void BeginChange() { ++mChangeDepth; }
  void EndChange();
  bool IsChanging() const { return mChangeDepth > 0; }

  // The component that hears notifications about this plug: the owner of a
  // property, a component itself.
  virtual FBComponent* GetNotifyTarget() { return nullptr; }

  const std::shared_ptr<detail::PlugLife>& GetLife() const { return mLife; }

 protected:
  // Runs when the outermost change bracket closes.
  virtual void OnChangesEnded() {}

 private:
  std::shared_ptr<detail::PlugLife> mLife;
  std::vector<FBPlug*> mSrc;
  std::vector<FBPlug*> mDst;
  int mChangeDepth = 0;
};

// A weak reference to a plug that turns invalid when the plug dies.
class FBSDK_DLL HdlFBPlug {
 public:
  HdlFBPlug() = default;
  HdlFBPlug(FBPlug* pPlug) { *this = pPlug; }  // NOLINT
  HdlFBPlug& operator=(FBPlug* pPlug);
  bool Ok() const { return mLife && mLife->plug != nullptr; }
  FBPlug* GetPlug() const { return Ok() ? mLife->plug : nullptr; }
  FBPlug* operator->() const { return GetPlug(); }
  void Clear() { mLife.reset(); }
  friend bool operator==(const HdlFBPlug& a, const HdlFBPlug& b) { return a.GetPlug() == b.GetPlug(); }

 private:
  std::shared_ptr<detail::PlugLife> mLife;
};

// Connects a source to a destination plug after asking the destination's
// owner (PlugNotify with kFBConnectingSrc). Object lists also check their
// class filter and count. False when refused.
FBSDK_DLL bool FBConnect(FBPlug* pSrc, FBPlug* pDst, FBConnectionType pConnectionType = kFBConnectionTypeNone);
// Disconnects after telling the destination's owner (kFBDisconnectingSrc).
FBSDK_DLL bool FBDisconnect(FBPlug* pSrc, FBPlug* pDst);
// The live component behind a handle; null when it has died.
FBSDK_DLL FBComponent* FBGetFBObject(HIObject pObject);

// ---------------------------------------------------------------------------
// Properties

enum FBPropertyType {
  kFBPT_unknown = -1,
  kFBPT_int = 0,
  kFBPT_bool = 1,
  kFBPT_charptr = 3,
  kFBPT_enum = 4,
  kFBPT_Time = 5,
  kFBPT_double = 6,
  kFBPT_Action = 7,
  kFBPT_object = 8,
  kFBPT_Reference = 9,
  kFBPT_Vector2D = 10,
  kFBPT_Vector3D = 13,
  kFBPT_Vector4D = 14,
};

// Property flags by value.
enum FBPropertyFlag {
  kFBPropertyFlagHide = 1,         // not shown in property views
  kFBPropertyFlagLocked = 4,       // the user cannot change it (e.g. while recording)
  kFBPropertyFlagNotSavable = 32,  // not stored with the scene
  kFBPropertyFlagReadOnly = 64,    // a display: the user cannot set it
};

class FBSDK_DLL FBProperty : public FBPlug {
 public:
  static int TypeInfo;
  int GetTypeId() override { return TypeInfo; }
  const char* ClassName() override { return "FBProperty"; }
  bool Is(int pTypeId) override { return pTypeId == TypeInfo || FBPlug::Is(pTypeId); }

  FBProperty();
  ~FBProperty() override;

  const char* GetName() const { return mName.c_str(); }
  FBComponent* GetOwner() const { return mOwner; }
  FBComponent* GetNotifyTarget() override { return mOwner; }
  virtual FBPropertyType GetPropertyType() const = 0;
  // Data-type name ("Number", "Vector4D", ...).
  const char* GetPropertyTypeName() const { return mDataTypeName.c_str(); }
  bool IsInternal() const { return mInternal; }
  bool IsUserProperty() const { return mUser; }
  virtual bool IsReferenceProperty() const { return false; }

  bool ModifyPropertyFlag(FBPropertyFlag pFlag, bool pValue);
  bool GetPropertyFlag(FBPropertyFlag pFlag) const { return (mFlags & pFlag) != 0; }
  unsigned GetPropertyFlags() const { return mFlags; }

  // Limits for numeric kinds (vectors per component). Only the enforced
  // sides clamp a set value; the others are hints for editors.
  void SetMinMax(double pMin, double pMax, bool pEnforceMin = false, bool pEnforceMax = false);
  bool HasMinMax() const { return mHasMinMax; }
  double GetMin() const { return mMin; }
  double GetMax() const { return mMax; }
  bool IsMinClamp() const { return mClampMin; }
  bool IsMaxClamp() const { return mClampMax; }

  // Animation (animatable numeric properties only).
  bool IsAnimatable() const { return mAnimatable; }
  bool SetAnimated(bool pAnimated);
  bool IsAnimated() const { return mAnimNode != nullptr; }
  FBAnimationNode* GetAnimationNode() const { return mAnimNode.get(); }

  // The value as numbers, for curves and animation nodes. Writing stores
  // directly, without callbacks or notifications. 0 components: not numeric.
  virtual int GetDataCount() const { return 0; }
  virtual bool GetDoubles(double* pOut, int pCount) const;
  virtual bool SetDoubles(const double* pIn, int pCount);

  // The value as text, for the host program and dumps. SetText parses and
  // assigns through the normal path (limits, callback, notification).
  virtual std::string AsText() const = 0;
  virtual bool SetText(const char* pText, std::string& pError) = 0;

  // Integer view of int, bool and enumeration properties.
  virtual bool SetInt(int pValue);
  virtual int AsInt() const;

  // Enumeration access; null for other kinds.
  virtual FBStringList* GetEnumStringList(bool pCreate = false) {
    (void)pCreate;
    return nullptr;
  }
  virtual const char* EnumList(int pIndex) {
    (void)pIndex;
    return nullptr;
  }
  virtual void NotifyEnumStringListChanged() {}

 protected:
  void InitInternal(FBComponent* pOwner, const char* pName);
  // Tells the owner that the value was set.
  void NotifySet();
  HIObject OwnerHandle() const { return static_cast<HIObject>(mOwner); }
  void ClampDouble(double& pValue) const;

  std::string mDataTypeName;
  bool mAnimatable = false;

 private:
  friend class FBComponent;
  std::string mName;
  FBComponent* mOwner = nullptr;
  unsigned mFlags = 0;
  bool mInternal = false;
  bool mUser = false;
  bool mHasMinMax = false;
  bool mClampMin = false;
  bool mClampMax = false;
  double mMin = 0.0;
  double mMax = 0.0;
  std::unique_ptr<FBAnimationNode> mAnimNode;
};
using FBPropertyAnimatable = FBProperty;

namespace detail {
// Text and number conversions of the value kinds.
FBSDK_DLL std::string ToText(bool v);
FBSDK_DLL std::string ToText(int v);
FBSDK_DLL std::string ToText(double v);
FBSDK_DLL std::string ToText(const FBString& v);
FBSDK_DLL std::string ToText(const FBTime& v);
FBSDK_DLL std::string ToText(const double* v, int n);
template <int N>
std::string ToText(const FBVectorNd<N>& v) {
  return ToText(v.mValue, N);
}
FBSDK_DLL bool FromText(const char* t, bool& v, std::string& e);
FBSDK_DLL bool FromText(const char* t, int& v, std::string& e);
FBSDK_DLL bool FromText(const char* t, double& v, std::string& e);
FBSDK_DLL bool FromText(const char* t, FBString& v, std::string& e);
FBSDK_DLL bool FromText(const char* t, FBTime& v, std::string& e);
FBSDK_DLL bool FromText(const char* t, double* v, int n, std::string& e);
template <int N>
bool FromText(const char* t, FBVectorNd<N>& v, std::string& e) {
  return FromText(t, v.mValue, N, e);
}

template <class T>
struct Channels {
  static constexpr int kCount = 0;
};
template <>
struct Channels<bool> {
  static constexpr int kCount = 1;
  static void Get(const bool& v, double* d) { d[0] = v ? 1.0 : 0.0; }
  static void Set(bool& v, const double* d) { v = d[0] > 0.5; }
};
template <>
struct Channels<int> {
  static constexpr int kCount = 1;
  static void Get(const int& v, double* d) { d[0] = v; }
  FBSDK_DLL static void Set(int& v, const double* d);
};
template <>
struct Channels<double> {
  static constexpr int kCount = 1;
  static void Get(const double& v, double* d) { d[0] = v; }
  static void Set(double& v, const double* d) { v = d[0]; }
};
template <int N>
struct Channels<FBVectorNd<N>> {
  static constexpr int kCount = N;
  static void Get(const FBVectorNd<N>& v, double* d) {
    for (int i = 0; i < N; ++i) d[i] = v.mValue[i];
  }
  static void Set(FBVectorNd<N>& v, const double* d) {
    for (int i = 0; i < N; ++i) v.mValue[i] = d[i];
  }
};
template <>
struct Channels<FBVector2d> : Channels<FBVectorNd<2>> {};
template <>
struct Channels<FBVector3d> : Channels<FBVectorNd<3>> {};
template <>
struct Channels<FBVector4d> : Channels<FBVectorNd<4>> {};
}  // namespace detail

// A property holding a value of type T. The optional get callback computes
// the value on read; the optional set callback receives every set value
// instead of the storage and keeps it itself (SetPropertyValue). Limits
// apply before the callback; the owner hears kFBValueSet afterwards.
template <class T, FBPropertyType K, class A = T>
class FBPropertyBaseTyped : public FBProperty {
 public:
  using GetFn = T (*)(HIObject pObject);
  using SetFn = void (*)(HIObject pObject, A pValue);

  FBProperty* CreateInternal(FBComponent* pOwner, const char* pName, GetFn pGet = nullptr, SetFn pSet = nullptr) {
    InitInternal(pOwner, pName);
    mGet = pGet;
    mSet = pSet;
    return this;
  }
  FBPropertyType GetPropertyType() const override { return K; }

  T GetData() const { return HasGetter() ? CallGetter() : mValue; }
  void SetData(A pValue) {
    T v(pValue);
    if (!Accept(v)) return;
    if (HasSetter())
      CallSetter(v);
    else
      mValue = v;
    NotifySet();
  }
  void operator=(A pValue) { SetData(pValue); }
  operator T() const { return GetData(); }  // NOLINT
  // The storage itself: no limits, callbacks or notification.
  void SetPropertyValue(const T& pValue) { mValue = pValue; }
  const T& GetPropertyValue() const { return mValue; }

  int GetDataCount() const override { return detail::Channels<T>::kCount; }
  bool GetDoubles(double* pOut, int pCount) const override {
    if constexpr (detail::Channels<T>::kCount > 0) {
      if (pCount < detail::Channels<T>::kCount) return false;
      detail::Channels<T>::Get(GetData(), pOut);
      return true;
    } else {
      (void)pOut;
      (void)pCount;
      return false;
    }
  }
  bool SetDoubles(const double* pIn, int pCount) override {
    if constexpr (detail::Channels<T>::kCount > 0) {
      if (pCount < detail::Channels<T>::kCount) return false;
      detail::Channels<T>::Set(mValue, pIn);
      return true;
    } else {
      (void)pIn;
      (void)pCount;
      return false;
    }
  }
  std::string AsText() const override { return detail::ToText(GetData()); }
  bool SetText(const char* pText, std::string& pError) override {
    if (HasGetter() && !HasSetter()) {
      pError = "its value is computed and cannot be set";
      return false;
    }
    T v{};
    if (!detail::FromText(pText, v, pError)) return false;
    SetData(v);
    return true;
  }

 protected:
  // Applies the limits; false rejects the value.
  virtual bool Accept(T& pValue) {
    if constexpr (detail::Channels<T>::kCount > 0) {
      if (HasMinMax()) {
        double d[4];
        detail::Channels<T>::Get(pValue, d);
        for (int i = 0; i < detail::Channels<T>::kCount; ++i) ClampDouble(d[i]);
        detail::Channels<T>::Set(pValue, d);
      }
    }
    (void)pValue;
    return true;
  }
  virtual bool HasGetter() const { return mGet != nullptr; }
  virtual bool HasSetter() const { return mSet != nullptr; }
  virtual T CallGetter() const { return mGet(OwnerHandle()); }
  virtual void CallSetter(const T& pValue) { mSet(OwnerHandle(), ArgOf(pValue)); }
  static A ArgOf(const T& pValue) {
    if constexpr (std::is_same<A, const char*>::value)
      return pValue.c_str();
    else
      return pValue;
  }

  T mValue{};
  GetFn mGet = nullptr;
  SetFn mSet = nullptr;
};

class FBSDK_DLL FBPropertyBool : public FBPropertyBaseTyped<bool, kFBPT_bool> {
 public:
  FBPropertyBool() { mDataTypeName = "Bool"; }
  using FBPropertyBaseTyped::operator=;
  bool SetInt(int pValue) override {
    SetData(pValue != 0);
    return true;
  }
  int AsInt() const override { return GetData() ? 1 : 0; }
};
class FBSDK_DLL FBPropertyInt : public FBPropertyBaseTyped<int, kFBPT_int> {
 public:
  FBPropertyInt() { mDataTypeName = "Integer"; }
  using FBPropertyBaseTyped::operator=;
  bool SetInt(int pValue) override {
    SetData(pValue);
    return true;
  }
  int AsInt() const override { return GetData(); }
};
class FBSDK_DLL FBPropertyDouble : public FBPropertyBaseTyped<double, kFBPT_double> {
 public:
  FBPropertyDouble() { mDataTypeName = "Number"; }
  using FBPropertyBaseTyped::operator=;
};
class FBSDK_DLL FBPropertyString : public FBPropertyBaseTyped<FBString, kFBPT_charptr, const char*> {
 public:
  FBPropertyString() { mDataTypeName = "String"; }
  using FBPropertyBaseTyped::operator=;
};
class FBSDK_DLL FBPropertyTime : public FBPropertyBaseTyped<FBTime, kFBPT_Time> {
 public:
  FBPropertyTime() { mDataTypeName = "Time"; }
  using FBPropertyBaseTyped::operator=;
};
class FBSDK_DLL FBPropertyVector2d : public FBPropertyBaseTyped<FBVector2d, kFBPT_Vector2D> {
 public:
  FBPropertyVector2d() { mDataTypeName = "Vector2D"; }
  using FBPropertyBaseTyped::operator=;
};
class FBSDK_DLL FBPropertyVector3d : public FBPropertyBaseTyped<FBVector3d, kFBPT_Vector3D> {
 public:
  FBPropertyVector3d() { mDataTypeName = "Vector3D"; }
  using FBPropertyBaseTyped::operator=;
};
class FBSDK_DLL FBPropertyVector4d : public FBPropertyBaseTyped<FBVector4d, kFBPT_Vector4D> {
 public:
  FBPropertyVector4d() { mDataTypeName = "Vector4D"; }
  using FBPropertyBaseTyped::operator=;
};

// Animatable kinds: SetAnimated gives them an animation node whose curves
// drive the value at each evaluation.
class FBSDK_DLL FBPropertyAnimatableDouble : public FBPropertyDouble {
 public:
  FBPropertyAnimatableDouble() { mAnimatable = true; }
  using FBPropertyDouble::operator=;
};
class FBSDK_DLL FBPropertyAnimatableVector3d : public FBPropertyVector3d {
 public:
  FBPropertyAnimatableVector3d() { mAnimatable = true; }
  using FBPropertyVector3d::operator=;
};
class FBSDK_DLL FBPropertyAnimatableVector4d : public FBPropertyVector4d {
 public:
  FBPropertyAnimatableVector4d() { mAnimatable = true; }
  using FBPropertyVector4d::operator=;
};

// A button: no value; triggering it runs the set callback with true.
class FBSDK_DLL FBPropertyAction : public FBProperty {
 public:
  using SetFn = void (*)(HIObject pObject, bool pValue);
  FBPropertyAction() { mDataTypeName = "Action"; }
  FBProperty* CreateInternal(FBComponent* pOwner, const char* pName, void* pUnusedGet = nullptr, SetFn pSet = nullptr) {
    (void)pUnusedGet;
    InitInternal(pOwner, pName);
    mSet = pSet;
    return this;
  }
  FBPropertyType GetPropertyType() const override { return kFBPT_Action; }
  void Trigger();
  void operator()() { Trigger(); }
  std::string AsText() const override { return ""; }
  bool SetText(const char* pText, std::string& pError) override;

 private:
  SetFn mSet = nullptr;
};

// An enumeration: an index into a list of item texts, each item carrying a
// reference value. Sets outside the list are refused.
class FBSDK_DLL FBPropertyEnum : public FBPropertyBaseTyped<int, kFBPT_enum> {
 public:
  FBPropertyEnum() { mDataTypeName = "Enum"; }
  using FBPropertyBaseTyped::operator=;
  // pDefaultItems: null-terminated item texts used until the list is replaced.
  FBProperty* CreateInternal(FBComponent* pOwner, const char* pName, GetFn pGet, SetFn pSet,
                             const char* const* pDefaultItems);
  FBStringList* GetEnumStringList(bool pCreate = false) override {
    (void)pCreate;
    return &mItems;
  }
  const char* EnumList(int pIndex) override { return mItems.GetAt(pIndex); }
  // Keeps the index inside a changed list and counts the change.
  void NotifyEnumStringListChanged() override;
  int GetListChangeCount() const { return mListChanges; }
  bool SetInt(int pValue) override {
    SetData(pValue);
    return IsInRange(pValue);
  }
  int AsInt() const override { return GetData(); }
  std::string AsText() const override;
  // Accepts an item text or an index.
  bool SetText(const char* pText, std::string& pError) override;

 protected:
  bool Accept(int& pValue) override;
  bool IsInRange(int pValue) const { return pValue >= 0 && pValue < mItems.GetCount(); }

 private:
  FBStringList mItems;
  int mListChanges = 0;
};

// An enumeration over the plug-in's own enum type E. The plug-in defines the
// default items once per type, null-terminated, before the first class that
// uses the enumeration:
//   template <> const char* FBPropertyBaseEnum<EMode>::DefaultItems[] = {"Off", "On", nullptr};
template <class E>
class FBPropertyBaseEnum : public FBPropertyEnum {
 public:
  using GetFnE = E (*)(HIObject pObject);
  using SetFnE = void (*)(HIObject pObject, E pValue);
  static const char* DefaultItems[];

  FBProperty* CreateInternal(FBComponent* pOwner, const char* pName, GetFnE pGet = nullptr, SetFnE pSet = nullptr) {
    FBPropertyEnum::CreateInternal(pOwner, pName, nullptr, nullptr, DefaultItems);
    mGetE = pGet;
    mSetE = pSet;
    return this;
  }
  void operator=(E pValue) { SetData(static_cast<int>(pValue)); }
  operator E() const { return static_cast<E>(GetData()); }  // NOLINT

 protected:
  bool HasGetter() const override { return mGetE != nullptr; }
  bool HasSetter() const override { return mSetE != nullptr; }
  int CallGetter() const override { return static_cast<int>(mGetE(OwnerHandle())); }
  void CallSetter(const int& pValue) override { mSetE(OwnerHandle(), static_cast<E>(pValue)); }

 private:
  GetFnE mGetE = nullptr;
  SetFnE mSetE = nullptr;
};

// A list of connected objects, optionally limited to a class and a count.
class FBSDK_DLL FBPropertyListObject : public FBProperty {
 public:
  FBPropertyListObject() { mDataTypeName = "Object"; }
  FBProperty* CreateInternal(FBComponent* pOwner, const char* pName) {
    InitInternal(pOwner, pName);
    return this;
  }
  FBPropertyType GetPropertyType() const override { return kFBPT_object; }
  void SetFilter(int pTypeId) { mFilter = pTypeId; }
  int GetFilter() const { return mFilter; }
  void SetSingleConnect(bool pSingle) { mMax = pSingle ? 1 : 0; }
  // 0: no limit.
  void SetMaxCount(int pMax) { mMax = pMax < 0 ? 0 : pMax; }
  int GetMaxCount() const { return mMax; }
  // Whether pObject passes the filter and fits.
  bool Accepts(FBPlug* pObject, std::string* pWhyNot = nullptr);

  int GetCount() const;
  FBComponent* GetAt(int pIndex) const;
  FBComponent* operator[](int pIndex) const { return GetAt(pIndex); }
  int Find(FBPlug* pObject) const;
  bool Add(FBComponent* pObject);
  bool Remove(FBComponent* pObject);
  void Clear();

  std::string AsText() const override;
  // One object's name (replacing the contents) or an empty text (clearing).
  bool SetText(const char* pText, std::string& pError) override;

 private:
  int mFilter = 0;
  int mMax = 0;
};

// A property of another object shown on this one; reads and writes go to
// the other object's property while it lives.
class FBSDK_DLL FBPropertyReference : public FBProperty {
 public:
  explicit FBPropertyReference(FBProperty* pTarget);
  FBPropertyType GetPropertyType() const override { return kFBPT_Reference; }
  bool IsReferenceProperty() const override { return true; }
  FBProperty* GetReferencedProperty() const;
  int GetDataCount() const override;
  bool GetDoubles(double* pOut, int pCount) const override;
  bool SetDoubles(const double* pIn, int pCount) override;
  std::string AsText() const override;
  bool SetText(const char* pText, std::string& pError) override;

 private:
  HdlFBPlug mTarget;
};

// A component's properties in the order they were added.
class FBSDK_DLL FBPropertyManager {
 public:
  int GetCount() const { return static_cast<int>(mList.size()); }
  // Inline: the host walks every property of every component per evaluation.
  FBProperty* operator[](int pIndex) const {
    return pIndex >= 0 && pIndex < GetCount() ? mList[static_cast<std::size_t>(pIndex)] : nullptr;
  }
  FBProperty* Find(const char* pName, bool pMultilangLookup = true) const;

 private:
  friend class FBComponent;
  std::vector<FBProperty*> mList;
};

// Property views of a class: records which properties show in which folder
// ("A.B" for a folder B inside A), in the order they were declared.
class FBSDK_DLL FBPropertyViewManager {
 public:
  struct View {
    std::string className;
    std::string propertyName;
    std::string folder;
  };
  static FBPropertyViewManager& TheOne();
  // False when that view exists already.
  bool AddPropertyView(const char* pClassName, const char* pPropertyName, const char* pHierarchy = "");
  std::vector<View> GetViews(const char* pClassName) const;
  // The views as an indented tree, one line per entry.
  std::string DumpTree(const char* pClassName) const;
  void Clear() { mViews.clear(); }

 private:
  std::vector<View> mViews;
};

// ---------------------------------------------------------------------------
// Components

class FBSDK_DLL FBComponent : public FBPlug {
  FBSDK_DECLARE_CLASS(FBComponent, FBPlug)
 public:
  explicit FBComponent(const char* pName = nullptr);
  ~FBComponent() override;

  // Life cycle: the creator calls FBCreate after construction; FBDelete
  // runs FBDestroy and frees an object from the component allocator.
  virtual bool FBCreate() { return true; }
  virtual void FBDestroy() {}
  virtual void FBDelete();

  // The component allocator.
  static void* operator new(std::size_t pSize);
  static void operator delete(void* pObject) noexcept;
  static bool IsFromAllocator(const void* pObject);

  FBComponent* GetNotifyTarget() override { return this; }
  HIObject GetHIObject() { return static_cast<HIObject>(this); }

  FBPropertyString Name;      // without namespace
  FBPropertyString LongName;  // "Namespace:Name"
  FBPropertyBool Selected;
  FBPropertyManager PropertyList;

  bool PropertyAdd(FBProperty* pProperty);
  // A dynamic property owned by this component; null for an unsupported
  // type or a name already in use.
  FBProperty* PropertyCreate(const char* pName, FBPropertyType pType, const char* pDataType, bool pAnimatable,
                             bool pIsUser = false, FBProperty* pReferenceSource = nullptr);
  FBProperty* PropertyAddReferenceProperty(FBProperty* pReferenceProperty);
  // Removes from the list; dynamic properties are destroyed.
  bool PropertyRemove(FBProperty* pProperty);
  // Whether PropertyCreate made it (a custom property, stored with the scene
  // as a user property), as opposed to a member of the class.
  bool PropertyIsDynamic(const FBProperty* pProperty) const;

  // Hooks: a class showing its own property views; storing and retrieving
  // with a scene file (pPhase: FBFbxPhase; pFbxObject belongs to the saver).
  virtual bool UseCustomPropertyViewSet() { return false; }
  virtual bool FbxStore(void* pFbxObject, int pPhase) {
    (void)pFbxObject;
    (void)pPhase;
    return true;
  }
  virtual bool FbxRetrieve(void* pFbxObject, int pPhase) {
    (void)pFbxObject;
    (void)pPhase;
    return true;
  }

  // Selects this component and makes it the host's current object.
  void HardSelect();
  bool IsDeleting() const { return mDeleting; }

 private:
  static void SetSelectedThunk(HIObject pObject, bool pSelected);
  static void SetNameThunk(HIObject pObject, const char* pName);
  static FBString GetNameThunk(HIObject pObject);
  static void SetLongNameThunk(HIObject pObject, const char* pName);
  static FBString GetLongNameThunk(HIObject pObject);
  void Rename(std::string pLongName);
  std::string mLongName;
  std::vector<std::unique_ptr<FBProperty>> mOwned;
  bool mDeleting = false;
};

}  // namespace ORSDK2015
