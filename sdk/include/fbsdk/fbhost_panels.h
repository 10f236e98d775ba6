// The host side of panels: building the layout registered for an object's
// class, laying a panel out into placed items, and what the user does to
// its controls. Drawing reads the placed items and nothing else.
#pragma once

#include <fbsdk/fbhost.h>

#include <string>
#include <vector>

namespace ORSDK2015 {
namespace host {

// The group under which a layout class is registered for the class named by
// its entry.
constexpr const char* kLayoutGroup = "UI_Associated_ClassName";

// Builds (once) the panel of an object from the class registered under
// kLayoutGroup with the object's class name as entry, passing the object
// as the creation's parent. Null with pError when none is registered, the
// creation failed or it made something other than a layout.
FBSDK_DLL FBLayout* OpenPanel(FBComponent* pObject, std::string& pError);
// The open panel of an object, else null.
FBSDK_DLL FBLayout* GetPanel(FBComponent* pObject);
// Destroys an object's panel; false when none was open.
FBSDK_DLL bool ClosePanel(FBComponent* pObject);
FBSDK_DLL void CloseAllPanels();

// One region of a laid-out panel, in panel pixels.
struct PanelItem {
  std::string path;      // region names from the panel down, "/"-separated
  std::string title;     // the region's title
  FBRegionRect rect;     // the region
  FBRegionRect content;  // where its control sits (inside the border)
  FBRegionBorder border;
  FBVisualComponent* control = nullptr;  // null: an empty region
  int depth = 0;                         // 0 for the panel's own regions
};

// Solves a panel for a size, then every layout it shows (in regions and in
// open arrows), depth first, so each item comes before what it holds. An
// open arrow's content is one more item, "<arrow path>/content", placed
// below its title at the content's size. Invisible controls and what they
// hold are left out. False with pError naming the layout's path.
FBSDK_DLL bool LayoutPanel(FBLayout* pPanel, int pWidth, int pHeight, std::vector<PanelItem>& pItems,
                           std::string& pError);

// "layout", "button", "arrow", "label", "edit", "image", else the class name.
FBSDK_DLL const char* ControlKind(FBVisualComponent* pControl);
// A button's or label's caption, an arrow's title, an editor's caption.
FBSDK_DLL std::string ControlCaption(FBVisualComponent* pControl);

}  // namespace host
}  // namespace ORSDK2015
