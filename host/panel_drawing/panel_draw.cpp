/*
 * Paints laid-out panel items onto a Canvas and hands the result back as an Image or writes it as
 * a PNG. WritePanelPng has the host lay the panel out, then DrawPanel makes the canvas and gives
 * each item in turn to a Painter, which draws the border and then the control by its type. Items
 * are painted in list order, so later ones cover earlier ones. The painter's helpers rely on the
 * clip that Item sets, and one that changes it must put it back before drawing on.
 */
#include "panel_draw.h"

#include "font.h"

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <cmath>
#include <cstdio>
#include <fstream>

using namespace ORSDK2015;

namespace orhost {
namespace panels {

namespace {

bool Exists(const std::string& pPath) { return !pPath.empty() && static_cast<bool>(std::ifstream(pPath)); }

// A check box and its offset: what a boolean editor keeps for its value.
constexpr int kCheckRoom = 15;

// A number as the host's editors show it: at most three decimals, no trailing
// zeros. The property keeps its full value; only the field is short.
std::string ShortNumber(double pValue) {
  if (!std::isfinite(pValue)) return std::to_string(pValue);
  char text[64];
  // Three decimals would show such a value as 0, so it gets three significant digits instead:
  // 0.00001234 becomes 1.23e-05.
  if (pValue != 0.0 && std::fabs(pValue) < 0.001) {
    std::snprintf(text, sizeof text, "%.3g", pValue);
    return text;
  }
  std::snprintf(text, sizeof text, "%.3f", pValue);
  std::string s = text;
  // The decimal point stops the trimming, so 100.000 keeps its zeros: it becomes "100." and then
  // "100", while 12.500 becomes "12.5". Negative zero ends up as "-0", which the last line turns
  // into "0".
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

class Painter {
 public:
  Painter(Canvas& pCanvas, const Font& pFont) : mCanvas(pCanvas), mFont(pFont) {}

  // The border may use the item's whole rectangle, while the control is cut off at the content
  // rectangle. An item without a control is a bare region and gets only its border.
  void Item(const host::PanelItem& it) {
    mCanvas.ResetClip();
    mCanvas.SetClip(it.rect);
    Border(it);
    if (!it.control) return;
    mCanvas.SetClip(it.content);
    Control(it.control, it.content);
  }

 private:
  // Text centred vertically in pRect; pJustify places it across.
  void Text(const FBRegionRect& pRect, const std::string& pText, Rgba pColour, FBTextJustify pJustify, int pPad = 4) {
    int w = mFont.Measure(pText);
    // Text too wide for its rectangle is not shortened here. Centred text then starts left of the
    // rectangle and loses both ends to the clip.
    int x = pRect.x + pPad;
    if (pJustify == kFBTextJustifyCenter) x = pRect.x + (pRect.w - w) / 2;
    if (pJustify == kFBTextJustifyRight) x = pRect.Right() - pPad - w;
    mFont.Draw(mCanvas, x, pRect.y + (pRect.h - mFont.LineHeight()) / 2, pText, pColour);
  }

  // pText whole when it fits in pWidth pixels, else its start and "..." on
  // whole characters.
  std::string Fitted(const std::string& pText, int pWidth) const {
    if (mFont.Measure(pText) <= pWidth) return pText;
    // Drops one more byte on each turn, measuring with the dots included. The last try, at n = 0,
    // is the dots alone; if even they are too wide the result is empty.
    for (std::size_t n = pText.size(); n-- > 0;) {
      std::string shorter = pText.substr(0, n) + "...";
      if (mFont.Measure(shorter) <= pWidth) return shorter;
    }
    return "";
  }

  void Border(const host::PanelItem& it) {
    const FBRegionBorder& b = it.border;
    bool titled = b.showTitle && !it.title.empty();
    FBRegionRect frame = it.rect;
    // The frame starts half a title height lower, so its top edge runs behind the middle of the
    // title. The height shrinks by the same amount to keep the bottom edge in place.
    if (titled) {
      frame.y += FBLayout::kTitleHeight / 2;
      frame.h -= FBLayout::kTitleHeight / 2;
    }
    int width = std::max(1, b.width);
    float round = b.cornerRadius;
    switch (b.style) {
      case kFBNoBorder: break;
      case kFBEmbossBorder:
      case kFBEmbossSmoothBorder:
      case kFBEmbossEdgeBorder:
      case kFBEmbossSmoothEdgeBorder: mCanvas.Frame(frame, width, colours::kLight, colours::kDark, round); break;
      // The same two colours as the emboss styles above, but swapped: dark on the top and left
      // makes the region look sunk instead of raised.
      case kFBStandardEmbossBorder: mCanvas.Frame(frame, width, colours::kDark, colours::kLight, round); break;
      case kFBHighlightBorder: mCanvas.Frame(frame, width, colours::kHighlight, colours::kHighlight, round); break;
      default: mCanvas.Frame(frame, width, colours::kDark, colours::kDark, round); break;
    }
    if (titled) {
      int w = mFont.Measure(it.title);
      // Must come after the frame: the strip paints over the frame's top line, leaving a gap for
      // the title with 4 pixels free on each side of it.
      FBRegionRect strip{it.rect.x + 8, it.rect.y, w + 8, FBLayout::kTitleHeight};
      mCanvas.Fill(strip, colours::kBackground);
      Text(strip, it.title, colours::kLabel, kFBTextJustifyCenter, 0);
    }
  }

  void Control(FBVisualComponent* c, const FBRegionRect& r) {
    if (c->Is(FBLayout::TypeInfo)) return;  // its regions are items of their own
    if (c->Is(FBButton::TypeInfo)) return Button(static_cast<FBButton*>(c), r);
    if (c->Is(FBArrowButton::TypeInfo)) return Arrow(static_cast<FBArrowButton*>(c), r);
    if (c->Is(FBLabel::TypeInfo)) {
      auto* l = static_cast<FBLabel*>(c);
      return Text(r, l->Caption.GetData().str(), c->Enabled ? colours::kLabel : colours::kDisabled, l->Justify, 2);
    }
    if (c->Is(FBEditProperty::TypeInfo)) return Editor(static_cast<FBEditProperty*>(c), r);
    if (c->Is(FBImageContainer::TypeInfo)) return Picture(static_cast<FBImageContainer*>(c), r);
    // A control of a type not handled above still shows its place and its class name.
    mCanvas.Frame(r, 1, colours::kDark, colours::kDark);
    Text(r, c->ClassName(), colours::kDisabled, kFBTextJustifyCenter);
  }

  void Raised(const FBRegionRect& r, bool pPressed) {
    mCanvas.Fill(r, pPressed ? colours::kButtonPressed : colours::kButtonFace);
    // Swapping the light and dark edges is what makes a pressed button look pushed in.
    mCanvas.Frame(r, 1, pPressed ? colours::kDark : colours::kLight, pPressed ? colours::kLight : colours::kDark);
  }

  void Field(const FBRegionRect& r) {
    mCanvas.Fill(r, colours::kField);
    mCanvas.Frame(r, 1, colours::kDark, colours::kLight);
  }

  // A check box of 13 pixels at the left of r, vertically centred.
  void CheckBox(const FBRegionRect& r, bool pOn) {
    // In a row 20 pixels high the box starts (20 - 13) / 2 = 3 pixels down.
    FBRegionRect box{r.x + 2, r.y + (r.h - 13) / 2, 13, 13};
    Field(box);
    if (!pOn) return;
    // The tick is drawn twice, the second time one pixel lower, because a line is only one pixel
    // wide.
    for (int t = 0; t < 2; ++t) {
      mCanvas.Line(box.x + 3, box.y + 6 + t, box.x + 5, box.y + 8 + t, colours::kCaption);
      mCanvas.Line(box.x + 5, box.y + 8 + t, box.x + 9, box.y + 3 + t, colours::kCaption);
    }
  }

  void Button(FBButton* b, const FBRegionRect& r) {
    Rgba text = b->Enabled ? colours::kCaption : colours::kDisabled;
    FBButtonStyle style = b->Style;
    std::string caption = b->Caption.GetData().str();
    if (style == kFBCheckbox || style == kFBRadioButton) {
      CheckBox(r, b->State != 0);
      // The text area starts at 17: 2 pixels before the box, 13 for the box and 2 after it.
      return Text({r.x + 17, r.y, r.w - 17, r.h}, caption, text, kFBTextJustifyLeft, 2);
    }
    // Only the two-state style shows its state; other plain buttons are drawn raised whatever
    // State holds.
    Raised(r, style == kFB2States && b->State != 0);
    Text(r, caption, text, b->Justify);
  }

  void Arrow(FBArrowButton* a, const FBRegionRect& r) {
    // The header keeps its closed height when the rectangle is taller, and leaves the rest of the
    // rectangle unpainted.
    FBRegionRect head{r.x, r.y, r.w, std::min(r.h, FBArrowButton::kClosedHeight)};
    mCanvas.Fill(head, colours::kArrowHeader);
    float cy = head.y + head.h / 2.0f;
    float x = static_cast<float>(head.x);
    // Open points down and closed points right, both around x + 10 and the header's middle line.
    if (a->IsOpen())
      mCanvas.Triangle(x + 5, cy - 3, x + 15, cy - 3, x + 10, cy + 3, colours::kArrow);
    else
      mCanvas.Triangle(x + 7, cy - 5, x + 7, cy + 5, x + 13, cy, colours::kArrow);
    Text({head.x + 18, head.y, head.w - 18, head.h}, a->Caption.GetData().str(),
         a->Enabled ? colours::kArrow : colours::kDisabled, kFBTextJustifyLeft, 2);
  }

  void Editor(FBEditProperty* e, const FBRegionRect& r) {
    std::string caption = e->Caption.GetData().str();
    // A caption size set on the control wins over the measured text. Otherwise the text's width
    // plus 6 pixels is taken, or nothing for an empty caption.
    int cw = e->CaptionSize > 0 ? static_cast<int>(e->CaptionSize) : (caption.empty() ? 0 : mFont.Measure(caption) + 6);
    FBProperty* p = e->Property.GetTarget();
    // A caption as wide as its text would leave a switch no room: the box
    // keeps its room, the caption is shortened to what is left.
    if (p && p->GetPropertyType() == kFBPT_bool && e->CaptionSize <= 0) cw = std::min(cw, r.w - kCheckRoom);
    // Holds the width within 0..r.w. A switch only 10 pixels wide has 10 - 15 = -5 left for its
    // caption, which becomes 0, so no caption is drawn.
    cw = std::max(0, std::min(cw, r.w));
    Rgba text = e->Enabled ? colours::kLabel : colours::kDisabled;
    if (cw > 0) {
      FBRegionRect cap{r.x, r.y, cw, r.h};
      mCanvas.SetClip(cap);
      Text(cap, Fitted(caption, cw - 1), text, kFBTextJustifyLeft, 1);
      // Back to the clip that Item set for the content, or the value to the right of the caption
      // would be cut away.
      mCanvas.SetClip(r);
    }
    // The value gets what the caption left over, 2 pixels in from the top and bottom; a row lower
    // than 4 pixels gives a height of 0 and not a negative one.
    FBRegionRect v{r.x + cw, r.y + 2, r.w - cw, std::max(0, r.h - 4)};
    Rgba value = e->Enabled ? colours::kCaption : colours::kDisabled;
    if (!p) {
      Field(v);
      return Text(v, "unbound", colours::kDisabled, kFBTextJustifyLeft);
    }
    switch (p->GetPropertyType()) {
      case kFBPT_bool: return CheckBox(v, p->AsInt() != 0);
      case kFBPT_Action: Raised(v, false); return Text(v, p->GetName(), value, kFBTextJustifyCenter);
      case kFBPT_enum: {
        Field(v);
        // The last 14 pixels stay out of the text's rectangle for the arrow, though only the clip
        // would stop a longer text from running under it.
        Text({v.x, v.y, v.w - 14, v.h}, e->GetValueText(), value, kFBTextJustifyLeft);
        float cx = v.Right() - 9.0f, cy = v.y + v.h / 2.0f;
        mCanvas.Triangle(cx - 4, cy - 2, cx + 4, cy - 2, cx, cy + 3, colours::kArrow);
        return;
      }
      case kFBPT_double: {
        double d = 0.0;
        Field(v);
        // The number is shortened only when the property hands over its value as a double;
        // otherwise the editor's own text is shown.
        return Text(v, p->GetDoubles(&d, 1) ? ShortNumber(d) : e->GetValueText(), value, kFBTextJustifyLeft);
      }
      default: Field(v); return Text(v, e->GetValueText(), value, kFBTextJustifyLeft);
    }
  }

  void Picture(FBImageContainer* c, const FBRegionRect& r) {
    std::string name = c->Filename.GetData().str();
    std::string path = ResolveImagePath(name);
    Image image;
    std::string why;
    // The file is decoded on every draw, so a changed picture shows the next time the panel is
    // drawn.
    if (!path.empty() && ReadImage(path, image, why)) {
      mCanvas.Picture(r, image.rgba.data(), image.width, image.height);
      return;
    }
    // A crossed box that names what is missing.
    mCanvas.Fill(r, colours::kField);
    mCanvas.Frame(r, 1, colours::kMissing, colours::kMissing);
    // Right() and Bottom() lie one past the last pixel, while Line draws its end point too, hence
    // the - 1.
    mCanvas.Line(r.x, r.y, r.Right() - 1, r.Bottom() - 1, colours::kMissing);
    mCanvas.Line(r.x, r.Bottom() - 1, r.Right() - 1, r.y, colours::kMissing);
    // An empty path means that the name led to no file; with a path, the file was there but could
    // not be decoded. The decoder's own reason is not shown.
    std::string text = name.empty() ? "no picture" : (path.empty() ? "missing: " : "unreadable: ") + name;
    int w = mFont.Measure(text) + 8;
    FBRegionRect plate{r.x + (r.w - w) / 2, r.y + (r.h - mFont.LineHeight() - 4) / 2, w, mFont.LineHeight() + 4};
    // Covers the cross behind the text so that the name stays readable.
    mCanvas.Fill(plate, colours::kField);
    Text(plate, text, colours::kLabel, kFBTextJustifyCenter, 0);
  }

  Canvas& mCanvas;
  const Font& mFont;
};

}  // namespace

std::string ResolveImagePath(const std::string& pName) {
  if (pName.empty()) return "";
  // An absolute path that does not exist ends the search here; only relative names go on to the
  // folders.
  if (host::IsAbsolutePath(pName) || Exists(pName)) return Exists(pName) ? pName : "";
  std::vector<std::string> folders;
  FBSystem system;
  const FBStringList& plugins = system.GetPluginPath();
  for (int i = 0; i < plugins.GetCount(); ++i) folders.emplace_back(plugins[i]);
  folders.emplace_back(system.ApplicationPath.GetData().str());
  for (const std::string& f : folders) {
    if (f.empty()) continue;
    // Each folder is tried before its "images", and both before the next folder, so the first
    // plug-in folder that has the name wins.
    for (const char* sub : {"/", "/images/"})
      if (Exists(f + sub + pName)) return f + sub + pName;
  }
  return "";
}

bool DrawPanel(const std::vector<host::PanelItem>& pItems, int pWidth, int pHeight, Image& pOut, std::string& pError) {
  // One face serves all calls. Once loaded it stays, so a later change of ORHOST_FONT has no
  // effect, while a failed load is tried again on the next call.
  static Font font;
  if (!font.IsLoaded()) {
    std::string path = FindPanelFont(pError);
    if (path.empty() || !font.Load(path, kFontPixels, pError)) return false;
  }
  Canvas canvas(pWidth, pHeight, colours::kBackground);
  Painter painter(canvas, font);
  for (const host::PanelItem& it : pItems) painter.Item(it);
  // The picture is filled in only here, after the font has loaded, so a failed call leaves pOut as
  // it was.
  pOut.width = canvas.Width();
  pOut.height = canvas.Height();
  pOut.rgba = canvas.Pixels();
  return true;
}

bool WritePanelPng(FBLayout* pPanel, int pWidth, int pHeight, const std::string& pPath, std::string& pError) {
  std::vector<host::PanelItem> items;
  if (!host::LayoutPanel(pPanel, pWidth, pHeight, items, pError)) return false;
  Image image;
  return DrawPanel(items, pWidth, pHeight, image, pError) && WritePng(pPath, image, pError);
}

}  // namespace panels
}  // namespace orhost
