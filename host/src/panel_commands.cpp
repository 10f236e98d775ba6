/*
 * Opens, prints, draws and operates the panels of scene objects for three script commands. A map
 * keyed by object keeps the size asked for, or the wish to be fitted, from one command to the
 * next. Click and edit need a panel that is already open: they lay it out afresh at that size,
 * search the resulting items for a control and act on it. The panel command writes the map entry
 * and removes it on close. The table at the end binds the functions to their command names.
 */
#include "panel_commands.h"

#include "script.h"

#include <fbsdk/fbhost_panels.h>

#include "panel_draw.h"
#include "panel_fit.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <ostream>

using namespace ORSDK2015;

namespace orhost {

namespace {

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 240;
constexpr int kMaxSide = 8192;
constexpr const char* kPanelUsage = "OBJECT [W H] [--png FILE] | OBJECT close";

struct PanelSize {
  int w = kDefaultWidth;
  int h = kDefaultHeight;
  // No size given: laid out each time at the size its layout then needs,
  // as a host docks a tool at its own size.
  bool fitted = true;
};

// The size to lay a panel out at now.
PanelSize SizeNow(FBLayout* pPanel, PanelSize pSize) {
  // The result can be ignored because a failed search leaves the floor, 800 x 240, in the outputs.
  // pSize is a copy, so the map entry keeps its fitted flag and the size is worked out again at
  // the next layout.
  if (pSize.fitted) panels::NeededPanelSize(pPanel, kDefaultWidth, kDefaultHeight, kMaxSide, pSize.w, pSize.h);
  return pSize;
}

// The size each panel was last shown at, by object.
std::map<const FBComponent*, PanelSize>& Sizes() {
  // The keys serve only as identities and are not dereferenced here. An entry stays until the
  // panel command closes that object's panel.
  static std::map<const FBComponent*, PanelSize> sizes;
  return sizes;
}

FBComponent* FindObject(const std::string& pName, std::string& pError) {
  FBComponent* c = FBScene::TheOne().FindComponent(pName.c_str());
  if (!c) pError = "no object named \"" + pName + "\"";
  return c;
}

bool ParseSide(const std::string& t, int& v) {
  char* end = nullptr;
  errno = 0;
  // The whole text must be consumed: "640" passes, "640px" stops at the p and fails. errno catches
  // values too large for long, and the range test runs before the narrowing to int.
  long n = std::strtol(t.c_str(), &end, 10);
  if (t.empty() || !end || *end != '\0' || errno != 0 || n < 1 || n > kMaxSide) return false;
  v = static_cast<int>(n);
  return true;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

void PrintItem(std::ostream& out, const host::PanelItem& it) {
  // Two blanks plus two for each level of nesting, so an item at depth 2 starts after 6 blanks.
  out << std::string(2 + 2 * it.depth, ' ') << it.path << "  " << it.rect.x << "," << it.rect.y << " " << it.rect.w
      << "x" << it.rect.h << "  " << host::ControlKind(it.control);
  if (it.border.showTitle && !it.title.empty()) out << "  title " << Quoted(it.title);
  FBVisualComponent* c = it.control;
  // A region without a control ends its line here; everything below dereferences c.
  if (!c) {
    out << "\n";
    return;
  }
  std::string caption = host::ControlCaption(c);
  if (!caption.empty()) out << "  " << Quoted(caption);
  if (c->Is(FBEditProperty::TypeInfo)) {
    auto* e = static_cast<FBEditProperty*>(c);
    // An editor may have no property bound to it, and its value text is asked for only when there
    // is a target.
    if (e->Property.GetTarget())
      out << "  -> " << e->Property.AsText() << " = " << e->GetValueText();
    else
      out << "  -> unbound";
  } else if (c->Is(FBArrowButton::TypeInfo)) {
    out << (static_cast<FBArrowButton*>(c)->IsOpen() ? "  open" : "  closed") << " height " << c->Height;
  } else if (c->Is(FBImageContainer::TypeInfo)) {
    out << "  file " << Quoted(static_cast<FBImageContainer*>(c)->Filename.GetData().str());
  } else if (c->Is(FBButton::TypeInfo)) {
    auto* b = static_cast<FBButton*>(c);
    // The state is printed only for styles other than the push button.
    FBButtonStyle style = b->Style;
    if (style != kFBPushButton) out << "  state " << b->State;
  }
  if (!c->Enabled) out << "  disabled";
  out << "\n";
}

// The open panel of OBJECT laid out at its size.
bool LaidOut(const std::string& pObject, FBComponent*& pOwner, std::vector<host::PanelItem>& pItems,
             std::string& pError) {
  pOwner = FindObject(pObject, pError);
  if (!pOwner) return false;
  FBLayout* panel = host::GetPanel(pOwner);
  if (!panel) {
    pError = "the panel of \"" + pObject + "\" is not open (use: panel " + pObject + ")";
    return false;
  }
  // Indexing creates a fitted default entry when the map has none for this object, so a panel that
  // is open without an entry is still laid out.
  PanelSize size = SizeNow(panel, Sizes()[pOwner]);
  if (!host::LayoutPanel(panel, size.w, size.h, pItems, pError)) {
    pError = "the panel of \"" + pObject + "\" cannot be laid out: " + pError;
    return false;
  }
  return true;
}

// A shown control of one kind by caption, else by region name or path.
FBVisualComponent* FindControl(const std::vector<host::PanelItem>& pItems, const std::string& pText,
                               bool (*pKind)(FBVisualComponent*), const host::PanelItem** pWhere) {
  // The first pass compares captions over all items, the second region names and paths. A control
  // captioned "Apply" therefore wins over an earlier one that merely sits in a region named
  // "Apply". Within a pass the first match in item order is taken.
  for (int pass = 0; pass < 2; ++pass)
    for (const host::PanelItem& it : pItems) {
      if (!it.control || !pKind(it.control)) continue;
      // The part after the last slash: "main/buttons/ok" gives "ok", and a path without a slash is
      // used whole.
      std::string name = it.path.substr(it.path.rfind('/') == std::string::npos ? 0 : it.path.rfind('/') + 1);
      bool match = pass == 0 ? host::ControlCaption(it.control) == pText : (name == pText || it.path == pText);
      if (match) {
        *pWhere = &it;
        // pWhere now points into pItems, so the caller must keep that vector alive and unchanged
        // while it uses the pointer.
        return it.control;
      }
    }
  return nullptr;
}

// An editor of an action property shows as a button too.
bool ActionEditor(FBVisualComponent* c) {
  if (!c->Is(FBEditProperty::TypeInfo)) return false;
  // An editor with no bound property has a null target and does not count as clickable.
  FBProperty* p = static_cast<FBEditProperty*>(c)->Property.GetTarget();
  return p && p->GetPropertyType() == kFBPT_Action;
}
bool Clickable(FBVisualComponent* c) {
  return c->Is(FBButton::TypeInfo) || c->Is(FBArrowButton::TypeInfo) || ActionEditor(c);
}
bool Editor(FBVisualComponent* c) { return c->Is(FBEditProperty::TypeInfo); }

bool Panel(const std::vector<std::string>& a, std::ostream& out, std::string& pError) {
  // a[0] is the command's own name, so n counts what follows it.
  std::size_t n = a.size() - 1;
  if (n < 1) {
    pError = std::string("usage: panel ") + kPanelUsage;
    return false;
  }
  FBComponent* owner = FindObject(a[1], pError);
  if (!owner) return false;
  if (n == 2 && a[2] == "close") {
    if (!host::ClosePanel(owner)) {
      pError = "the panel of \"" + a[1] + "\" is not open";
      return false;
    }
    Sizes().erase(owner);
    return true;
  }
  // A remembered size counts only while the panel is open. After "panel Tool 400 300", a plain
  // "panel Tool" shows 400 x 300 again, but once closed it starts fitted.
  PanelSize size = host::GetPanel(owner) ? Sizes()[owner] : PanelSize{};
  std::vector<std::string> rest(a.begin() + 2, a.end());
  std::string png;
  // The option is recognised only as the last two arguments. "panel Tool 640 480 --png a.png"
  // leaves four entries in rest, cut to the two sides; "panel Tool --png a.png" leaves none.
  if (rest.size() >= 2 && rest[rest.size() - 2] == "--png") {
    png = rest.back();
    rest.resize(rest.size() - 2);
    if (png.empty()) {
      pError = "--png needs a file name";
      return false;
    }
  }
  if (rest.size() == 2) {
    // size is a local copy, so a side that fails to parse leaves the remembered entry as it was.
    size.fitted = false;
    if (!ParseSide(rest[0], size.w) || !ParseSide(rest[1], size.h)) {
      pError = "a panel's width and height are whole numbers of pixels from 1 to " + std::to_string(kMaxSide);
      return false;
    }
  } else if (!rest.empty()) {
    pError = std::string("usage: panel ") + kPanelUsage;
    return false;
  }
  FBLayout* panel = host::OpenPanel(owner, pError);
  if (!panel) {
    pError = "cannot open the panel of \"" + a[1] + "\": " + pError;
    return false;
  }
  // Stored before SizeNow replaces the numbers, so the map holds the request and not a measured
  // size. It is stored even if the layout below fails, since the panel is open by then.
  Sizes()[owner] = size;
  size = SizeNow(panel, size);
  std::vector<host::PanelItem> items;
  if (!host::LayoutPanel(panel, size.w, size.h, items, pError)) {
    pError = "the panel of \"" + a[1] + "\" cannot be laid out: " + pError;
    return false;
  }
  if (!png.empty()) {
    panels::Image image;
    // The file is written only after drawing succeeded; either step leaves its own message in
    // pError.
    if (!panels::DrawPanel(items, size.w, size.h, image, pError) || !panels::WritePng(png, image, pError)) return false;
    out << "panel " << a[1] << " drawn to " << png << "\n";
    return true;
  }
  out << "panel " << a[1] << " " << panel->ClassName() << " " << size.w << "x" << size.h << "\n";
  for (const host::PanelItem& it : items) PrintItem(out, it);
  return true;
}

bool Click(const std::vector<std::string>& a, std::string& pError) {
  if (a.size() != 3) {
    pError = "usage: click OBJECT \"CAPTION\"";
    return false;
  }
  FBComponent* owner = nullptr;
  std::vector<host::PanelItem> items;
  if (!LaidOut(a[1], owner, items, pError)) return false;
  // Points into items once a control is found, which is why both live in this function until the
  // click is done.
  const host::PanelItem* where = nullptr;
  FBVisualComponent* c = FindControl(items, a[2], &Clickable, &where);
  if (!c) {
    pError = "no button or arrow " + Quoted(a[2]) + " shows in the panel of \"" + a[1] + "\"";
    return false;
  }
  // A disabled control is still found and then refused, which gives a clearer message than
  // reporting it as missing.
  if (!c->Enabled) {
    pError = Quoted(a[2]) + " is disabled";
    return false;
  }
  // An arrow needs a position: the middle of its width at half the closed height, a point that
  // stays within the closed height even when the arrow is open. What remains after buttons and
  // arrows is an action's editor, the third kind Clickable admits, and setting it to an empty text
  // presses it.
  if (c->Is(FBButton::TypeInfo))
    static_cast<FBButton*>(c)->Click();
  else if (c->Is(FBArrowButton::TypeInfo))
    static_cast<FBArrowButton*>(c)->Click(where->content.w / 2, FBArrowButton::kClosedHeight / 2);
  else
    return static_cast<FBEditProperty*>(c)->SetValueText("", pError);
  return true;
}

bool Edit(const std::vector<std::string>& a, std::string& pError) {
  if (a.size() < 4) {
    pError = "usage: edit OBJECT \"CAPTION\" VALUE...";
    return false;
  }
  FBComponent* owner = nullptr;
  std::vector<host::PanelItem> items;
  if (!LaidOut(a[1], owner, items, pError)) return false;
  const host::PanelItem* where = nullptr;
  // The Editor filter lets through only FBEditProperty controls, which makes the downcast valid,
  // and a null result stays null.
  auto* e = static_cast<FBEditProperty*>(FindControl(items, a[2], &Editor, &where));
  if (!e) {
    pError = "no property editor " + Quoted(a[2]) + " shows in the panel of \"" + a[1] + "\"";
    return false;
  }
  std::string value = a[3];
  // Words are joined by single blanks, so the values 1 2 3 arrive as "1 2 3". Text with several
  // blanks in a row must be quoted to keep them.
  for (std::size_t i = 4; i < a.size(); ++i) value += " " + a[i];
  return e->SetValueText(value.c_str(), pError);
}

}  // namespace

const std::vector<Command>& PanelCommands() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The lambdas pass on just the parts of the call each function takes.
  static const std::vector<Command> commands = {
      {"panel", kPanelUsage,
       "open an object's panel (W x H pixels; without them at the size its layout needs, at least 800 x 240) "
       "and print its regions, or draw it into a PNG; close it",
       [](const CommandCall& c) { return Panel(c.args, c.out, c.error); }},
      {"click", "OBJECT \"CAPTION\"",
       "press a button (or an action's editor) or open/close an arrow of the panel, by caption or region",
       [](const CommandCall& c) { return Click(c.args, c.error); }},
      {"edit", "OBJECT \"CAPTION\" VALUE...", "set the property of a panel's editor as the user would",
       [](const CommandCall& c) { return Edit(c.args, c.error); }},
  };
  return commands;
}

}  // namespace orhost
