// The test device's panel: a layout registered for the "TestDevice" class,
// with a region of every attachment kind a device panel uses, an editor
// bound to the device's "Gain", an arrow whose opening moves its region,
// and an idle counter.
#include <fbsdk/fbsdk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ORSDK2015;

namespace {

// Builds the device's panel in code and keeps it live. FBCreate lays out named regions, puts a
// control in each by that name, fills the arrow's inner layout and then hooks the idle event,
// which FBDestroy unhooks. Button clicks change the device's "Gain" or the width of a region,
// while idle ticks update the status text and follow the arrow's height. The factory at the end
// turns the parent object into the device, and a global's constructor registers that factory.
class TestArrow : public FBArrowButton {
  FBSDK_DECLARE_CLASS(TestArrow, FBArrowButton)
 public:
  void Refresh(bool) override { FBTrace("testlayout: arrow refresh\n"); }
  bool ViewInput(int pX, int pY, FBInputType pAction, int, int) override {
    FBTrace("testlayout: arrow input %d at %d %d\n", static_cast<int>(pAction), pX, pY);
    return true;
  }
};
FBSDK_IMPLEMENT_CLASS(TestArrow)

class TestDeviceLayout : public FBConstraintLayout {
  FBSDK_DECLARE_CLASS(TestDeviceLayout, FBConstraintLayout)
 public:
  explicit TestDeviceLayout(FBConstraint* pDevice) : FBConstraintLayout(pDevice) {}

  bool FBCreate() override {
    if (!FBConstraintLayout::FBCreate()) return false;
    const char* none = nullptr;
    // Each region lists x, y, width and height as an offset, an attachment, the region attached to
    // and a ratio; kFBAttachNone makes the number a plain size. A region is added before others
    // name it. The top row chains to the right: Add spans 5 to 85, Wider 100 to 180 and Gain 195
    // to 335.
    AddRegion("Add", "Add", 5, kFBAttachLeft, "", 1.0f, 5, kFBAttachTop, "", 1.0f, 80, kFBAttachNone, none, 1.0f, 24,
              kFBAttachNone, none, 1.0f);
    AddRegion("Wider", "Wider", 15, kFBAttachRight, "Add", 1.0f, 5, kFBAttachTop, "", 1.0f, 80, kFBAttachNone, none,
              1.0f, 24, kFBAttachNone, none, 1.0f);
    AddRegion("Gain", "Gain", 15, kFBAttachRight, "Wider", 1.0f, 5, kFBAttachTop, "", 1.0f, 140, kFBAttachNone, none,
              1.0f, 24, kFBAttachNone, none, 1.0f);
    AddRegion("Status", "Status", -200, kFBAttachRight, "", 1.0f, 5, kFBAttachTop, "", 1.0f, 195, kFBAttachNone, none,
              1.0f, 24, kFBAttachNone, none, 1.0f);
    // Both vertical edges hang from the panel's bottom, at -29 and -5, which gives the closed
    // arrow 24 pixels.
    AddRegion("Arrow", "Arrow", 5, kFBAttachLeft, "", 1.0f, -29, kFBAttachBottom, "", 1.0f, 150, kFBAttachNone, none,
              1.0f, -5, kFBAttachBottom, "", 1.0f);
    // The picture has no size of its own: it fills the space between Add's bottom and Arrow's top,
    // so it shrinks as the arrow grows.
    AddRegion("Picture", "Picture", 5, kFBAttachLeft, "", 1.0f, 5, kFBAttachBottom, "Add", 1.0f, -5, kFBAttachRight, "",
              1.0f, -5, kFBAttachTop, "Arrow", 1.0f);
    AddRegion("Close", "Close", -85, kFBAttachRight, "", 1.0f, -29, kFBAttachBottom, "", 1.0f, 80, kFBAttachNone, none,
              1.0f, -5, kFBAttachBottom, "", 1.0f);
    AddRegion("Help", "Help", -85, kFBAttachLeft, "Close", 1.0f, -29, kFBAttachBottom, "", 1.0f, 80, kFBAttachNone,
              none, 1.0f, -5, kFBAttachBottom, "", 1.0f);
    SetBorder("Picture", kFBStandardBorder, true, false, 2, 1, 0.0f);

    mAdd.Caption = "Add One";
    mAdd.OnClick.Add(this, static_cast<FBCallback>(&TestDeviceLayout::OnAdd));
    mWider.Caption = "Wider";
    mWider.OnClick.Add(this, static_cast<FBCallback>(&TestDeviceLayout::OnWider));
    mGain.Caption = "Gain:";
    mGain.CaptionSize = 40;
    mGain.Hint = "Units per evaluation";
    // The editor works on the device's own property. Without a device it stays unbound.
    if (FBConstraint* d = GetConstraint()) mGain.Property = d->PropertyList.Find("Gain");
    mStatus.Caption = "idle 0";
    mStatus.Justify = kFBTextJustifyRight;
    mPicture.Filename = "testpanel.png";
    mHelp.Caption = "Help";
    mHelp.OnClick.Add(this, static_cast<FBCallback>(&TestDeviceLayout::OnHelp));
    mClose.Caption = "Close";
    // Each name must match a region added above. The controls are members, so these pointers stay
    // good as long as the layout lives.
    SetControl("Add", &mAdd);
    SetControl("Wider", &mWider);
    SetControl("Gain", &mGain);
    SetControl("Status", &mStatus);
    SetControl("Arrow", &mArrow);
    SetControl("Picture", &mPicture);
    SetControl("Close", &mClose);
    SetControl("Help", &mHelp);

    // Two rows of 24 pixels with 5 above each end at 58, inside the height of 60 given to
    // SetContent.
    mMore.AddRegion("Mode", "Mode", 5, kFBAttachLeft, "", 1.0f, 5, kFBAttachTop, "", 1.0f, -5, kFBAttachRight, "", 1.0f,
                    24, kFBAttachNone, none, 1.0f);
    mMore.AddRegion("Ask", "Ask", 5, kFBAttachLeft, "", 1.0f, 5, kFBAttachBottom, "Mode", 1.0f, 60, kFBAttachNone, none,
                    1.0f, 24, kFBAttachNone, none, 1.0f);
    mMode.Caption = "Mode";
    if (FBConstraint* d = GetConstraint()) mMode.Property = d->PropertyList.Find("Mode");
    mAsk.Caption = "Ask";
    if (FBConstraint* d = GetConstraint()) mAsk.Property = d->PropertyList.Find("Ask");
    mMore.SetControl("Mode", &mMode);
    mMore.SetControl("Ask", &mAsk);
    mArrow.SetContent("More", &mMore, 220, 60);

    // Hooked last, since OnIdle uses the status label and the arrow set up above.
    mSystem.OnUIIdle.Add(this, static_cast<FBCallback>(&TestDeviceLayout::OnIdle));
    FBTrace("testlayout: FBCreate for %s\n", GetConstraint() ? GetConstraint()->Name.GetData().c_str() : "nothing");
    return true;
  }

  void FBDestroy() override {
    // The object and callback must match those given to Add. Unhooking comes before the base's
    // teardown, so no idle tick reaches a layout that is being destroyed.
    mSystem.OnUIIdle.Remove(this, static_cast<FBCallback>(&TestDeviceLayout::OnIdle));
    FBTrace("testlayout: FBDestroy\n");
    FBConstraintLayout::FBDestroy();
  }

 private:
  void OnAdd(HISender, HKEvent) {
    if (FBConstraint* d = GetConstraint()) {
      FBProperty* gain = d->PropertyList.Find("Gain");
      std::string why;
      char text[32];
      // The value goes through its text form: a Gain of "1.5" is written back as "2.5".
      std::snprintf(text, sizeof text, "%g", std::atof(gain->AsText().c_str()) + 1.0);
      gain->SetText(text, why);
    }
  }
  void OnWider(HISender, HKEvent) {
    // The size is fixed, so further clicks add nothing. Wider and Gain hang off Add's right edge
    // and move right by 40 as it grows from 80 to 120.
    SizeRegion("Add", 120, 24);
    Restructure(false);
  }
  void OnHelp(HISender, HKEvent) { FBMessageBox("Test Device", "A device for the host's tests.", "Ok"); }
  void OnIdle(HISender, HKEvent) {
    char text[32];
    std::snprintf(text, sizeof text, "idle %d", ++mIdles);
    mStatus.Caption = text;
    int h = mArrow.Height;
    if (h != mArrowHeight) {
      // Only the top edge moves, as the bottom stays 5 above the panel's. An arrow 84 high gets
      // -(84 + 5) = -89; up to 25 counts as closed and restores -29.
      MoveRegion("Arrow", 5, h <= 25 ? -29 : -(h + 5));
      Restructure(false);
      mArrowHeight = h;
    }
  }

  FBSystem mSystem;
  FBButton mAdd, mWider, mHelp, mClose;
  FBEditProperty mGain, mMode, mAsk;
  FBLabel mStatus;
  FBImageContainer mPicture;
  TestArrow mArrow;
  FBLayout mMore;
  int mIdles = 0;
  // Starts at the closed height FBCreate laid out, so an arrow still closed at the first tick
  // causes no move.
  int mArrowHeight = FBArrowButton::kClosedHeight;
};
FBSDK_IMPLEMENT_CLASS(TestDeviceLayout)

HIObject CreateTestDeviceLayout(HIObject pParent, const char*, void*) {
  // A missing parent, or one that is not a constraint, gives null here, which is why the layout
  // tests GetConstraint() before use.
  auto* device = dynamic_cast<FBConstraint*>(FBGetFBObject(pParent));
  auto* layout = new TestDeviceLayout(device);
  if (layout->FBCreate()) return layout->GetHIObject();
  layout->FBDelete();
  return nullptr;
}

// Registered as the library loads, before its entry points run.
struct Registration {
  Registration() {
    // The key is the class name "TestDevice", without the space in the name the device is
    // registered under.
    FBObject_Register("UI_Associated_ClassName", "TestDevice", "TestDevice Layout", &CreateTestDeviceLayout, true,
                      "openreality_noicon.png");
  }
} gRegistration;

}  // namespace
