// Viewer manipulators: objects that draw over the host's 3D viewer and
// receive its pointer input.
//
// The host calls ViewExpose on every redraw with the viewer's OpenGL
// context current and the pane's viewport set (origin at the bottom left,
// as OpenGL has it), and ViewInput for every pointer event in pane
// coordinates (origin at the top left, y growing downwards). Only a
// manipulator whose Active is on is drawn and fed.
#pragma once

#include <fbsdk/fbscene.h>

namespace ORSDK2015 {

// Input event kinds; the numbers are part of the interface.
enum FBInputType {
  kFBKeyPress = 0,
  kFBKeyRelease = 1,
  kFBButtonPress = 2,
  kFBButtonRelease = 3,
  kFBMotionNotify = 4,
  kFBButtonDoubleClick = 5,
  kFBMouseEnter = 6,
  kFBMouseLeave = 7,
};

class FBSDK_DLL FBManipulator : public FBComponent {
  FBSDK_DECLARE_CLASS(FBManipulator, FBComponent)
 public:
  explicit FBManipulator(const char* pName);
  ~FBManipulator() override;

  // In declaration order, all off or empty until the manipulator sets them.
  FBPropertyBool Active;           // drawn and fed only while on
  FBPropertyBool AlwaysActive;     // stays on when the user picks another manipulator
  FBPropertyBool DefaultBehavior;  // the viewer's own navigation still runs beside it
  FBPropertyString ViewerText;     // what the viewer says while it is on

  int GetPaneWidth() const;
  int GetPaneHeight() const;
  // Brackets drawing in scene coordinates: the scene's projection and
  // model-view (times pModel's global matrix when given) are set up, and
  // restored by FBModelRenderEnd. Nested brackets are counted.
  void FBModelRenderBegin(FBModel* pModel);
  void FBModelRenderEnd();
  bool IsRenderingModel() const { return mRenderDepth > 0; }

  // Returns true when the event was used.
  virtual bool ViewInput(int pMouseX, int pMouseY, FBInputType pAction, int pButtonKey, int pModifier);
  virtual void ViewExpose() {}

 private:
  int mRenderDepth = 0;
};

}  // namespace ORSDK2015
