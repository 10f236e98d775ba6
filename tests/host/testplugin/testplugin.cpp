// A tiny plug-in for the host tests: a device that writes its target's
// translation, a menu item, a manipulator (testmanip.cpp), and a trace line
// from every hook.
#include "testmanip.h"

#include <fbsdk/fbsdk.h>

#include <cstdio>
#include <cstdlib>

using namespace ORSDK2015;

// Defines a device that drives one model's translation, a menu importer, and the library hooks
// that bring them up. The entry point registers the factories on load, LibReady creates the
// importer and LibRelease deletes it. In the device, connecting a target leads through PlugNotify
// to BindJob at the next idle, which puts the model in the reference group; SetupNodes then makes
// a node for that model, and AnimationNodeNotify writes to it. The evaluation count feeds both the
// written value and the "Evaluations" property.
enum ETestMode { kModeOff, kModeSlow, kModeFast };
// Indexed by the enum's value, so the order must match ETestMode: kModeSlow is 1 and gives "Slow".
// The null ends the list.
template <>
const char* FBPropertyBaseEnum<ETestMode>::DefaultItems[] = {"Off", "Slow", "Fast", nullptr};

namespace {

class TestDevice : public FBConstraintSolver {
  FBSDK_DECLARE_CLASS(TestDevice, FBConstraintSolver)
 public:
  explicit TestDevice(const char* pName) : FBConstraintSolver(pName) {}

  FBPropertyDouble Gain;
  FBPropertyVector3d Offset;
  FBPropertyListObject Target;
  FBPropertyAction Ask;
  FBPropertyBaseEnum<ETestMode> Mode;
  FBPropertyInt Evaluations;

  bool FBCreate() override {
    // The name "fail" stands for a device that cannot come up.
    if (Name.GetData() == "fail") return false;
    // The group has room for one model. Its index is kept because BindJob fills the group and
    // SetupNodes reads it.
    mGroup = ReferenceGroupAdd("Target", 1);
    PropertyAdd(Gain.CreateInternal(this, "Gain"));
    PropertyAdd(Offset.CreateInternal(this, "Offset", nullptr, &SetOffset));
    PropertyAdd(Target.CreateInternal(this, "Target"));
    PropertyAdd(Ask.CreateInternal(this, "Ask", nullptr, &OnAsk));
    PropertyAdd(Mode.CreateInternal(this, "Mode"));
    // Only a getter is given, so reads come from the live counter.
    PropertyAdd(Evaluations.CreateInternal(this, "Evaluations", &GetEvaluations));
    Gain.SetMinMax(0.0, 10.0, true, true);
    Target.SetFilter(FBModel::TypeInfo);
    Target.SetSingleConnect(true);
    Evaluations.ModifyPropertyFlag(kFBPropertyFlagReadOnly, true);
    MultiThreaded(false);
    FBConfigFile config("@orhost_testplugin.txt");
    // Restores what FBDestroy saved, or 1 when nothing was. The property must already exist, so
    // this follows its creation.
    Gain.SetPropertyValue(std::atof(config.Get("Settings", "Gain", "1")));
    FBTrace("testplugin: FBCreate %s\n", Name.GetData().c_str());
    return true;
  }

  void FBDestroy() override {
    char text[32];
    // "%g" keeps six significant digits, so 1.2345678 comes back as 1.23457.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(Gain));
    FBConfigFile("@orhost_testplugin.txt").Set("Settings", "Gain", text, "Units per evaluation");
    FBTrace("testplugin: FBDestroy %s\n", Name.GetData().c_str());
  }

  bool PlugNotify(FBConnectionAction pAction, FBPlug* pThis, int pIndex, FBPlug* pPlug, FBConnectionType pType,
                  FBPlug* pNewPlug) override {
    // Connecting only queues the reference for the next idle, while disconnecting drops it at
    // once. Both cases still go on to the base class.
    if (pThis == &Target && pAction == kFBConnectingSrc) {
      Target.ConnectSrc(pPlug);
      mSystem.OnUIIdle.Add(this, static_cast<FBCallback>(&TestDevice::BindJob));
    } else if (pThis == &Target && pAction == kFBDisconnectingSrc) {
      Target.DisconnectSrc(pPlug);
      ReferenceRemoveAll();
    }
    return FBConstraintSolver::PlugNotify(pAction, pThis, pIndex, pPlug, pType, pNewPlug);
  }

  void SetupNodes() override {
    // With an empty group no node is made, and evaluation then writes nothing.
    if (FBModel* m = ReferenceGet(mGroup)) mNode = AnimationNodeInCreate(100, m, "Lcl Translation");
  }
  // Clears the pointer so that a later evaluation cannot write through a node that is gone.
  void RemoveNodes() override { mNode = nullptr; }

  bool AnimationNodeNotify(FBAnimationNode*, FBEvaluateInfo* pInfo, FBConstraintInfo*) override {
    ++mCount;
    if (mNode) {
      FBVector3d o = Offset;
      // X grows with each evaluation, not with time: Offset 10 and Gain 0.5 give 11.5 on the third
      // call. The count covers calls without a node too and is never reset, so changing Gain from
      // 1 to 2 at count 100 jumps X by 100.
      double v[3] = {o[0] + Gain * mCount, o[1], o[2]};
      mNode->WriteData(v, pInfo);
    }
    AnimationNodesOutDisableIfNotWritten(pInfo);
    return true;
  }

 private:
  void BindJob(HISender, HKEvent) {
    // Unhooks itself first, so one connection gives one run. The target is tested again because it
    // may have been disconnected since.
    mSystem.OnUIIdle.Remove(this, static_cast<FBCallback>(&TestDevice::BindJob));
    if (Target.GetCount() > 0) ReferenceAdd(mGroup, static_cast<FBModel*>(Target[0]));
  }
  // Property callbacks are static and get only a handle. The cast is unchecked, so the handle must
  // belong to a TestDevice.
  static TestDevice* From(HIObject pObject) { return static_cast<TestDevice*>(FBGetFBObject(pObject)); }
  static void SetOffset(HIObject pObject, FBVector3d pValue) {
    // With a setter installed, storing the value is the setter's job.
    From(pObject)->Offset.SetPropertyValue(pValue);
    FBTrace("testplugin: Offset %g %g %g\n", pValue[0], pValue[1], pValue[2]);
  }
  static void OnAsk(HIObject, bool) {
    int answer = FBMessageBox("Test Device", "Proceed?", "Yes", "No");
    FBTrace("testplugin: answer %d\n", answer);
  }
  static int GetEvaluations(HIObject pObject) { return From(pObject)->mCount; }

  FBSystem mSystem;
  int mGroup = -1;
  int mCount = 0;
  FBAnimationNode* mNode = nullptr;
};
FBSDK_IMPLEMENT_CLASS(TestDevice)

class TestImport : public FBMenuItem {
  FBSDK_DECLARE_CLASS(TestImport, FBMenuItem)
 public:
  bool FBCreate() override {
    Type = kFBMenuItemFileImport;
    Extension = "*.txt";
    Label = "Test Importer";
    Description = "Test importer (*.txt)";
    return true;
  }
  // Reports success after tracing the path; the file is not opened.
  bool Execute(const char* pFilename) override {
    FBTrace("testplugin: import %s\n", pFilename);
    return true;
  }
};
FBSDK_IMPLEMENT_CLASS(TestImport)

HIObject CreateTestDevice(HIObject, const char* pName, void*) {
  auto* d = new TestDevice(pName);
  if (d->FBCreate()) return d->GetHIObject();
  d->FBDelete();
  return nullptr;
}

// Owned here from LibReady until LibRelease.
TestImport* gImport = nullptr;

class TestLibrary : public FBLibrary {
 public:
  bool LibInit() override {
    FBTrace("testplugin: LibInit\n");
    return true;
  }
  bool LibOpen() override {
    FBTrace("testplugin: LibOpen\n");
    return true;
  }
  bool LibReady() override {
    FBTrace("testplugin: LibReady\n");
    gImport = new TestImport;
    gImport->FBCreate();
    gImport->Activate(true);
    return true;
  }
  bool LibClose() override {
    FBTrace("testplugin: LibClose\n");
    return true;
  }
  bool LibRelease() override {
    FBTrace("testplugin: LibRelease\n");
    // The test covers a release without LibReady, and clearing the pointer makes a second release
    // harmless.
    if (gImport) gImport->FBDelete();
    gImport = nullptr;
    return true;
  }
};
TestLibrary gLibrary;

}  // namespace

// C linkage and default visibility let the host find this function by its plain name.
extern "C" __attribute__((visibility("default"))) bool LIBRARY_INIT(void*) {
  FBTrace("testplugin: LIBRARY_INIT\n");
  return true;
}

extern "C" __attribute__((visibility("default"))) void EntryPointtestplugin(kFBDllOperation pOperation) {
  FBTrace("testplugin: EntryPoint %d\n", static_cast<int>(pOperation));
  if (pOperation != kFBDllLoad) return;
  // Lives across calls, so a repeated load operation does not register the classes twice.
  static bool registered = false;
  if (registered) return;
  registered = true;
  FBObject_Register("Browsing/Templates/Devices", "Test Device", "Test Device", &CreateTestDevice, true,
                    "openreality_noicon.png");
  RegisterTestManipulator();
}
