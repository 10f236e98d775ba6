// Boxes and constraints (the device kind of plug-in), visual components,
// layouts and menu items.
#pragma once

#include <fbsdk/fbscene.h>

#include <memory>
#include <string>
#include <vector>

namespace ORSDK2015 {

class FBConstraintInfo;

// An object with animation nodes. What it writes into its nodes during an
// evaluation is applied to the nodes' target properties.
class FBSDK_DLL FBBox : public FBComponent {
  FBSDK_DECLARE_CLASS(FBBox, FBComponent)
 public:
  explicit FBBox(const char* pName);
  ~FBBox() override;

  // Nodes left unwritten in this evaluation stay off: their targets keep
  // their own value (or curve). Without this call an unwritten node
  // re-applies the value it wrote last.
  void AnimationNodesOutDisableIfNotWritten(FBEvaluateInfo* pInfo = nullptr);

  int GetNodeCount() const { return static_cast<int>(mNodes.size()); }
  FBAnimationNode* GetNode(int pIndex) const;
  FBAnimationNode* FindNodeByUserId(int pUserId) const;

 protected:
  FBAnimationNode* AddNode(std::unique_ptr<FBAnimationNode> pNode);
  void DestroyNodes();

 private:
  friend struct BoxAccess;
  std::vector<std::unique_ptr<FBAnimationNode>> mNodes;
  std::uint64_t mDisableUnwrittenId = 0;
};

// A constraint: reference groups of models and the evaluation hook. When
// the references change the host calls RemoveNodes, destroys the nodes,
// then calls SetupNodes (once per outermost BeginChange/EndChange bracket).
class FBSDK_DLL FBConstraint : public FBBox {
  FBSDK_DECLARE_CLASS(FBConstraint, FBBox)
 public:
  explicit FBConstraint(const char* pName);
  ~FBConstraint() override;

  FBPropertyBool Active;  // evaluated only while on; changes run OnActiveChanged
  FBPropertyBool Lock;    // the user cannot change the references
  FBPropertyInt Weight;   // 0..100: how much of the written values reaches the targets

  // Returns the group's index.
  int ReferenceGroupAdd(const char* pName, int pMaxCount);
  int ReferenceGroupGetCount() const { return static_cast<int>(mGroups.size()); }
  const char* ReferenceGroupGetName(int pGroup) const;
  int ReferenceGroupGetMaxCount(int pGroup) const;
  // False for a bad group, a null or already present model, a full group or
  // a refusal by ReferenceAddNotify.
  bool ReferenceAdd(int pGroup, FBModel* pModel);
  bool ReferenceRemove(int pGroup, FBModel* pModel);
  FBModel* ReferenceGet(int pGroup, int pIndex = 0) const;
  int ReferenceGetCount(int pGroup) const;
  void ReferenceRemoveAll();

  // Node creation (from SetupNodes): a node writing the named property of a
  // model, or a property. Null when the property is missing or not numeric.
  FBAnimationNode* AnimationNodeInCreate(int pUserId, FBModel* pModel, const char* pPropertyName);
  FBAnimationNode* AnimationNodeInCreate(int pUserId, FBProperty* pProperty);

  // Hooks.
  virtual void OnActiveChanged() {}
  virtual void RemoveNodes() {}
  virtual void SetupNodes() {}
  virtual bool ReferenceAddNotify(int pGroup, FBModel* pModel) {
    (void)pGroup;
    (void)pModel;
    return true;
  }
  virtual bool ReferenceRemoveNotify(int pGroup, FBModel* pModel) {
    (void)pGroup;
    (void)pModel;
    return true;
  }
  virtual void FreezeSuggested() {}
  virtual void SnapSuggested() {}
  // Runs once per host evaluation while Active.
  virtual bool AnimationNodeNotify(FBAnimationNode* pConnector, FBEvaluateInfo* pEvaluateInfo,
                                   FBConstraintInfo* pConstraintInfo);

  // Host side: rebuilds the nodes now (or at the end of an open bracket).
  void RebuildNodes();
  // Host side: drops every reference to a model that is going away.
  void ForgetModel(FBModel* pModel);

 protected:
  void OnChangesEnded() override;

 private:
  static void SetActive(HIObject pObject, bool pValue);
  struct Group {
    std::string name;
    int maxCount;
    std::vector<HdlFBPlug> models;
  };
  std::vector<Group> mGroups;
  bool mRebuildPending = false;
  bool mRebuilding = false;
};

// A device: a constraint that is fed live from outside.
class FBSDK_DLL FBConstraintSolver : public FBConstraint {
  FBSDK_DECLARE_CLASS(FBConstraintSolver, FBConstraint)
 public:
  explicit FBConstraintSolver(const char* pName);

  FBPropertyBool Live;       // changes run OnLiveChanged
  FBPropertyBool Recording;  // while on, a recording transport keys what it writes
  FBPropertyBool Offline;

  // The host evaluates on one thread either way; the flag is kept for the plug-in.
  void MultiThreaded(bool pMultiThreaded) { mMultiThreaded = pMultiThreaded; }
  bool IsMultiThreaded() const { return mMultiThreaded; }

  virtual void OnLiveChanged() {}

 private:
  static void SetLive(HIObject pObject, bool pValue);
  bool mMultiThreaded = true;
};

// Something shown in the host's user interface. Panels (fbsdk/fbui.h) set
// a placed control's position and size from its region.
class FBSDK_DLL FBVisualComponent : public FBComponent {
  FBSDK_DECLARE_CLASS(FBVisualComponent, FBComponent)
 public:
  explicit FBVisualComponent(const char* pName = nullptr);

  FBPropertyInt Left;  // pixels, in the layout that holds it
  FBPropertyInt Top;
  FBPropertyInt Width;
  FBPropertyInt Height;
  FBPropertyBool Visible;
  FBPropertyBool Enabled;
  FBPropertyString Hint;  // the tooltip

  // Asks the host to draw the component again.
  virtual void Refresh(bool pNow = false) { (void)pNow; }
};

enum FBMenuItemType {
  kFBMenuItemFileExport = 0,
  kFBMenuItemFileImport = 1,
};

template <>
FBSDK_DLL const char* FBPropertyBaseEnum<FBMenuItemType>::DefaultItems[];

// A command in the host's menus; while active the host can run it.
class FBSDK_DLL FBMenuItem : public FBVisualComponent {
  FBSDK_DECLARE_CLASS(FBMenuItem, FBVisualComponent)
 public:
  FBMenuItem();
  ~FBMenuItem() override;

  FBPropertyBaseEnum<FBMenuItemType> Type;
  FBPropertyString Extension;
  FBPropertyString Label;
  FBPropertyString Description;

  bool Activate(bool pActive);
  bool IsActive() const { return mActive; }
  // The command, with the file the user chose.
  virtual bool Execute(const char* pFilename);

 private:
  bool mActive = false;
};

}  // namespace ORSDK2015
