/*
 * Turns clicks and typed text into property changes on the panel controls. The constructors create
 * the controls' properties by name and set the defaults that differ. A button updates its State
 * and then fires OnClick, an arrow button recomputes its Height from its open flag and its
 * content, and an editor keeps no value of its own but reads and writes through the property it is
 * bound to. Bound properties and arrow content are held through plugs and looked up again on each
 * use.
 */
#include <fbsdk/fbhost.h>
#include <fbsdk/fbui.h>

namespace ORSDK2015 {

// Defined here too, so that the library exports it to callers that take its address.
constexpr int FBArrowButton::kClosedHeight;

FBSDK_IMPLEMENT_CLASS(FBButton)
FBSDK_IMPLEMENT_CLASS(FBArrowButton)
FBSDK_IMPLEMENT_CLASS(FBLabel)
FBSDK_IMPLEMENT_CLASS(FBEditProperty)
FBSDK_IMPLEMENT_CLASS(FBImageContainer)

template <>
const char* FBPropertyBaseEnum<FBTextJustify>::DefaultItems[] = {"Left", "Right", "Center", nullptr};
template <>
const char* FBPropertyBaseEnum<FBButtonStyle>::DefaultItems[] = {"Push Button", "Bitmap Button", "Radio Button",
                                                                 "Check Box",   "2 States",      nullptr};

FBButton::FBButton() {
  PropertyAdd(Caption.CreateInternal(this, "Caption"));
  PropertyAdd(Style.CreateInternal(this, "Style"));
  PropertyAdd(State.CreateInternal(this, "State"));
  PropertyAdd(Justify.CreateInternal(this, "Justify"));
  State.SetMinMax(0, 1, true, true);
  Justify.SetPropertyValue(kFBTextJustifyCenter);
}

void FBButton::Click() {
  if (!Enabled) return;
  FBButtonStyle style = Style;
  // State changes before OnClick fires, so a handler already reads the new value: a check box at 0
  // shows 1 to its handlers. A radio button only goes to 1 here; clicking it again does not clear
  // it.
  if (style == kFBCheckbox || style == kFB2States) State = State == 0 ? 1 : 0;
  if (style == kFBRadioButton) State = 1;
  OnClick.Fire(this);
}

FBArrowButton::FBArrowButton() {
  PropertyAdd(Caption.CreateInternal(this, "Caption"));
  Height.SetPropertyValue(kClosedHeight);
}

void FBArrowButton::SetContent(const char* pTitle, FBVisualComponent* pContent, int pWidth, int pHeight) {
  Caption = pTitle ? pTitle : "";
  mContent = pContent;
  mContentWidth = std::max(0, pWidth);
  mContentHeight = std::max(0, pHeight);
  // Reapplies the current open state, because the Height of an open arrow depends on the content
  // height just stored.
  SetOpen(mOpen);
}

FBVisualComponent* FBArrowButton::GetContent() const {
  return static_cast<FBVisualComponent*>(static_cast<FBComponent*>(mContent.GetPlug()));
}

void FBArrowButton::SetOpen(bool pOpen) {
  mOpen = pOpen;
  // Content height counts only when the arrow is open and its content still exists: content of 120
  // gives kClosedHeight + 120 when open, and kClosedHeight when closed or without content.
  Height.SetPropertyValue(kClosedHeight + (mOpen && GetContent() ? mContentHeight : 0));
}

bool FBArrowButton::ViewInput(int, int, FBInputType, int, int) { return false; }

void FBArrowButton::Click(int pMouseX, int pMouseY) {
  if (!Enabled) return;
  // ViewInput can be overridden and may delete this button, so the handle is tested after each
  // call before any member is touched.
  HdlFBPlug self(this);
  ViewInput(pMouseX, pMouseY, kFBButtonPress, 1, 0);
  if (!self.Ok()) return;
  ViewInput(pMouseX, pMouseY, kFBButtonRelease, 1, 0);
  if (!self.Ok()) return;
  SetOpen(!mOpen);
  Refresh(true);
}

FBLabel::FBLabel() {
  PropertyAdd(Caption.CreateInternal(this, "Caption"));
  PropertyAdd(Justify.CreateInternal(this, "Justify"));
}

FBProperty* FBPropertyProperty::GetTarget() const { return static_cast<FBProperty*>(mTarget.GetPlug()); }

std::string FBPropertyProperty::AsText() const {
  FBProperty* p = GetTarget();
  if (!p) return "";
  std::string owner = p->GetOwner() ? p->GetOwner()->LongName.GetData().str() : std::string("?");
  return owner + " \"" + p->GetName() + "\"";
}

bool FBPropertyProperty::SetText(const char*, std::string& pError) {
  pError = "an editor is bound to a property by the plug-in";
  return false;
}

FBEditProperty::FBEditProperty() {
  PropertyAdd(Caption.CreateInternal(this, "Caption"));
  PropertyAdd(CaptionSize.CreateInternal(this, "CaptionSize"));
  PropertyAdd(Property.CreateInternal(this, "Property"));
}

std::string FBEditProperty::GetValueText() const {
  FBProperty* p = Property.GetTarget();
  return p ? p->AsText() : std::string();
}

bool FBEditProperty::SetValueText(const char* pText, std::string& pError) {
  FBProperty* p = Property.GetTarget();
  if (!p) {
    pError = "the editor is not bound to a property";
    return false;
  }
  if (!Enabled) {
    pError = "the editor is disabled";
    return false;
  }
  // The flags are read at each attempt, since a property can become locked after it was bound.
  if (p->GetPropertyFlag(kFBPropertyFlagReadOnly) || p->GetPropertyFlag(kFBPropertyFlagLocked)) {
    pError = std::string("\"") + p->GetName() + "\" cannot be changed now";
    return false;
  }
  // The property's own parser judges the text; its reason is passed on behind the property name.
  std::string why;
  if (!p->SetText(pText ? pText : "", why)) {
    pError = std::string("bad value for \"") + p->GetName() + "\": " + why;
    return false;
  }
  return true;
}

FBImageContainer::FBImageContainer() { PropertyAdd(Filename.CreateInternal(this, "Filename")); }

}  // namespace ORSDK2015
