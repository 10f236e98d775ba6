/*
 * Exercises component properties: storing, limits, text parsing, enumerations, object lists,
 * references and deletion. Recorder owns properties of several kinds and logs what the host tells
 * it, so a test can check both a stored value and the calls around it. An assignment goes through
 * the setter callback if there is one and also notifies the owner, while SetPropertyValue skips
 * both. The later tests delete objects and then ask handles, lists and the scene about them.
 */
#include "host_fixture.h"

#include <fbsdk/fbsdk.h>

#include <vector>

using namespace ORSDK2015;

enum EColour { kRed, kGreen, kBlue };
// The names stand in enumerator order so that a value indexes its own name, and the null entry
// ends the list.
template <>
const char* FBPropertyBaseEnum<EColour>::DefaultItems[] = {"Red", "Green", "Blue", nullptr};

namespace {

// A component that records what its properties tell it.
class Recorder : public FBComponent {
 public:
  explicit Recorder(const char* pName) : FBComponent(pName) {
    PropertyAdd(Plain.CreateInternal(this, "Plain"));
    // The third argument is the getter and the fourth the setter; a property without them uses its
    // own storage.
    PropertyAdd(Hooked.CreateInternal(this, "Hooked", nullptr, &SetHooked));
    PropertyAdd(Computed.CreateInternal(this, "Computed", &GetComputed));
    PropertyAdd(Limited.CreateInternal(this, "Limited"));
    PropertyAdd(Soft.CreateInternal(this, "Soft"));
    PropertyAdd(Colour.CreateInternal(this, "Colour"));
    PropertyAdd(Models.CreateInternal(this, "Models"));
    PropertyAdd(Button.CreateInternal(this, "Button", nullptr, &Pressed));
    Limited.SetMinMax(0, 6, true, true);
    Soft.SetMinMax(1, 100, false, false);
    Models.SetFilter(FBModel::TypeInfo);
    Models.SetMaxCount(2);
  }
  bool PlugDataNotify(FBPlugDataAction pAction, FBPlug* pThis, void*, void*, int) override {
    if (pAction == kFBValueSet) notified.push_back(static_cast<FBProperty*>(pThis)->GetName());
    return true;
  }
  // Logs before it answers, so a refused connection is logged as well. Returning false for
  // kFBConnectingSrc vetoes the connection; other actions are let through, so removals still work
  // while connections are refused.
  bool PlugNotify(FBConnectionAction pAction, FBPlug* pThis, int, FBPlug* pPlug, FBConnectionType, FBPlug*) override {
    if (pThis == &Models) connections.push_back(pAction);
    if (pThis == this && pAction == kFBDisconnectingDst && pPlug == &FBScene::TheOne()) ++leftScene;
    return refuseConnections ? pAction != kFBConnectingSrc : true;
  }

  FBPropertyInt Plain;
  FBPropertyDouble Hooked;
  FBPropertyInt Computed;
  FBPropertyInt Limited;
  FBPropertyDouble Soft;
  FBPropertyBaseEnum<EColour> Colour;
  FBPropertyListObject Models;
  FBPropertyAction Button;
  std::vector<std::string> notified;
  std::vector<int> connections;
  std::vector<double> hookedValues;
  int presses = 0;
  int leftScene = 0;
  bool refuseConnections = false;

 private:
  static Recorder* From(HIObject o) { return static_cast<Recorder*>(FBGetFBObject(o)); }
  static void SetHooked(HIObject o, double v) {
    From(o)->hookedValues.push_back(v);
    // Assigning to Hooked here would call this setter again, so the value goes straight into
    // storage.
    From(o)->Hooked.SetPropertyValue(v * 2);  // the callback decides what is stored
  }
  // Worked out at each read from the number of notifications so far: two of them give 20.
  static int GetComputed(HIObject o) { return static_cast<int>(From(o)->notified.size()) * 10; }
  static void Pressed(HIObject o, bool) { ++From(o)->presses; }
};

}  // namespace

using PropertyTest = HostFixture;

TEST_F(PropertyTest, CallbacksStoreComputeAndNotify) {
  Recorder r("r");
  r.Plain = 5;
  r.Hooked = 1.5;
  EXPECT_EQ(static_cast<int>(r.Plain), 5);
  EXPECT_EQ(r.hookedValues, std::vector<double>{1.5});
  EXPECT_DOUBLE_EQ(r.Hooked, 3.0);
  EXPECT_EQ(r.notified, (std::vector<std::string>{"Plain", "Hooked"}));
  EXPECT_EQ(static_cast<int>(r.Computed), 20);

  // Direct storage runs neither callback nor notification.
  r.Hooked.SetPropertyValue(7.0);
  EXPECT_DOUBLE_EQ(r.Hooked, 7.0);
  EXPECT_EQ(r.hookedValues.size(), 1u);
  EXPECT_EQ(r.notified.size(), 2u);

  r.Button();
  EXPECT_EQ(r.presses, 1);
  EXPECT_EQ(r.notified.back(), "Button");

  r.Plain.ModifyPropertyFlag(kFBPropertyFlagReadOnly, true);
  r.Plain.ModifyPropertyFlag(kFBPropertyFlagNotSavable, true);
  r.Plain.ModifyPropertyFlag(kFBPropertyFlagReadOnly, false);
  // Flags are separate bits: setting and clearing read-only leaves not-savable in place.
  EXPECT_EQ(r.Plain.GetPropertyFlags(), static_cast<unsigned>(kFBPropertyFlagNotSavable));
  EXPECT_EQ(r.PropertyList.Find("Hooked"), &r.Hooked);
  EXPECT_EQ(r.PropertyList.Find("hooked"), nullptr);
}

TEST_F(PropertyTest, LimitsClampOnlyWhereEnforced) {
  struct Case {
    const char* text;
    int limited;
    double soft;
  } cases[] = {{"-3", 0, -3}, {"0", 0, 0}, {"6", 6, 6}, {"7", 6, 7}, {"250", 6, 250}};
  // Limited enforces 0 to 6, so 7 becomes 6 and -3 becomes 0. Soft has limits of 1 to 100 that are
  // not enforced, and stores 0 and 250 as they are.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Recorder r("r");
    std::string error;
    ASSERT_TRUE(r.Limited.SetText(c.text, error)) << error;
    ASSERT_TRUE(r.Soft.SetText(c.text, error)) << error;
    EXPECT_EQ(static_cast<int>(r.Limited), c.limited);
    EXPECT_DOUBLE_EQ(r.Soft, c.soft);
  }
}

TEST_F(PropertyTest, TextThatDoesNotParseChangesNothing) {
  struct Case {
    const char* property;
    const char* text;
  } cases[] = {{"Plain", "12abc"}, {"Plain", "99999999999"}, {"Plain", ""},   {"Soft", "nan"},
               {"Soft", "1e999"},  {"Colour", "Purple"},     {"Colour", "3"}, {"Colour", "-1"}};
  Recorder r("r");
  // The rows cover trailing characters, a number beyond a 32-bit int, empty text, a double beyond
  // its range and a colour one past kBlue, which is 2. One Recorder serves all rows, so the empty
  // log at the end covers every attempt.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " <- " + c.text);
    FBProperty* p = r.PropertyList.Find(c.property);
    std::string before = p->AsText(), error;
    EXPECT_FALSE(p->SetText(c.text, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(p->AsText(), before);
  }
  EXPECT_TRUE(r.notified.empty());
}

TEST_F(PropertyTest, EnumerationListsCarryReferenceValues) {
  Recorder r("r");
  EXPECT_EQ(r.Colour.AsText(), "Red");
  std::string error;
  ASSERT_TRUE(r.Colour.SetText("Blue", error));
  EXPECT_EQ(static_cast<EColour>(r.Colour), kBlue);

  // A run-time list replaces the default one; the index is kept in range.
  FBStringList* items = r.Colour.GetEnumStringList(true);
  items->Clear();
  items->Add("COM3", 3);
  items->Add("COM7", 7);
  // Brings the index back into the new list: Blue was 2 and the last entry is now 1.
  r.Colour.NotifyEnumStringListChanged();
  EXPECT_EQ(r.Colour.AsInt(), 1);
  EXPECT_EQ(r.Colour.GetListChangeCount(), 1);
  // A reference is a number kept beside the text, apart from the index: entry 1 carries 7, and
  // looking up 3 gives entry 0.
  EXPECT_EQ(items->GetReferenceAt(r.Colour.AsInt()), 7);
  EXPECT_EQ(items->FindReference(3), 0);
  EXPECT_STREQ(r.Colour.EnumList(0), "COM3");
  EXPECT_EQ(r.Colour.EnumList(2), nullptr);
  // An index set directly is refused when out of range, not clamped as after a list change.
  EXPECT_FALSE(r.Colour.SetInt(5));
  EXPECT_EQ(r.Colour.AsInt(), 1);

  // The separator at the end opens a second, empty entry.
  items->SetString("No ports~", "~");
  EXPECT_EQ(items->GetCount(), 2);
  EXPECT_STREQ((*items)[1], "");
}

TEST_F(PropertyTest, ObjectListsFilterCountAndAskTheOwner) {
  Recorder r("r");
  FBModelNull a("a"), b("b"), c("c");
  FBComponent notAModel("plain");
  EXPECT_FALSE(r.Models.Add(&notAModel));
  EXPECT_TRUE(r.Models.Add(&a));
  EXPECT_TRUE(r.Models.Add(&b));
  EXPECT_FALSE(r.Models.Add(&c));  // full
  EXPECT_EQ(r.Models.GetCount(), 2);
  // Two entries for four attempts: the filter and the full list turned theirs away without asking
  // the owner.
  EXPECT_EQ(r.connections, (std::vector<int>{kFBConnectingSrc, kFBConnectingSrc}));

  a.FBDelete();  // a member-owned object: destroyed in place, the list hears it go
  EXPECT_EQ(r.Models.GetCount(), 1);
  EXPECT_EQ(r.Models[0], &b);
  EXPECT_EQ(r.connections.back(), kFBDisconnectingSrc);

  // One of two places is taken, so there is room and the refusal below comes from the owner.
  r.refuseConnections = true;
  EXPECT_FALSE(r.Models.Add(&c));
  EXPECT_EQ(r.Models.GetCount(), 1);
}

TEST_F(PropertyTest, DeletingTellsTheObjectItLeavesTheScene) {
  Recorder r("leaving");
  // The notice has to come while Recorder is still whole: from a base destructor the call would
  // not reach its override. The second FBDelete finds the object deleted already and sends
  // nothing.
  r.FBDelete();  // not from the allocator: destroyed in place, not freed
  EXPECT_EQ(r.leftScene, 1);
  EXPECT_TRUE(r.IsDeleting());
  EXPECT_EQ(FBScene::TheOne().FindComponent("leaving"), nullptr);
  r.FBDelete();
  EXPECT_EQ(r.leftScene, 1);
}

TEST_F(PropertyTest, HandlesTurnInvalidWhenTheObjectDies) {
  auto* m = new FBModelNull("gone");
  HdlFBPlug handle(m);
  HIObject raw = m->GetHIObject();
  EXPECT_TRUE(handle.Ok());
  EXPECT_EQ(FBGetFBObject(raw), m);
  m->FBDelete();
  // m dangles from here on, but the plug handle and the raw handle can still be asked, and both
  // give null.
  EXPECT_FALSE(handle.Ok());
  EXPECT_EQ(handle.GetPlug(), nullptr);
  EXPECT_EQ(FBGetFBObject(raw), nullptr);
}

TEST_F(PropertyTest, DynamicAndReferenceProperties) {
  FBCamera cam("cam");
  struct Case {
    const char* name;
    FBPropertyType type;
    const char* dataType;
    int channels;
  } cases[] = {{"Zoom", kFBPT_double, "Number", 1}, {"TimeCode", kFBPT_Vector4D, "Vector4D", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FBProperty* p = cam.PropertyCreate(c.name, c.type, c.dataType, true, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(cam.PropertyList.Find(c.name), p);
    EXPECT_EQ(p->GetPropertyType(), c.type);
    EXPECT_STREQ(p->GetPropertyTypeName(), c.dataType);
    EXPECT_EQ(p->GetDataCount(), c.channels);
    EXPECT_TRUE(p->IsAnimatable());
    EXPECT_FALSE(p->IsUserProperty());
    ASSERT_TRUE(p->SetAnimated(true));
    ASSERT_NE(p->GetAnimationNode(), nullptr);
    // A property with a single channel has no child nodes; with four channels there is one child
    // for each.
    EXPECT_EQ(p->GetAnimationNode()->Nodes.GetCount(), c.channels == 1 ? 0 : c.channels);
    EXPECT_EQ(cam.PropertyCreate(c.name, c.type, c.dataType, true), nullptr);  // name taken
  }

  FBComponent device("device");
  FBProperty* zoom = cam.PropertyList.Find("Zoom");
  FBProperty* ref = device.PropertyAddReferenceProperty(zoom);
  ASSERT_NE(ref, nullptr);
  EXPECT_TRUE(ref->IsReferenceProperty());
  std::string error;
  ASSERT_TRUE(ref->SetText("35", error));
  EXPECT_EQ(zoom->AsText(), "35");
  // Copied, because PropertyRemove destroys the reference and its name may go with it.
  std::string refName = ref->GetName();
  EXPECT_EQ(refName, "cam.Zoom");
  EXPECT_TRUE(device.PropertyRemove(ref));  // destroys the reference, not its target
  EXPECT_EQ(device.PropertyList.Find(refName.c_str()), nullptr);
  EXPECT_EQ(zoom->AsText(), "35");
}

TEST_F(PropertyTest, PropertyViewsFormATree) {
  FBPropertyViewManager& views = FBPropertyViewManager::TheOne();
  // The manager is shared between tests, so the tree is cleared before and after.
  views.Clear();
  EXPECT_TRUE(views.AddPropertyView("Dev", "Active"));
  EXPECT_TRUE(views.AddPropertyView("Dev", "Options"));
  EXPECT_TRUE(views.AddPropertyView("Dev", "Ports", "Options"));
  // The parent is given as a dotted path from the root, and each level indents by two spaces in
  // the dump. A name already present under the same parent is refused, while Other keeps a tree of
  // its own.
  EXPECT_TRUE(views.AddPropertyView("Dev", "Refresh", "Options.Ports"));
  EXPECT_FALSE(views.AddPropertyView("Dev", "Refresh", "Options.Ports"));
  EXPECT_TRUE(views.AddPropertyView("Other", "Active"));
  EXPECT_EQ(views.DumpTree("Dev"), "Active\nOptions\n  Ports\n    Refresh\n");
  views.Clear();
}
