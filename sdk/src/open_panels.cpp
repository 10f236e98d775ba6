// Open panels, one per object, and the layout pass the host draws from.
#include <fbsdk/fbhost_panels.h>

#include "state.h"

#include <algorithm>
#include <set>

namespace ORSDK2015 {
namespace host {

namespace {

// raw is the search key and still compares after the object has died; object tells whether it is
// alive, which guards against a new object at the same address.
struct OpenPanelEntry {
  HdlFBPlug object;
  const FBComponent* raw;
  HdlFBPlug layout;
};

// Never destroyed, like the rest of the host's state: late destructors find it.
std::vector<OpenPanelEntry>& Panels() {
  static auto* panels = new std::vector<OpenPanelEntry>();
  return *panels;
}

// The layout may have been deleted already; the handle then gives null and only the clearing is
// left to do.
void DestroyLayout(HdlFBPlug& pLayout) {
  if (auto* l = static_cast<FBComponent*>(pLayout.GetPlug())) l->FBDelete();
  pLayout.Clear();
}

FBRegionRect Offset(FBRegionRect r, const FBRegionRect& by) {
  r.x += by.x;
  r.y += by.y;
  return r;
}

// Flattens a tree of layouts into a list of items in panel coordinates, parents before their
// contents. Layout and Inner call each other: Layout lists the regions, Inner goes down into a
// region's control. One Walker serves one pass, since a failure leaves mOnPath filled.
class Walker {
 public:
  Walker(std::vector<PanelItem>& pItems, std::string& pError) : mItems(pItems), mError(pError) {}

  bool Layout(FBLayout* pLayout, const FBRegionRect& pArea, const std::string& pPrefix, int pDepth) {
    // mOnPath holds the layouts between the root and this one. Meeting one of them again would
    // recurse without end, so it is an error.
    if (!mOnPath.insert(pLayout).second) {
      mError = (pPrefix.empty() ? std::string("the panel") : "\"" + pPrefix + "\"") + ": a layout shows itself";
      return false;
    }
    std::string why;
    if (!pLayout->Solve(pArea.w, pArea.h, why)) {
      // The prefix ends in a slash, which is cut for the message: "Main/" is shown as "Main".
      mError = pPrefix.empty() ? why : "in \"" + pPrefix.substr(0, pPrefix.size() - 1) + "\": " + why;
      return false;
    }
    for (int i = 0; i < pLayout->GetRegionCount(); ++i) {
      const FBLayout::Region& r = pLayout->GetRegion(i);
      PanelItem item;
      item.path = pPrefix + r.placement.name;
      item.title = r.title;
      // Solved rectangles are relative to their layout: a region at x 10 in an area at x 100 lands
      // at 110.
      item.rect = Offset(r.solved, pArea);
      item.content = Offset(pLayout->GetContentRect(i), pArea);
      item.border = r.border;
      item.depth = pDepth;
      FBVisualComponent* c = pLayout->GetRegionControl(i);
      // A hidden control leaves the item without one, but the region is still listed with its
      // title and border, and nothing inside it is visited.
      if (c && c->Visible) item.control = c;
      mItems.push_back(item);
      if (item.control && !Inner(item.control, item.content, item.path, pDepth)) return false;
    }
    // Taken off again, so the same layout may appear in two separate branches; only a cycle is
    // refused.
    mOnPath.erase(pLayout);
    return true;
  }

 private:
  // Controls other than layouts and arrow buttons have nothing inside to list and succeed at once.
  // A closed arrow, or one with no visible content, adds nothing either.
  bool Inner(FBVisualComponent* c, const FBRegionRect& pArea, const std::string& pPath, int pDepth) {
    if (c->Is(FBLayout::TypeInfo)) return Layout(static_cast<FBLayout*>(c), pArea, pPath + "/", pDepth + 1);
    if (!c->Is(FBArrowButton::TypeInfo)) return true;
    auto* arrow = static_cast<FBArrowButton*>(c);
    FBVisualComponent* content = arrow->GetContent();
    if (!arrow->IsOpen() || !content || !content->Visible) return true;
    PanelItem item;
    item.path = pPath + "/content";
    // Open content sits below the button's closed height and takes the size the arrow gives, not
    // the region's, so it may reach past the region.
    item.rect = {pArea.x, pArea.y + FBArrowButton::kClosedHeight, arrow->GetContentWidth(), arrow->GetContentHeight()};
    item.content = item.rect;
    item.control = content;
    item.depth = pDepth + 1;
    mItems.push_back(item);
    // The control's own position is relative to the arrow button, while the item's rectangle is in
    // panel coordinates.
    content->Left.SetPropertyValue(0);
    content->Top.SetPropertyValue(FBArrowButton::kClosedHeight);
    content->Width.SetPropertyValue(item.rect.w);
    content->Height.SetPropertyValue(item.rect.h);
    // The content may itself be a layout or another arrow button, so it is walked in the same way.
    return Inner(content, item.rect, item.path, pDepth + 1);
  }

  std::vector<PanelItem>& mItems;
  std::string& mError;
  std::set<const FBLayout*> mOnPath;
};

}  // namespace

// Null when the object has no panel, when it has died, or when the layout was deleted while its
// entry remained.
FBLayout* GetPanel(FBComponent* pObject) {
  for (OpenPanelEntry& e : Panels())
    if (e.raw == pObject && e.object.Ok()) return static_cast<FBLayout*>(static_cast<FBComponent*>(e.layout.GetPlug()));
  return nullptr;
}

// Gives the panel already open for the object, or makes one from the layout registered under the
// object's class name. The panel list holds only handles, so a layout deleted elsewhere is
// noticed.
FBLayout* OpenPanel(FBComponent* pObject, std::string& pError) {
  if (!pObject) {
    pError = "no object";
    return nullptr;
  }
  if (FBLayout* open = GetPanel(pObject)) return open;
  ClosePanel(pObject);  // a panel whose layout died
  std::string entry = pObject->ClassName();
  if (!FindClass(kLayoutGroup, entry)) {
    pError = "no layout is registered for the class \"" + entry + "\" (group \"" + kLayoutGroup + "\")";
    return nullptr;
  }
  std::string name = pObject->Name.GetData().str() + " Layout";
  FBComponent* made = CreateObject(kLayoutGroup, entry, name, pError, pObject->GetHIObject());
  if (!made) return nullptr;
  // A layout is made for its object, not with a name: it gets one to be found by.
  if (made->Name.GetData().IsEmpty()) made->Name = name.c_str();
  // Any class can be registered in the layout group, so the type is checked before the cast below;
  // a wrong object is deleted here, as nothing else will hold it.
  if (!made->Is(FBLayout::TypeInfo)) {
    pError = "the class registered for \"" + entry + "\" in \"" + kLayoutGroup + "\" made a " + made->ClassName() +
             ", not a layout";
    made->FBDelete();
    return nullptr;
  }
  Panels().push_back({HdlFBPlug(pObject), pObject, HdlFBPlug(made)});
  return static_cast<FBLayout*>(made);
}

// True only if a living layout was closed; a leftover entry whose layout is dead is removed but
// does not count.
bool ClosePanel(FBComponent* pObject) {
  auto& panels = Panels();
  bool closed = false;
  for (std::size_t i = 0; i < panels.size();) {
    if (panels[i].raw == pObject) {
      // The handle is copied and the entry erased before the layout is destroyed, because
      // destruction can come back into this list.
      HdlFBPlug layout = panels[i].layout;
      panels.erase(panels.begin() + static_cast<std::ptrdiff_t>(i));
      closed = closed || layout.Ok();
      DestroyLayout(layout);
      i = 0;  // destroying may have closed others
    } else {
      ++i;
    }
  }
  return closed;
}

void CloseAllPanels() {
  auto& panels = Panels();
  // The list is looked at afresh on each round, since destroying one layout may remove other
  // entries.
  while (!panels.empty()) {
    HdlFBPlug layout = panels.back().layout;
    panels.pop_back();
    DestroyLayout(layout);
  }
}

// Sizes the panel, then fills pItems with rectangles measured from its top left corner. Zero sizes
// are accepted. On failure pItems is empty, never half filled.
bool LayoutPanel(FBLayout* pPanel, int pWidth, int pHeight, std::vector<PanelItem>& pItems, std::string& pError) {
  pItems.clear();
  if (!pPanel) {
    pError = "no panel";
    return false;
  }
  if (pWidth < 0 || pHeight < 0) {
    pError = "a panel's size cannot be negative";
    return false;
  }
  pPanel->Left.SetPropertyValue(0);
  pPanel->Top.SetPropertyValue(0);
  pPanel->Width.SetPropertyValue(pWidth);
  pPanel->Height.SetPropertyValue(pHeight);
  bool ok = Walker(pItems, pError).Layout(pPanel, {0, 0, pWidth, pHeight}, "", 0);
  if (!ok) pItems.clear();
  return ok;
}

// A class without a short name here is reported by its own class name.
const char* ControlKind(FBVisualComponent* c) {
  if (!c) return "empty";
  if (c->Is(FBLayout::TypeInfo)) return "layout";
  if (c->Is(FBButton::TypeInfo)) return "button";
  if (c->Is(FBArrowButton::TypeInfo)) return "arrow";
  if (c->Is(FBLabel::TypeInfo)) return "label";
  if (c->Is(FBEditProperty::TypeInfo)) return "edit";
  if (c->Is(FBImageContainer::TypeInfo)) return "image";
  return c->ClassName();
}

// Controls that carry no caption, layouts and images among them, give empty text.
std::string ControlCaption(FBVisualComponent* c) {
  if (!c) return "";
  if (c->Is(FBButton::TypeInfo)) return static_cast<FBButton*>(c)->Caption.GetData().str();
  if (c->Is(FBArrowButton::TypeInfo)) return static_cast<FBArrowButton*>(c)->Caption.GetData().str();
  if (c->Is(FBLabel::TypeInfo)) return static_cast<FBLabel*>(c)->Caption.GetData().str();
  if (c->Is(FBEditProperty::TypeInfo)) return static_cast<FBEditProperty*>(c)->Caption.GetData().str();
  return "";
}

}  // namespace host

namespace detail {
void ClosePanelOf(FBComponent* pObject) {
  for (const auto& e : host::Panels())
    if (e.raw == pObject) {
      // ClosePanel removes all entries of this object and changes the list being looped over, so
      // the loop must end here.
      host::ClosePanel(pObject);
      return;
    }
}
}  // namespace detail

}  // namespace ORSDK2015
