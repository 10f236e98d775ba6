/*
 * Arranges controls in named regions and delivers control events to their handlers. Regions are
 * described by attachments, which Solve passes to FBSolveRegions as one set; the resulting
 * rectangles are stored and the controls are fitted inside them, within border, margin and title.
 * Changing a region's placement or border only changes its description, so Restructure or Solve
 * must follow before positions move. A full Restructure also solves layouts shown inside regions,
 * from the outside in. Handlers and controls are held by handle, so deleted objects drop out.
 */
#include <fbsdk/fbhost.h>
#include <fbsdk/fbui.h>

#include <algorithm>

namespace ORSDK2015 {

FBSDK_IMPLEMENT_CLASS(FBLayout)
FBSDK_IMPLEMENT_CLASS(FBConstraintLayout)

// ---- Events -------------------------------------------------------------------

void FBControlEvent::Add(FBComponent* pObject, FBCallback pCallback) {
  if (!pObject || !pCallback) return;
  // The same object and callback pair is registered once. A dead entry does not count as a
  // duplicate, since a new object may have been given the address of a deleted one.
  for (const Handler& h : mHandlers)
    if (h.raw == pObject && h.callback == pCallback && h.object.Ok()) return;
  mHandlers.push_back({HdlFBPlug(pObject), pObject, pCallback});
}

void FBControlEvent::Remove(FBComponent* pObject, FBCallback pCallback) {
  mHandlers.erase(std::remove_if(mHandlers.begin(), mHandlers.end(),
                                 [&](const Handler& h) { return h.raw == pObject && h.callback == pCallback; }),
                  mHandlers.end());
}

int FBControlEvent::GetCount() const {
  return static_cast<int>(
      std::count_if(mHandlers.begin(), mHandlers.end(), [](const Handler& h) { return h.object.Ok(); }));
}

void FBControlEvent::Fire(FBComponent* pSender) {
  // The sender's life: a handler that closes the panel destroys this event too.
  HdlFBPlug sender(pSender);
  // Handlers may add or remove handlers, so a copy is walked. One added during the firing is first
  // called the next time.
  std::vector<Handler> snapshot = mHandlers;
  for (const Handler& h : snapshot) {
    // Once the sender is gone this event may be gone too, so mHandlers must not be touched; only
    // the local copy and handle are still usable.
    if (pSender && !sender.Ok()) return;
    if (!h.object.Ok()) continue;
    // Looked up in the live list, so a handler removed by an earlier one in the same firing is not
    // called.
    bool still = std::any_of(mHandlers.begin(), mHandlers.end(),
                             [&](const Handler& x) { return x.raw == h.raw && x.callback == h.callback; });
    if (!still) continue;
    (h.raw->*h.callback)(pSender ? pSender->GetHIObject() : nullptr, nullptr);
  }
  if (!pSender || sender.Ok())
    mHandlers.erase(std::remove_if(mHandlers.begin(), mHandlers.end(), [](const Handler& h) { return !h.object.Ok(); }),
                    mHandlers.end());
}

// ---- Layouts ------------------------------------------------------------------

namespace {
FBRegionAttach Attach(int pValue, FBAttachType pType, const char* pRelative, float pMult) {
  FBRegionAttach a;
  a.value = pValue;
  a.type = pType;
  a.reference = pRelative ? pRelative : "";
  a.multiplier = pMult;
  return a;
}
}  // namespace

FBLayout::FBLayout(const char* pName) : FBVisualComponent(pName) {}
FBLayout::~FBLayout() = default;

// The pointer goes straight into mRegions and is good only until a region is added or removed.
FBLayout::Region* FBLayout::Find(const char* pName) {
  int i = FindRegion(pName);
  return i < 0 ? nullptr : &mRegions[i];
}

int FBLayout::FindRegion(const char* pName) const {
  if (!pName) return -1;
  for (std::size_t i = 0; i < mRegions.size(); ++i)
    if (mRegions[i].placement.name == pName) return static_cast<int>(i);
  return -1;
}

bool FBLayout::AddRegion(const char* pName, const char* pTitle, int pX, FBAttachType pXType, const char* pXRelative,
                         float pMultX, int pY, FBAttachType pYType, const char* pYRelative, float pMultY, int pW,
                         FBAttachType pWType, const char* pWRelative, float pMultW, int pH, FBAttachType pHType,
                         const char* pHRelative, float pMultH) {
  if (!pName || !*pName) {
    host::Log("AddRegion: a region needs a name");
    return false;
  }
  // Names are the only key to a region, so a second one with the same name could never be found
  // and is refused.
  if (FindRegion(pName) >= 0) {
    host::Log("AddRegion: the layout has a region \"%s\" already", pName);
    return false;
  }
  Region r;
  r.placement.name = pName;
  r.placement.x = Attach(pX, pXType, pXRelative, pMultX);
  r.placement.y = Attach(pY, pYType, pYRelative, pMultY);
  r.placement.w = Attach(pW, pWType, pWRelative, pMultW);
  r.placement.h = Attach(pH, pHType, pHRelative, pMultH);
  r.title = pTitle ? pTitle : "";
  mRegions.push_back(std::move(r));
  return true;
}

bool FBLayout::RemoveRegion(const char* pName) {
  int i = FindRegion(pName);
  if (i < 0) return false;
  mRegions.erase(mRegions.begin() + i);
  return true;
}

bool FBLayout::MoveRegion(const char* pName, int pX, int pY) {
  Region* r = Find(pName);
  if (!r) return false;
  // Only the offsets change; attachment types, references and multipliers stay as AddRegion set
  // them.
  r->placement.x.value = pX;
  r->placement.y.value = pY;
  return true;
}

bool FBLayout::SizeRegion(const char* pName, int pW, int pH) {
  Region* r = Find(pName);
  if (!r) return false;
  r->placement.w.value = pW;
  r->placement.h.value = pH;
  return true;
}

bool FBLayout::SetRegionTitle(const char* pName, const char* pTitle) {
  Region* r = Find(pName);
  if (!r) return false;
  r->title = pTitle ? pTitle : "";
  return true;
}

bool FBLayout::SetControl(const char* pName, FBVisualComponent* pComponent) {
  Region* r = Find(pName);
  if (!r) {
    host::Log("SetControl: no region \"%s\"", pName ? pName : "");
    return false;
  }
  // Showing itself would make SolveInner descend into the same layout again. Longer cycles,
  // through another layout, are stopped there by the depth limit.
  if (pComponent == this) {
    host::Log("SetControl: a layout cannot show itself in its region \"%s\"", pName);
    return false;
  }
  r->control = pComponent;
  // Fits the control at once into the rectangle from the last solve, so a control swapped in later
  // needs no new solve. The index comes from the region's distance to the start of the vector.
  PlaceControl(static_cast<int>(r - mRegions.data()));
  return true;
}

bool FBLayout::ClearControl(const char* pName) {
  Region* r = Find(pName);
  if (!r) return false;
  r->control.Clear();
  return true;
}

FBVisualComponent* FBLayout::GetControl(const char* pName) const {
  int i = FindRegion(pName);
  return i < 0 ? nullptr : GetRegionControl(i);
}

FBVisualComponent* FBLayout::GetRegionControl(int pIndex) const {
  if (pIndex < 0 || pIndex >= GetRegionCount()) return nullptr;
  // Gives null for an empty region and for one whose control has been deleted.
  return static_cast<FBVisualComponent*>(static_cast<FBComponent*>(mRegions[pIndex].control.GetPlug()));
}

bool FBLayout::SetBorder(const char* pName, FBBorderStyle pStyle, bool pShowTitle, bool pSpacing, int pWidth,
                         int pMargin, float pCornerRadius) {
  Region* r = Find(pName);
  if (!r) return false;
  r->border.style = pStyle;
  r->border.showTitle = pShowTitle;
  r->border.spacing = pSpacing;
  r->border.width = std::max(0, pWidth);
  r->border.margin = std::max(0, pMargin);
  r->border.cornerRadius = std::max(0.0f, pCornerRadius);
  return true;
}

bool FBLayout::GetRegionPositions(const char* pName, bool pComputed, int* pX, int* pY, int* pW, int* pH) const {
  int i = FindRegion(pName);
  if (i < 0) return false;
  const Region& r = mRegions[i];
  // The computed values are those of the last successful solve; otherwise the raw attachment
  // values are given, which are offsets or sizes still to be resolved. Output pointers may be
  // null.
  int v[4] = {r.solved.x, r.solved.y, r.solved.w, r.solved.h};
  if (!pComputed) {
    v[0] = r.placement.x.value;
    v[1] = r.placement.y.value;
    v[2] = r.placement.w.value;
    v[3] = r.placement.h.value;
  }
  int* out[4] = {pX, pY, pW, pH};
  for (int k = 0; k < 4; ++k)
    if (out[k]) *out[k] = v[k];
  return true;
}

// The index must be valid; it is not checked here. A border width of 1 and a margin of 4, without
// spacing or title, give an inset of 5, so a 100 by 50 region leaves 90 by 40.
FBRegionRect FBLayout::GetContentRect(int pIndex) const {
  const Region& r = mRegions[pIndex];
  FBRegionRect c = r.solved;
  int inset =
      (r.border.style != kFBNoBorder ? r.border.width : 0) + r.border.margin + (r.border.spacing ? kSpacing : 0);
  int top = inset;
  // The title strip replaces the top inset rather than adding to it, unless the inset is larger.
  // An empty title takes no room even when showTitle is set.
  if (r.border.showTitle && !r.title.empty()) top = std::max(inset, kTitleHeight + r.border.margin);
  c.x += inset;
  c.y += top;
  // A region smaller than its insets gives a size of zero, not a negative one.
  c.w = std::max(0, c.w - 2 * inset);
  c.h = std::max(0, c.h - top - inset);
  return c;
}

void FBLayout::PlaceControl(int pIndex) {
  FBVisualComponent* c = GetRegionControl(pIndex);
  if (!c) return;
  FBRegionRect cr = GetContentRect(pIndex);
  c->Left.SetPropertyValue(cr.x);
  c->Top.SetPropertyValue(cr.y);
  c->Width.SetPropertyValue(cr.w);
  // An arrow's Height is its own: the title, and the content when open.
  if (!c->Is(FBArrowButton::TypeInfo)) c->Height.SetPropertyValue(cr.h);
}

bool FBLayout::Solve(int pWidth, int pHeight, std::string& pError) {
  std::vector<FBRegionPlacement> placements;
  placements.reserve(mRegions.size());
  for (const Region& r : mRegions) placements.push_back(r.placement);
  std::vector<FBRegionRect> rects;
  // Returns before anything is stored, so after a failure the former size, rectangles and control
  // positions remain. The results are matched to the regions by index.
  if (!FBSolveRegions(placements, pWidth, pHeight, rects, pError)) return false;
  mWidth = pWidth;
  mHeight = pHeight;
  for (std::size_t i = 0; i < mRegions.size(); ++i) {
    mRegions[i].solved = rects[i];
    PlaceControl(static_cast<int>(i));
  }
  return true;
}

void FBLayout::Restructure(bool pFull) {
  ++mRestructures;
  std::string error;
  // Solves again at the size of the last successful Solve, to pick up changed regions. The
  // restructure is counted even if this fails.
  if (!Solve(mWidth, mHeight, error)) {
    host::Log("layout \"%s\": %s", LongName.GetData().c_str(), error.c_str());
    return;
  }
  if (pFull) SolveInner(0);
}

void FBLayout::SolveInner(int pDepth) {
  // Deeper than any panel nests: a layout shown inside itself.
  constexpr int kMaxDepth = 32;
  if (pDepth >= kMaxDepth) {
    host::Log("layout \"%s\": layouts nested deeper than %d (one shows itself?)", LongName.GetData().c_str(),
              kMaxDepth);
    return;
  }
  for (int i = 0; i < GetRegionCount(); ++i) {
    FBVisualComponent* c = GetRegionControl(i);
    // The class test must come before the cast, as a region may show any kind of control.
    if (!c || !c->Is(FBLayout::TypeInfo)) continue;
    auto* inner = static_cast<FBLayout*>(c);
    FBRegionRect cr = GetContentRect(i);
    std::string error;
    // The inner layout gets the size of the content area and must be solved before its own inner
    // layouts, whose areas depend on it. If it fails, its branch is left alone and the other
    // regions go on.
    if (inner->Solve(cr.w, cr.h, error))
      inner->SolveInner(pDepth + 1);
    else
      host::Log("layout \"%s\", region \"%s\": %s", LongName.GetData().c_str(), mRegions[i].placement.name.c_str(),
                error.c_str());
  }
}

FBConstraintLayout::FBConstraintLayout(FBConstraint* pConstraint) : mConstraint(pConstraint) {}

FBConstraint* FBConstraintLayout::GetConstraint() const {
  // Looked up through the plug each time, so a deleted constraint gives null instead of a stale
  // pointer.
  return static_cast<FBConstraint*>(static_cast<FBComponent*>(mConstraint.GetPlug()));
}

}  // namespace ORSDK2015
