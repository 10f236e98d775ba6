// Panels: layouts of named regions placed by attachments (fbsdk/fbregions.h),
// each region holding at most one control, and the controls themselves.
//
// A layout keeps its regions' solved rectangles until it is solved again:
// region moves and resizes show after Restructure or the host's next layout
// pass. Controls are not owned by the layout that shows them; a control that
// dies leaves its region empty. Errors (an unknown region, a cycle of
// references) are reported by results and on the host trace.
#pragma once

#include <fbsdk/fbconstraint.h>
#include <fbsdk/fbmanipulator.h>
#include <fbsdk/fbregions.h>

#include <string>
#include <vector>

namespace ORSDK2015 {

// Frames around regions; the numbers are part of the interface.
enum FBBorderStyle {
  kFBNoBorder = 0,
  kFBStandardBorder = 1,
  kFBEmbossBorder = 2,
  kFBEmbossSmoothBorder = 3,
  kFBEmbossEdgeBorder = 4,
  kFBEmbossSmoothEdgeBorder = 5,
  kFBStandardSmoothBorder = 6,
  kFBStandardEdgeBorder = 7,
  kFBStandardSmoothEdgeBorder = 8,
  kFBStandardEmbossBorder = 9,  // a sunken frame with room for the title
  kFBHighlightBorder = 10,
};

// A region's frame. Its control sits inside the frame's width, the margin
// and, with spacing, kSpacing more pixels; below the title when it shows.
struct FBRegionBorder {
  FBBorderStyle style = kFBNoBorder;
  bool showTitle = false;
  bool spacing = false;
  int width = 0;
  int margin = 0;
  float cornerRadius = 0.0f;  // pixels; 0: square corners
};

// Handlers of a control's event: (object, member) pairs run in the order
// they were added; pairs of dead objects are dropped.
class FBSDK_DLL FBControlEvent {
 public:
  void Add(FBComponent* pObject, FBCallback pCallback);
  void Remove(FBComponent* pObject, FBCallback pCallback);
  int GetCount() const;
  // Host side: runs every handler with the control as sender. A handler may
  // add or remove handlers or destroy the control.
  void Fire(FBComponent* pSender);

 private:
  struct Handler {
    HdlFBPlug object;
    FBComponent* raw;
    FBCallback callback;
  };
  std::vector<Handler> mHandlers;
};

class FBSDK_DLL FBLayout : public FBVisualComponent {
  FBSDK_DECLARE_CLASS(FBLayout, FBVisualComponent)
 public:
  explicit FBLayout(const char* pName = nullptr);
  ~FBLayout() override;

  // A region with its four attachments (see fbsdk/fbregions.h). A null or
  // empty reference means the parent. False for an empty or taken name;
  // references are checked when the layout is solved, so a region may
  // refer to one added later.
  bool AddRegion(const char* pName, const char* pTitle, int pX, FBAttachType pXType, const char* pXRelative,
                 float pMultX, int pY, FBAttachType pYType, const char* pYRelative, float pMultY, int pW,
                 FBAttachType pWType, const char* pWRelative, float pMultW, int pH, FBAttachType pHType,
                 const char* pHRelative, float pMultH);
  bool RemoveRegion(const char* pName);
  // New values for X and Y (or width and height); the attachments stay.
  bool MoveRegion(const char* pName, int pX, int pY);
  bool SizeRegion(const char* pName, int pW, int pH);
  bool SetRegionTitle(const char* pName, const char* pTitle);
  // Shows a control in a region, replacing what it showed.
  bool SetControl(const char* pName, FBVisualComponent* pComponent);
  // Empties a region.
  bool ClearControl(const char* pName);
  FBVisualComponent* GetControl(const char* pName) const;
  bool SetBorder(const char* pName, FBBorderStyle pStyle, bool pShowTitle, bool pSpacing, int pWidth, int pMargin,
                 float pCornerRadius);
  // pComputed: the solved rectangle, else the values as given. Null outputs are skipped.
  bool GetRegionPositions(const char* pName, bool pComputed, int* pX, int* pY, int* pW, int* pH) const;

  // Solves the regions again for the layout's current size; pFull also
  // re-solves the layouts shown in its regions, and theirs, all the way down.
  virtual void Restructure(bool pFull);
  int GetRestructureCount() const { return mRestructures; }

  // --- Host side -------------------------------------------------------------
  struct Region {
    FBRegionPlacement placement;
    std::string title;
    FBRegionBorder border;
    HdlFBPlug control;
    FBRegionRect solved;
  };
  int GetRegionCount() const { return static_cast<int>(mRegions.size()); }
  const Region& GetRegion(int pIndex) const { return mRegions[pIndex]; }
  int FindRegion(const char* pName) const;
  FBVisualComponent* GetRegionControl(int pIndex) const;
  // Solves for a size and places the controls; false with pError (the
  // solved rectangles are then left as they were).
  bool Solve(int pWidth, int pHeight, std::string& pError);
  // A solved region less its border (and its title when shown).
  FBRegionRect GetContentRect(int pIndex) const;
  int GetLayoutWidth() const { return mWidth; }
  int GetLayoutHeight() const { return mHeight; }
  // Height of a region's title strip.
  static constexpr int kTitleHeight = 16;
  // What a border's spacing adds around its control.
  static constexpr int kSpacing = 2;

 private:
  Region* Find(const char* pName);
  void PlaceControl(int pIndex);
  void SolveInner(int pDepth);
  std::vector<Region> mRegions;
  int mWidth = 0;
  int mHeight = 0;
  int mRestructures = 0;
};

// The panel of a constraint (a device): the host builds it for the
// constraint it shows.
class FBSDK_DLL FBConstraintLayout : public FBLayout {
  FBSDK_DECLARE_CLASS(FBConstraintLayout, FBLayout)
 public:
  explicit FBConstraintLayout(FBConstraint* pConstraint);
  // Null once the constraint is gone.
  FBConstraint* GetConstraint() const;

 private:
  HdlFBPlug mConstraint;
};

enum FBTextJustify {
  kFBTextJustifyLeft = 0,
  kFBTextJustifyRight = 1,
  kFBTextJustifyCenter = 2,
};

enum FBButtonStyle {
  kFBPushButton = 0,
  kFBBitmapButton = 1,
  kFBRadioButton = 2,
  kFBCheckbox = 3,
  kFB2States = 4,
};

template <>
FBSDK_DLL const char* FBPropertyBaseEnum<FBTextJustify>::DefaultItems[];
template <>
FBSDK_DLL const char* FBPropertyBaseEnum<FBButtonStyle>::DefaultItems[];

class FBSDK_DLL FBButton : public FBVisualComponent {
  FBSDK_DECLARE_CLASS(FBButton, FBVisualComponent)
 public:
  FBButton();

  FBPropertyString Caption;
  FBPropertyBaseEnum<FBButtonStyle> Style;
  FBPropertyInt State;  // 0 or 1 for the two-state styles
  FBPropertyBaseEnum<FBTextJustify> Justify;
  FBControlEvent OnClick;

  // The user's click: the two-state styles (check box, radio, two states)
  // change State, then the handlers run. Nothing for a disabled button.
  void Click();
};

// A title with a triangle; opening it shows its content below the title
// and its Height grows by the content's height.
class FBSDK_DLL FBArrowButton : public FBVisualComponent {
  FBSDK_DECLARE_CLASS(FBArrowButton, FBVisualComponent)
 public:
  FBArrowButton();

  FBPropertyString Caption;  // the title

  void SetContent(const char* pTitle, FBVisualComponent* pContent, int pWidth, int pHeight);
  FBVisualComponent* GetContent() const;
  int GetContentWidth() const { return mContentWidth; }
  int GetContentHeight() const { return mContentHeight; }
  bool IsOpen() const { return mOpen; }
  void SetOpen(bool pOpen);

  // Pointer events over the arrow, in its own coordinates.
  virtual bool ViewInput(int pMouseX, int pMouseY, FBInputType pAction, int pButtonKey, int pModifier);

  // Host side, the user's click at a point of the title: the press and the
  // release reach ViewInput, the arrow opens or closes, then Refresh runs.
  void Click(int pMouseX, int pMouseY);

  // Height of the title strip, the closed arrow's Height.
  static constexpr int kClosedHeight = 25;

 private:
  HdlFBPlug mContent;
  int mContentWidth = 0;
  int mContentHeight = 0;
  bool mOpen = false;
};

class FBSDK_DLL FBLabel : public FBVisualComponent {
  FBSDK_DECLARE_CLASS(FBLabel, FBVisualComponent)
 public:
  FBLabel();
  FBPropertyString Caption;
  FBPropertyBaseEnum<FBTextJustify> Justify;
};

// Which property an editor shows; it forgets a property whose owner is gone.
class FBSDK_DLL FBPropertyProperty : public FBProperty {
 public:
  FBPropertyProperty() { mDataTypeName = "Property"; }
  FBProperty* CreateInternal(FBComponent* pOwner, const char* pName) {
    InitInternal(pOwner, pName);
    return this;
  }
  void operator=(FBProperty* pProperty) { mTarget = pProperty; }
  operator FBProperty*() const { return GetTarget(); }  // NOLINT
  FBProperty* GetTarget() const;
  FBPropertyType GetPropertyType() const override { return kFBPT_object; }
  // "Owner \"Property\"", or empty.
  std::string AsText() const override;
  bool SetText(const char* pText, std::string& pError) override;

 private:
  HdlFBPlug mTarget;
};

// An editor of one property: a caption and the property's value, edited as
// its kind suggests (a check box, a list, a number or text field).
class FBSDK_DLL FBEditProperty : public FBVisualComponent {
  FBSDK_DECLARE_CLASS(FBEditProperty, FBVisualComponent)
 public:
  FBEditProperty();

  FBPropertyString Caption;
  FBPropertyInt CaptionSize;  // pixels given to the caption; 0: as wide as the text
  FBPropertyProperty Property;

  // The bound property's current value as text; empty when unbound.
  std::string GetValueText() const;
  // Host side, the user's edit: refused for an unbound, read-only or locked
  // property; an action property is pressed; other values go through the
  // property as typed (limits, callbacks, notification).
  bool SetValueText(const char* pText, std::string& pError);
};

// A picture from a file, shown to fit its region.
class FBSDK_DLL FBImageContainer : public FBVisualComponent {
  FBSDK_DECLARE_CLASS(FBImageContainer, FBVisualComponent)
 public:
  FBImageContainer();
  FBPropertyString Filename;
};

}  // namespace ORSDK2015
