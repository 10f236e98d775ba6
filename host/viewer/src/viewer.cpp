/*
 * Runs the viewer pane: one OpenGL context per process, the frame drawn in it and the manipulators
 * that draw over the scene and receive pointer input. Redraw opens the context at the SDK's pane
 * size, draws the scene, then calls each active manipulator. ReadFrame and Screenshot reuse that
 * frame while frameValid holds and the size matches, and redraw otherwise. All state sits in one
 * Viewer, reached through TheViewer, which the render hooks use as well.
 */
#include <orhost/viewer.h>
#include <orhost/png.h>

#include "gl_context.h"
#include "scene_draw.h"

#include <fbsdk/fbhost.h>

#include <GL/gl.h>

#include <map>

using namespace ORSDK2015;

namespace orhost {
namespace viewer {

namespace {
struct Viewer {
  GlContext context;
  SceneBuffers buffers;
  SceneView view;
  // True only while Redraw calls the manipulators; the render hooks do nothing at other times.
  bool inFrame = false;
  GLint drawBuffer = 0;  // as the context came, before anyone drew
  bool redrawOnEvaluate = false;
  // The frame in the buffer was drawn at the current size.
  bool frameValid = false;
  std::uint64_t frames = 0;
  // A handle and not a plain pointer, as the camera may be deleted while it is set;
  // GetViewingCamera checks it on each use.
  HdlFBPlug camera;
  std::map<std::string, HdlFBPlug> manipulators;  // by registered entry
};
Viewer& TheViewer() {
  static Viewer viewer;
  return viewer;
}

// Sets up the scene's view, with the model's matrix on top, so a manipulator can draw in model
// coordinates; without a model they are world coordinates. ModelRenderEnd must undo the pushes in
// reverse order.
void ModelRenderBegin(FBManipulator*, FBModel* pModel) {
  Viewer& v = TheViewer();
  if (!v.inFrame) return;  // no scene to draw into outside a redraw
  // Pushed before the matrix mode changes, so that the final glPopAttrib also restores the
  // manipulator's own mode.
  glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT | GL_DEPTH_BUFFER_BIT);
  glViewport(0, 0, v.context.Width(), v.context.Height());
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixd(v.view.projection.mValue);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixd(v.view.view.mValue);
  if (pModel) {
    FBMatrix g;
    pModel->GetMatrix(g);
    glMultMatrixd(g.mValue);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

void ModelRenderEnd(FBManipulator*) {
  if (!TheViewer().inFrame) return;
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
}

// Registers the hooks once per process; Close leaves them in place, and a later Open finds them
// there.
void InstallHooks() {
  static bool done = false;
  if (done) return;
  done = true;
  host::ViewerHooks hooks;
  hooks.modelRenderBegin = &ModelRenderBegin;
  hooks.modelRenderEnd = &ModelRenderEnd;
  host::SetViewerHooks(hooks);
}

bool IsActive(FBManipulator* m) { return m && !m->IsDeleting() && m->Active.GetPropertyValue(); }
}  // namespace

bool Open(int pWidth, int pHeight, std::string& pError) {
  if (pWidth < 1 || pHeight < 1 || pWidth > kMaxPaneSide || pHeight > kMaxPaneSide) {
    pError = "the pane must be 1 to " + std::to_string(kMaxPaneSide) + " pixels a side, not " + std::to_string(pWidth) +
             " x " + std::to_string(pHeight);
    return false;
  }
  Viewer& v = TheViewer();
  InstallHooks();
  // Compared before MakeCurrent, which is given the new size.
  if (v.context.Width() != pWidth || v.context.Height() != pHeight) v.frameValid = false;
  // Noted before MakeCurrent creates the context. The draw buffer is read only from a new context,
  // since a manipulator may have changed it in a used one.
  bool fresh = !v.context.IsCreated();
  if (!v.context.MakeCurrent(pWidth, pHeight, pError)) return false;
  if (fresh) glGetIntegerv(GL_DRAW_BUFFER, &v.drawBuffer);
  host::SetViewerPaneSize(pWidth, pHeight);
  return true;
}

bool IsOpen() { return TheViewer().context.IsCreated(); }

// Lets go of the handles without deleting the camera or the manipulators, and puts the pane size
// back to its default. The frame count runs on.
void Close() {
  Viewer& v = TheViewer();
  v.context.Destroy();
  v.frameValid = false;
  v.camera.Clear();
  v.manipulators.clear();
  v.redrawOnEvaluate = false;
  host::SetViewerPaneSize(kDefaultPaneWidth, kDefaultPaneHeight);
}

void SetViewingCamera(FBCamera* pCamera) {
  TheViewer().camera = pCamera;
  TheViewer().frameValid = false;
}

// A camera that is being deleted counts as none, so the next frame falls back to the default
// perspective.
FBCamera* GetViewingCamera() {
  FBPlug* p = TheViewer().camera.GetPlug();
  auto* c = static_cast<FBComponent*>(p);
  return c && !c->IsDeleting() ? static_cast<FBCamera*>(c) : nullptr;
}

void SetRedrawOnEvaluate(bool pOn) { TheViewer().redrawOnEvaluate = pOn; }
bool GetRedrawOnEvaluate() { return TheViewer().redrawOnEvaluate; }

std::vector<FBManipulator*> GetManipulators() {
  std::vector<FBManipulator*> out;
  FBScene& scene = FBScene::TheOne();
  for (int i = 0; i < scene.Components.GetCount(); ++i) {
    FBComponent* c = scene.Components[i];
    if (c && c->Is(FBManipulator::TypeInfo) && !c->IsDeleting()) out.push_back(static_cast<FBManipulator*>(c));
  }
  return out;
}

bool Redraw(std::string& pError) {
  Viewer& v = TheViewer();
  // The SDK's pane size is the one truth: a host may have set it directly.
  int w = 0, h = 0;
  host::GetViewerPaneSize(w, h);
  if (!Open(w, h, pError)) return false;

  ResetGlState(w, h, static_cast<unsigned>(v.drawBuffer));
  v.view = ComputeSceneView(GetViewingCamera(), w, h);
  DrawScene(v.view, w, h, v.buffers);

  // Handles: a manipulator may delete another one while drawing.
  std::vector<HdlFBPlug> order;
  for (FBManipulator* m : GetManipulators()) order.emplace_back(m);
  v.inFrame = true;
  for (HdlFBPlug& handle : order) {
    auto* m = static_cast<FBManipulator*>(static_cast<FBComponent*>(handle.GetPlug()));
    if (!IsActive(m)) continue;
    // Repeated for each manipulator, so that state left by one does not reach the next.
    ResetGlState(w, h, static_cast<unsigned>(v.drawBuffer));
    // An exception stops here: the remaining manipulators still draw, and inFrame is cleared at
    // the end.
    try {
      m->ViewExpose();
    } catch (...) {
      host::Log("\"%s\": ViewExpose threw", m->Name.GetData().c_str());
    }
    // ViewExpose may have deleted its own manipulator; m must not be touched after that.
    if (!handle.Ok()) continue;
    // The open pairs have to be closed while inFrame is still true, as ModelRenderEnd would
    // otherwise return without popping its matrices and attributes.
    if (m->IsRenderingModel()) {
      host::Log("\"%s\": FBModelRenderBegin without FBModelRenderEnd in ViewExpose; closed by the viewer",
                m->Name.GetData().c_str());
      while (m->IsRenderingModel()) m->FBModelRenderEnd();
    }
  }
  v.inFrame = false;
  glFinish();
  v.frameValid = true;
  ++v.frames;
  return true;
}

std::uint64_t GetFrameCount() { return TheViewer().frames; }

// Draws only when the last frame is out of date or of another size. On failure the output
// arguments are left alone.
bool ReadFrame(std::vector<std::uint8_t>& pRgb, int& pWidth, int& pHeight, std::string& pError) {
  Viewer& v = TheViewer();
  int w = 0, h = 0;
  host::GetViewerPaneSize(w, h);
  bool sameSize = w == v.context.Width() && h == v.context.Height();
  if ((!v.frameValid || !sameSize) && !Redraw(pError)) return false;
  v.context.ReadRgbTopRowFirst(pRgb);
  pWidth = v.context.Width();
  pHeight = v.context.Height();
  return true;
}

bool Screenshot(const std::string& pPath, std::string& pError) {
  std::vector<std::uint8_t> rgb;
  int w = 0, h = 0;
  return ReadFrame(rgb, w, h, pError) && WritePngRgb(pPath, w, h, rgb, pError);
}

bool Pointer(int pX, int pY, FBInputType pAction, int pButton, int pModifier, std::string& pError, bool* pUsed) {
  int w = 0, h = 0;
  host::GetViewerPaneSize(w, h);
  // Coordinates run from 0 to size - 1: in a 640 x 480 pane, x = 639 is accepted and 640 refused,
  // before any manipulator sees the input.
  if (pX < 0 || pY < 0 || pX >= w || pY >= h) {
    pError = "the point (" + std::to_string(pX) + ", " + std::to_string(pY) + ") is outside the " + std::to_string(w) +
             " x " + std::to_string(h) + " pane";
    return false;
  }
  bool used = false, fed = false;
  std::vector<HdlFBPlug> order;
  for (FBManipulator* m : GetManipulators()) order.emplace_back(m);
  for (HdlFBPlug& handle : order) {
    auto* m = static_cast<FBManipulator*>(static_cast<FBComponent*>(handle.GetPlug()));
    if (!IsActive(m)) continue;
    fed = true;
    try {
      // ViewInput stands left of the ||, so every active manipulator gets the event even after
      // another has used it.
      used = m->ViewInput(pX, pY, pAction, pButton, pModifier) || used;
    } catch (...) {
      host::Log("\"%s\": ViewInput threw", m->Name.GetData().c_str());
    }
  }
  // Set before the redraw, so the answer reaches the caller even when drawing fails.
  if (pUsed) *pUsed = used;
  // A viewer redraws on pointer input: an immediate-mode overlay sees a press
  // only in a frame, so a press and a release with no frame between would be
  // no click at all.
  return !fed || Redraw(pError);
}

// Finds or creates the one manipulator kept for pEntry and sets its Active property. Switching off
// an entry that has none creates it as well, inactive. Returns null with pError set when the entry
// is unknown, cannot be created or is of the wrong type.
FBManipulator* SwitchManipulator(const std::string& pEntry, bool pOn, std::string& pError) {
  static const char* const kGroup = "Manipulators";
  Viewer& v = TheViewer();
  // operator[] adds an empty handle for a new name, which is why each failure path below erases
  // the entry again.
  auto* m = static_cast<FBManipulator*>(static_cast<FBComponent*>(v.manipulators[pEntry].GetPlug()));
  if (!m || m->IsDeleting()) {
    if (!host::FindClass(kGroup, pEntry)) {
      pError = "no manipulator \"" + pEntry + "\" is registered (in \"" + kGroup + "\")";
      v.manipulators.erase(pEntry);
      return nullptr;
    }
    FBComponent* made = host::CreateObject(kGroup, pEntry, pEntry, pError);
    if (!made) {
      v.manipulators.erase(pEntry);
      return nullptr;
    }
    if (!made->Is(FBManipulator::TypeInfo)) {
      pError = "\"" + pEntry + "\" is registered as a manipulator but made a " + made->ClassName();
      // The object exists by now but is no manipulator, so it is deleted here; its class name has
      // already gone into the message.
      made->FBDelete();
      v.manipulators.erase(pEntry);
      return nullptr;
    }
    m = static_cast<FBManipulator*>(made);
    v.manipulators[pEntry] = m;
  }
  m->Active = pOn;
  v.frameValid = false;
  if (pOn && !m->ViewerText.GetData().IsEmpty())
    host::Log("manipulator \"%s\": %s", pEntry.c_str(), m->ViewerText.GetData().c_str());
  return m;
}

}  // namespace viewer
}  // namespace orhost

// Under LeakSanitizer: Mesa's OSMesa keeps the framebuffer records of
// OSMesaMakeCurrent until the process ends, which is no leak of ours. Every
// program that links the viewer (orhost, the tests) gets this suppression;
// here and not in a file of its own, as an unreferenced object of a static
// library is never linked.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  // LeakSanitizer calls this hook by its fixed name and ignores leaks whose stack matches the
  // pattern.
  return "leak:libOSMesa.so\n";
}
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
  // Keeps the list of matched suppressions out of the program's output.
  return "print_suppressions=0";
}
#endif
