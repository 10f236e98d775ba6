// The scene, models and cameras, the system object with its idle event,
// and the matrix functions.
#pragma once

#include <fbsdk/fbanimation.h>
#include <fbsdk/fbplug.h>

#include <memory>
#include <vector>

namespace ORSDK2015 {

class FBModel;
class FBTake;

// Euler rotation orders by value: the first letter turns first.
enum FBModelRotationOrder {
  kFBEulerXYZ = 0,
  kFBEulerXZY = 1,
  kFBEulerYZX = 2,
  kFBEulerYXZ = 3,
  kFBEulerZXY = 4,
  kFBEulerZYX = 5,
};

enum FBModelTransformationType {
  kModelTranslation = 0,
  kModelRotation = 1,
  kModelScaling = 2,
  kModelTransformation = 3,  // the whole matrix (GetMatrix only)
};

// Matrix functions (column vectors; see FBMatrix).
// Rotation in degrees; order XYZ means R = Rz * Ry * Rx.
FBSDK_DLL void FBRotationToMatrix(FBMatrix& pMatrix, const FBVector3d& pRotation,
                                  FBModelRotationOrder pOrder = kFBEulerXYZ);
// Angles of the rotation part, each in (-180, 180]; at gimbal lock the last angle is 0.
FBSDK_DLL void FBMatrixToRotation(FBVector3d& pRotation, const FBMatrix& pMatrix,
                                  FBModelRotationOrder pOrder = kFBEulerXYZ);
FBSDK_DLL void FBTranslationToMatrix(FBMatrix& pMatrix, const FBVector3d& pTranslation);
FBSDK_DLL void FBScalingToMatrix(FBMatrix& pMatrix, const FBVector3d& pScaling);
// pResult = pA * pB (pB applies first); pResult may alias either input.
FBSDK_DLL void FBMatrixMult(FBMatrix& pResult, const FBMatrix& pA, const FBMatrix& pB);
// pResult = pMatrix * pVector; pResult may alias pVector.
FBSDK_DLL void FBVectorMatrixMult(FBVector4d& pResult, const FBMatrix& pMatrix, const FBVector4d& pVector);
// False (and pResult the identity) for a singular matrix.
FBSDK_DLL bool FBMatrixInverse(FBMatrix& pResult, const FBMatrix& pMatrix);
// Makes the 3x3 part orthonormal (Gram-Schmidt from the first column); translation kept.
FBSDK_DLL void FBMatrixOrthogonalize(FBMatrix& pMatrix);
// pResult = pParent^-1 * pChild: pChild expressed in pParent's space.
FBSDK_DLL bool FBGetLocalMatrix(FBMatrix& pResult, const FBMatrix& pParent, const FBMatrix& pChild);

// A list of components, weakly held: dead ones read as null.
class FBSDK_DLL FBComponentList {
 public:
  int GetCount() const { return static_cast<int>(mItems.size()); }
  FBComponent* GetAt(int pIndex) const;
  FBComponent* operator[](int pIndex) const { return GetAt(pIndex); }
  void Add(FBComponent* pComponent);
  bool Remove(FBComponent* pComponent);
  int Find(FBComponent* pComponent) const;
  void Clear() { mItems.clear(); }

 private:
  std::vector<HdlFBPlug> mItems;
};

class FBSDK_DLL FBModelList {
 public:
  int GetCount() const { return mList.GetCount(); }
  FBModel* GetAt(int pIndex) const;
  FBModel* operator[](int pIndex) const { return GetAt(pIndex); }
  void Add(FBModel* pModel);
  bool Remove(FBModel* pModel);
  int Find(FBModel* pModel) const;
  void Clear() { mList.Clear(); }

 private:
  FBComponentList mList;
};
FBSDK_DLL FBModelList* FBCreateModelList();
FBSDK_DLL void FBDestroyModelList(FBModelList* pList);
// Fills pList with the models whose selected flag equals pSelected, under
// pParent when given (its descendants), in scene order.
FBSDK_DLL void FBGetSelectedModels(FBModelList& pList, FBModel* pParent = nullptr, bool pSelected = true);
// Brackets many model changes; evaluation is refused while a bracket is open.
FBSDK_DLL void FBBeginChangeAllModels();
FBSDK_DLL void FBEndChangeAllModels();

// A model's parent: at most one model, connected as a source.
class FBSDK_DLL FBPropertyModelParent : public FBPropertyListObject {
 public:
  void operator=(FBModel* pParent);
  operator FBModel*() const;  // NOLINT
  FBModel* operator->() const { return *this; }
};

template <>
FBSDK_DLL const char* FBPropertyBaseEnum<FBModelRotationOrder>::DefaultItems[];

// The geometry of a mesh model (an imported model file's mesh), in the
// model's local space: what the viewer draws and the scene saver writes.
// Plain data; the host fills it, nothing here keeps it consistent.
struct FBModelMesh {
  std::vector<FBVector3d> vertices;
  std::vector<FBVector3d> normals;  // one per vertex, or empty
  std::vector<int> triangles;       // three indices into vertices per triangle
  std::vector<FBColor> colors;      // one per vertex, or empty: then color for all
  FBColor color{0.8, 0.8, 0.8};     // the material's diffuse colour, 0..1
};

class FBSDK_DLL FBModel : public FBComponent {
  FBSDK_DECLARE_CLASS(FBModel, FBComponent)
 public:
  explicit FBModel(const char* pName);
  ~FBModel() override;

  FBPropertyAnimatableVector3d Translation;  // "Lcl Translation"
  FBPropertyAnimatableVector3d Rotation;     // "Lcl Rotation", degrees in RotationOrder
  FBPropertyAnimatableVector3d Scaling;      // "Lcl Scaling"
  FBPropertyBool Show;
  FBPropertyBool RotationActive;  // pre-rotation and rotation order apply only when on
  FBPropertyBaseEnum<FBModelRotationOrder> RotationOrder;
  FBPropertyVector3d PreRotation;  // degrees, XYZ, turns before Rotation
  FBPropertyModelParent Parent;

  // Local matrix = T * Rpre * R * S; global = parent's global * local.
  // With an evaluate info, the model and its parents answer at that
  // evaluation's local time: animated transforms from their curves, the
  // others with their current values. Without one: the current values.
  void GetMatrix(FBMatrix& pMatrix, FBModelTransformationType pWhat = kModelTransformation, bool pGlobal = true,
                 FBEvaluateInfo* pInfo = nullptr);
  // Rotation: local is the "Lcl Rotation" value; global is XYZ angles of the
  // global rotation. Scaling global: the axis lengths of the global matrix.
  void GetVector(FBVector3d& pVector, FBModelTransformationType pWhat = kModelTranslation, bool pGlobal = true,
                 FBEvaluateInfo* pInfo = nullptr);
  // Sets through the local properties, solving through the parent for global values.
  void SetVector(const FBVector3d& pVector, FBModelTransformationType pWhat = kModelTranslation, bool pGlobal = true);

  int GetChildCount() const;
  FBModel* GetChild(int pIndex) const;

  // The mesh of a mesh model; null for nulls, cameras and other models
  // without geometry. Shared, so a copy of the model can keep the same mesh.
  const FBModelMesh* GetMesh() const { return mMesh.get(); }
  const std::shared_ptr<const FBModelMesh>& GetMeshShared() const { return mMesh; }
  void SetMesh(std::shared_ptr<const FBModelMesh> pMesh) { mMesh = std::move(pMesh); }

 private:
  std::shared_ptr<const FBModelMesh> mMesh;
};

class FBSDK_DLL FBModelNull : public FBModel {
  FBSDK_DECLARE_CLASS(FBModelNull, FBModel)
 public:
  explicit FBModelNull(const char* pName);
};

enum FBCameraResolutionMode {
  kFBResolutionCustom = 0,
  kFBResolution640x480 = 1,
  kFBResolutionNTSC = 2,
  kFBResolutionPAL = 3,
  kFBResolutionHD = 4,
};
enum FBCameraFrameSizeMode {
  kFBFrameSizeWindow = 0,
  kFBFrameSizeFixedRatio = 1,
  kFBFrameSizeFixedResolution = 2,
};
enum FBCameraFocusDistanceSource {
  kFBFocusDistanceCameraInterest = 0,
  kFBFocusDistanceSpecificDistance = 1,
};

template <>
FBSDK_DLL const char* FBPropertyBaseEnum<FBCameraResolutionMode>::DefaultItems[];
template <>
FBSDK_DLL const char* FBPropertyBaseEnum<FBCameraFrameSizeMode>::DefaultItems[];
template <>
FBSDK_DLL const char* FBPropertyBaseEnum<FBCameraFocusDistanceSource>::DefaultItems[];

class FBSDK_DLL FBCamera : public FBModel {
  FBSDK_DECLARE_CLASS(FBCamera, FBModel)
 public:
  explicit FBCamera(const char* pName);

  FBPropertyAnimatableDouble FieldOfView;  // horizontal, degrees
  FBPropertyBaseEnum<FBCameraResolutionMode> ResolutionMode;
  FBPropertyBaseEnum<FBCameraFrameSizeMode> FrameSizeMode;
  FBPropertyDouble FrameSizeRatio;
  FBPropertyDouble FilmAspectRatio;
  FBPropertyDouble FilmSizeWidth;   // inches
  FBPropertyDouble FilmSizeHeight;  // inches
  FBPropertyBaseEnum<FBCameraFocusDistanceSource> FocusDistanceSource;
  FBPropertyDouble FocusSpecificDistance;  // "FocusDistance", scene units
  FBPropertyDouble NearPlaneDistance;      // "NearPlane", scene units
  FBPropertyDouble FarPlaneDistance;       // "FarPlane", scene units
  FBPropertyListObject Interest;           // at most one model
  FBPropertyBool ViewShowGrid;
  FBPropertyBool ViewShowName;
  FBPropertyBool ViewShowTimeCode;
  FBPropertyBool ViewDisplaySafeArea;
  FBPropertyVector3d BackGroundColor;
};

// A member function of a component run by an event.
using FBCallback = void (FBComponent::*)(HISender pSender, HKEvent pEvent);

// The user-interface idle event: registered (object, callback) pairs run on
// every idle tick until removed. A pair is registered at most once; pairs
// added during a tick first run at the next one; pairs removed during a tick
// do not run; pairs of dead objects are dropped.
class FBSDK_DLL FBEventIdle {
 public:
  void Add(FBComponent* pObject, FBCallback pCallback);
  void Remove(FBComponent* pObject, FBCallback pCallback);
  int GetCount() const;
};

class FBSDK_DLL FBScene : public FBComponent {
  FBSDK_DECLARE_CLASS(FBScene, FBComponent)
 public:
  // A live view of the scene's components of one class, in creation order.
  class FBSDK_DLL View {
   public:
    View(int* pTypeId) : mTypeId(pTypeId) {}  // NOLINT
    int GetCount() const;
    FBComponent* GetAt(int pIndex) const;
    FBComponent* operator[](int pIndex) const { return GetAt(pIndex); }

   private:
    int* mTypeId;
  };
  template <class T>
  class TypedView : public View {
   public:
    TypedView() : View(&T::TypeInfo) {}
    T* GetAt(int pIndex) const { return static_cast<T*>(View::GetAt(pIndex)); }
    T* operator[](int pIndex) const { return GetAt(pIndex); }
  };

  FBScene();
  static FBScene& TheOne();

  View Components;
  TypedView<FBModel> Models;
  TypedView<FBCamera> Cameras;
  View Constraints;        // every FBConstraint
  View ConstraintSolvers;  // every FBConstraintSolver

  // Namespaces are the prefixes of long names ("A:B:name" lives in "A:B" and, recursively, in "A").
  bool NamespaceExist(const char* pNamespace) const;
  // Deletes every component of the namespace and its sub-namespaces.
  bool NamespaceDelete(const char* pNamespace);
  // pTypeId 0: any class. False when nothing matched.
  bool NamespaceGetContentList(FBComponentList& pList, const char* pNamespace, int pTypeId = 0,
                               bool pRecursive = true) const;
  // Imports a model file into a namespace through the host's import seam.
  bool NamespaceImport(const char* pNamespace, const char* pFilePath, bool pAsFileReference = false);

  // The first component with that long name, else that short name.
  FBComponent* FindComponent(const char* pName) const;
};
using FBPropertyListConstraintSolver = FBScene::View;

// The system object. Every instance shows the one host.
class FBSDK_DLL FBSystem {
 public:
  FBSystem();
  static FBSystem& TheOne();

  FBScene* Scene;
  FBTake* CurrentTake;
  FBPropertyTime LocalTime;          // the transport's current time, read only
  FBPropertyTime SystemTime;         // time since the host started, read only
  FBPropertyString ApplicationPath;  // folder of the host program, read only
  FBPropertyString UserConfigPath;   // per-user configuration folder, read only
  FBPropertyString TempPath;         // folder for temporary files, read only
  FBEventIdle OnUIIdle;

  // Folders searched for plug-ins.
  const FBStringList& GetPluginPath() const;
};

}  // namespace ORSDK2015
