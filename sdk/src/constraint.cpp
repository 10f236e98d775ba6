/*
 * Implements boxes that own animation nodes, constraints that hold groups of referenced models,
 * solvers, and the bases for visual components and menu items. Adding, removing or forgetting a
 * model leads to RebuildNodes, which throws the nodes away and lets SetupNodes create them again
 * through AnimationNodeInCreate. While changes are in progress the rebuild is only noted and runs
 * when they end. Constraints and active menu items are listed in the shared host state as raw
 * pointers, so their destructors must take them out.
 */
#include "state.h"

#include <algorithm>

namespace ORSDK2015 {

FBSDK_IMPLEMENT_CLASS(FBBox)
FBSDK_IMPLEMENT_CLASS(FBConstraint)
FBSDK_IMPLEMENT_CLASS(FBConstraintSolver)
FBSDK_IMPLEMENT_CLASS(FBVisualComponent)
FBSDK_IMPLEMENT_CLASS(FBMenuItem)

template <>
const char* FBPropertyBaseEnum<FBMenuItemType>::DefaultItems[] = {"File Export", "File Import", nullptr};

// ---- FBBox --------------------------------------------------------------------

FBBox::FBBox(const char* pName) : FBComponent(pName) {}
FBBox::~FBBox() = default;

void FBBox::AnimationNodesOutDisableIfNotWritten(FBEvaluateInfo* pInfo) {
  // Stores the id of an evaluation, not a lasting flag. Without an info object the host's
  // evaluation counter is used instead.
  mDisableUnwrittenId = pInfo ? pInfo->GetEvaluationId() : detail::State().evaluations;
}

FBAnimationNode* FBBox::GetNode(int pIndex) const {
  return pIndex >= 0 && pIndex < GetNodeCount() ? mNodes[static_cast<std::size_t>(pIndex)].get() : nullptr;
}

FBAnimationNode* FBBox::FindNodeByUserId(int pUserId) const {
  for (const auto& n : mNodes)
    if (n->GetUserId() == pUserId) return n.get();
  return nullptr;
}

// The box takes ownership. Nodes are held by pointer, so the returned address stays valid as more
// are added, until DestroyNodes or the box's end.
FBAnimationNode* FBBox::AddNode(std::unique_ptr<FBAnimationNode> pNode) {
  mNodes.push_back(std::move(pNode));
  return mNodes.back().get();
}

void FBBox::DestroyNodes() { mNodes.clear(); }

// ---- FBConstraint -------------------------------------------------------------

FBConstraint::FBConstraint(const char* pName) : FBBox(pName) {
  Active.CreateInternal(this, "Active", nullptr, &SetActive);
  Lock.CreateInternal(this, "Lock");
  Weight.CreateInternal(this, "Weight");
  Weight.SetMinMax(0, 100, true, true);
  Weight.SetPropertyValue(100);
  PropertyAdd(&Active);
  PropertyAdd(&Lock);
  PropertyAdd(&Weight);
  detail::State().constraints.push_back(this);
}

FBConstraint::~FBConstraint() {
  std::vector<FBConstraint*>& all = detail::State().constraints;
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

// Stores the value before calling the hook, so OnActiveChanged reads the new state from Active.
// Setting the same value again does not call it.
void FBConstraint::SetActive(HIObject pObject, bool pValue) {
  auto* c = static_cast<FBConstraint*>(static_cast<FBComponent*>(pObject));
  bool old = c->Active.GetPropertyValue();
  c->Active.SetPropertyValue(pValue);
  if (old != pValue) c->OnActiveChanged();
}

// Returns the index by which the other Reference calls name the group. A maximum of 0 means no
// limit, and a negative one is turned into 0.
int FBConstraint::ReferenceGroupAdd(const char* pName, int pMaxCount) {
  mGroups.push_back({pName ? pName : "", pMaxCount < 0 ? 0 : pMaxCount, {}});
  return ReferenceGroupGetCount() - 1;
}

const char* FBConstraint::ReferenceGroupGetName(int pGroup) const {
  return pGroup >= 0 && pGroup < ReferenceGroupGetCount() ? mGroups[static_cast<std::size_t>(pGroup)].name.c_str()
                                                          : nullptr;
}

// 0 stands for an unlimited group as well as for an invalid index, so it cannot serve to check the
// index.
int FBConstraint::ReferenceGroupGetMaxCount(int pGroup) const {
  return pGroup >= 0 && pGroup < ReferenceGroupGetCount() ? mGroups[static_cast<std::size_t>(pGroup)].maxCount : 0;
}

// Refuses an invalid group, a null or dying model, a duplicate and a full group before asking
// ReferenceAddNotify, which can still veto. With a maximum of 2, the third distinct model is
// refused and logged. The hook runs while the model is not yet in the group.
bool FBConstraint::ReferenceAdd(int pGroup, FBModel* pModel) {
  if (pGroup < 0 || pGroup >= ReferenceGroupGetCount() || !pModel || pModel->IsDeleting()) return false;
  Group& g = mGroups[static_cast<std::size_t>(pGroup)];
  for (const HdlFBPlug& h : g.models)
    if (h.GetPlug() == pModel) return false;
  if (g.maxCount > 0 && static_cast<int>(g.models.size()) >= g.maxCount) {
    host::Log("\"%s\": reference group \"%s\" is full (%d)", LongName.GetData().c_str(), g.name.c_str(), g.maxCount);
    return false;
  }
  if (!ReferenceAddNotify(pGroup, pModel)) return false;
  // The group is looked up again because the hook may have added groups, and growing the vector
  // would leave g dangling.
  mGroups[static_cast<std::size_t>(pGroup)].models.emplace_back(pModel);
  RebuildNodes();
  return true;
}

bool FBConstraint::ReferenceRemove(int pGroup, FBModel* pModel) {
  if (pGroup < 0 || pGroup >= ReferenceGroupGetCount()) return false;
  auto& models = mGroups[static_cast<std::size_t>(pGroup)].models;
  auto it = std::find_if(models.begin(), models.end(), [&](const HdlFBPlug& h) { return h.GetPlug() == pModel; });
  if (it == models.end() || !ReferenceRemoveNotify(pGroup, pModel)) return false;
  models.erase(std::find_if(models.begin(), models.end(), [&](const HdlFBPlug& h) { return h.GetPlug() == pModel; }));
  RebuildNodes();
  return true;
}

FBModel* FBConstraint::ReferenceGet(int pGroup, int pIndex) const {
  if (pGroup < 0 || pGroup >= ReferenceGroupGetCount()) return nullptr;
  const auto& models = mGroups[static_cast<std::size_t>(pGroup)].models;
  if (pIndex < 0 || pIndex >= static_cast<int>(models.size())) return nullptr;
  return static_cast<FBModel*>(models[static_cast<std::size_t>(pIndex)].GetPlug());
}

int FBConstraint::ReferenceGetCount(int pGroup) const {
  if (pGroup < 0 || pGroup >= ReferenceGroupGetCount()) return 0;
  return static_cast<int>(mGroups[static_cast<std::size_t>(pGroup)].models.size());
}

// Unlike ReferenceRemove, this does not ask ReferenceRemoveNotify, and it rebuilds once for all
// groups together, or not at all if they were empty.
void FBConstraint::ReferenceRemoveAll() {
  bool any = false;
  for (Group& g : mGroups) {
    any = any || !g.models.empty();
    g.models.clear();
  }
  if (any) RebuildNodes();
}

// Drops a model from every group with no veto, and clears out handles that no longer hold an
// object at the same time.
void FBConstraint::ForgetModel(FBModel* pModel) {
  bool any = false;
  for (Group& g : mGroups) {
    auto before = g.models.size();
    g.models.erase(std::remove_if(g.models.begin(), g.models.end(),
                                  [&](const HdlFBPlug& h) { return !h.Ok() || h.GetPlug() == pModel; }),
                   g.models.end());
    any = any || g.models.size() != before;
  }
  // A constraint that is itself being deleted must not set up new nodes.
  if (any && !IsDeleting()) RebuildNodes();
}

void FBConstraint::RebuildNodes() {
  // mRebuilding stops the hooks below from re-entering: a ReferenceAdd inside SetupNodes ends up
  // here, sets the pending mark and returns, and the outer loop makes another pass.
  if (IsChanging() || mRebuilding) {
    mRebuildPending = true;
    return;
  }
  // Hooks may change references again; each change asks for one more pass.
  for (int pass = 0; pass < 16; ++pass) {
    mRebuildPending = false;
    mRebuilding = true;
    // RemoveNodes comes first, while the nodes still exist; after DestroyNodes, pointers to them
    // that a subclass kept are dangling.
    RemoveNodes();
    DestroyNodes();
    SetupNodes();
    mRebuilding = false;
    if (!mRebuildPending) return;
  }
  // Reached when the 16th pass still asked for another. The pending mark stays set, so
  // OnChangesEnded will try again.
  host::Log("\"%s\": references kept changing while its nodes were set up", LongName.GetData().c_str());
}

// Runs the rebuild put off while changes were in progress; several changes in between cost just
// one.
void FBConstraint::OnChangesEnded() {
  if (mRebuildPending) RebuildNodes();
}

FBAnimationNode* FBConstraint::AnimationNodeInCreate(int pUserId, FBModel* pModel, const char* pPropertyName) {
  FBProperty* p = pModel ? pModel->PropertyList.Find(pPropertyName) : nullptr;
  if (!p) {
    host::Log("\"%s\": no property \"%s\" to create a node on", LongName.GetData().c_str(),
              pPropertyName ? pPropertyName : "");
    return nullptr;
  }
  return AnimationNodeInCreate(pUserId, p);
}

FBAnimationNode* FBConstraint::AnimationNodeInCreate(int pUserId, FBProperty* pProperty) {
  // A data count of 0 marks a property without numbers, which a node could not carry.
  if (!pProperty || pProperty->GetDataCount() == 0) {
    host::Log("\"%s\": a node needs a numeric property", LongName.GetData().c_str());
    return nullptr;
  }
  std::string name = pProperty->GetName();
  // The owner's long name is put in front, so the property "Translation" of "Cube" gives
  // "Cube.Translation".
  if (FBComponent* o = pProperty->GetOwner()) name = o->LongName.GetData().str() + "." + name;
  auto node = std::make_unique<FBAnimationNode>(name.c_str(), pProperty->GetDataCount(), false);
  node->SetUserId(pUserId);
  node->SetTarget(pProperty);
  return AddNode(std::move(node));
}

bool FBConstraint::AnimationNodeNotify(FBAnimationNode*, FBEvaluateInfo*, FBConstraintInfo*) { return true; }

// ---- FBConstraintSolver -------------------------------------------------------

FBConstraintSolver::FBConstraintSolver(const char* pName) : FBConstraint(pName) {
  Live.CreateInternal(this, "Live", nullptr, &SetLive);
  Recording.CreateInternal(this, "Recording");
  Offline.CreateInternal(this, "Offline");
  PropertyAdd(&Live);
  PropertyAdd(&Recording);
  PropertyAdd(&Offline);
}

// Works as SetActive does for Active: store first, then call OnLiveChanged only if the value
// differs.
void FBConstraintSolver::SetLive(HIObject pObject, bool pValue) {
  auto* c = static_cast<FBConstraintSolver*>(static_cast<FBComponent*>(pObject));
  bool old = c->Live.GetPropertyValue();
  c->Live.SetPropertyValue(pValue);
  if (old != pValue) c->OnLiveChanged();
}

// ---- Visual components --------------------------------------------------------

FBVisualComponent::FBVisualComponent(const char* pName) : FBComponent(pName) {
  FBProperty* props[] = {Left.CreateInternal(this, "Left"),       Top.CreateInternal(this, "Top"),
                         Width.CreateInternal(this, "Width"),     Height.CreateInternal(this, "Height"),
                         Visible.CreateInternal(this, "Visible"), Enabled.CreateInternal(this, "Enabled"),
                         Hint.CreateInternal(this, "Hint")};
  // The properties are added in array order, so reordering the array reorders the property list.
  for (FBProperty* p : props) PropertyAdd(p);
  Visible.SetPropertyValue(true);
  Enabled.SetPropertyValue(true);
}

FBMenuItem::FBMenuItem() {
  Type.CreateInternal(this, "Type");
  Extension.CreateInternal(this, "Extension");
  Label.CreateInternal(this, "Label");
  Description.CreateInternal(this, "Description");
  PropertyAdd(&Type);
  PropertyAdd(&Extension);
  PropertyAdd(&Label);
  PropertyAdd(&Description);
}

// Takes the item off the host's list, which would otherwise keep a pointer to a destroyed object.
FBMenuItem::~FBMenuItem() { Activate(false); }

bool FBMenuItem::Activate(bool pActive) {
  auto& items = detail::State().menuItems;
  // Removing before adding keeps an item from being listed twice; activating it again moves it to
  // the end.
  items.erase(std::remove(items.begin(), items.end(), this), items.end());
  if (pActive) items.push_back(this);
  mActive = pActive;
  return true;
}

// Fallback for an item without its own command: it logs the label and reports failure.
bool FBMenuItem::Execute(const char*) {
  host::Log("menu item \"%s\" has no command", Label.GetData().c_str());
  return false;
}

}  // namespace ORSDK2015
