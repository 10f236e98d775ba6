// The test plug-in's manipulator: draws a rectangle at pane coordinates and a
// point in scene coordinates, traces the pointer events it gets, selects an
// object on a press, and on request leaves GL state behind or a render
// bracket open, as a careless manipulator would.
#include "testmanip.h"

#include <fbsdk/fbsdk.h>

#include "gl_late.h"

using namespace ORSDK2015;

namespace {

class TestManip : public FBManipulator {
  FBSDK_DECLARE_CLASS(TestManip, FBManipulator)
 public:
  explicit TestManip(const char* pName) : FBManipulator(pName) {}

  FBPropertyVector4d Rect;  // x, y, width, height in pane pixels; drawn magenta when the size is > 0
  FBPropertyBool DrawPoint;
  FBPropertyVector3d Point;         // scene coordinates; drawn cyan, 9 pixels across
  FBPropertyListObject PointSpace;  // a model whose space the point is in, else none
  FBPropertyListObject SelectOnPress;
  FBPropertyBool LeakState;
  FBPropertyBool LeaveBracketOpen;
  FBPropertyInt Exposes;
  FBPropertyTime LastExposeTime;

  bool FBCreate() override {
    if (!FBManipulator::FBCreate()) return false;
    PropertyAdd(Rect.CreateInternal(this, "Rect"));
    PropertyAdd(DrawPoint.CreateInternal(this, "Draw Point"));
    PropertyAdd(Point.CreateInternal(this, "Point"));
    PropertyAdd(PointSpace.CreateInternal(this, "Point Space"));
    PropertyAdd(SelectOnPress.CreateInternal(this, "Select On Press"));
    PropertyAdd(LeakState.CreateInternal(this, "Leak State"));
    PropertyAdd(LeaveBracketOpen.CreateInternal(this, "Leave Bracket Open"));
    PropertyAdd(Exposes.CreateInternal(this, "Exposes"));
    PropertyAdd(LastExposeTime.CreateInternal(this, "Last Expose Time"));
    SelectOnPress.SetSingleConnect(true);
    PointSpace.SetSingleConnect(true);
    PointSpace.SetFilter(FBModel::TypeInfo);
    Active = true;
    DefaultBehavior = true;
    ViewerText = "Test Manipulator";
    return true;
  }

  bool ViewInput(int pX, int pY, FBInputType pAction, int pButton, int pModifier) override {
    FBTrace("testmanip: input %d %d %d %d %d\n", pX, pY, static_cast<int>(pAction), pButton, pModifier);
    if (pAction == kFBButtonPress && SelectOnPress.GetCount() > 0) SelectOnPress[0]->HardSelect();
    return true;
  }

  void ViewExpose() override {
    Exposes.SetPropertyValue(Exposes.GetPropertyValue() + 1);
    LastExposeTime.SetPropertyValue(mSystem.SystemTime.GetData());
    FBVector4d r = Rect.GetPropertyValue();
    if (r[2] > 0 && r[3] > 0) {
      glMatrixMode(GL_PROJECTION);
      glLoadIdentity();
      glOrtho(0, GetPaneWidth(), GetPaneHeight(), 0, -1, 1);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      glColor3ub(255, 0, 255);
      glRectd(r[0], r[1], r[0] + r[2], r[1] + r[3]);
    }
    if (DrawPoint.GetPropertyValue()) {
      FBModelRenderBegin(PointSpace.GetCount() > 0 ? static_cast<FBModel*>(PointSpace[0]) : nullptr);
      FBVector3d p = Point.GetPropertyValue();
      glPointSize(9.0f);
      glColor3ub(0, 255, 255);
      glBegin(GL_POINTS);
      glVertex3d(p[0], p[1], p[2]);
      glEnd();
      FBModelRenderEnd();
    }
    if (LeakState.GetPropertyValue()) Leak();
    if (LeaveBracketOpen.GetPropertyValue()) FBModelRenderBegin(nullptr);
  }

 private:
  // State that would spoil the next frame if the viewer trusted it.
  static void Leak() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glScaled(0.1, 3.0, -1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslated(50.0, -20.0, 7.0);
    glMatrixMode(GL_TEXTURE);
    glViewport(3, 3, 10, 10);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 2, 2);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT_AND_BACK);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_NEVER);
    glDepthRange(0.5, 0.5);
    glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
    glLineWidth(7.0f);
    glEnable(GL_LIGHTING);
    glEnable(GL_FOG);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NEVER, 1, 0xff);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_NEVER, 1.0f);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_CLEAR);
    GLdouble plane[4] = {0, 0, 0, -1};  // clips everything
    glClipPlane(GL_CLIP_PLANE0, plane);
    glEnable(GL_CLIP_PLANE0);
    glActiveTexture(GL_TEXTURE1);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);  // incomplete: samples black
    glEnable(GL_TEXTURE_2D);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);  // client pointers would read as offsets into it
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, nullptr);
    glPixelStorei(GL_PACK_ROW_LENGTH, 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(0.0);
    glDrawBuffer(GL_NONE);
    // Pushed last, so popping them brings all of the above back.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
  }

  FBSystem mSystem;
};
FBSDK_IMPLEMENT_CLASS(TestManip)

HIObject CreateTestManip(HIObject, const char* pName, void*) {
  auto* m = new TestManip(pName);
  if (m->FBCreate()) return m->GetHIObject();
  m->FBDelete();
  return nullptr;
}

}  // namespace

void RegisterTestManipulator() {
  FBObject_Register("Manipulators", "Test Manip", "Test Manipulator", &CreateTestManip, true, "openreality_noicon.png");
}
