/*
 * Implements the base manipulator: its properties, the pane size read from the shared host state,
 * and bracketed model rendering passed on to hooks that the host installs with SetViewerHooks.
 */
#include "state.h"

namespace ORSDK2015 {

FBSDK_IMPLEMENT_CLASS(FBManipulator)

namespace {
// A function-local static, so it is built on first use whatever the order of static
// initialisation.
host::ViewerHooks& Hooks() {
  static host::ViewerHooks hooks;
  return hooks;
}
}  // namespace

void host::SetViewerHooks(const ViewerHooks& pHooks) { Hooks() = pHooks; }

FBManipulator::FBManipulator(const char* pName) : FBComponent(pName) {
  PropertyAdd(Active.CreateInternal(this, "Active"));
  PropertyAdd(AlwaysActive.CreateInternal(this, "Always Active"));
  PropertyAdd(DefaultBehavior.CreateInternal(this, "Default Behavior"));
  PropertyAdd(ViewerText.CreateInternal(this, "Viewer Text"));
}

FBManipulator::~FBManipulator() {
  if (mRenderDepth != 0) host::Log("\"%s\": FBModelRenderBegin without FBModelRenderEnd", Name.GetData().c_str());
}

int FBManipulator::GetPaneWidth() const { return detail::State().paneWidth; }
int FBManipulator::GetPaneHeight() const { return detail::State().paneHeight; }

// Calls may nest, and only the outermost pair reaches the hooks: Begin(A), Begin(B), End, End
// gives one begin hook with A and one end hook.
void FBManipulator::FBModelRenderBegin(FBModel* pModel) {
  if (mRenderDepth++ == 0 && Hooks().modelRenderBegin) Hooks().modelRenderBegin(this, pModel);
}

void FBManipulator::FBModelRenderEnd() {
  // An unmatched end is logged and leaves the depth at 0, so the next begin still counts as
  // outermost.
  if (mRenderDepth <= 0) {
    host::Log("FBModelRenderEnd without FBModelRenderBegin");
    return;
  }
  if (--mRenderDepth == 0 && Hooks().modelRenderEnd) Hooks().modelRenderEnd(this);
}

bool FBManipulator::ViewInput(int, int, FBInputType, int, int) { return false; }

}  // namespace ORSDK2015
