/*
 * Turns the words of a script line into calls on the viewer. Each handler checks its word count
 * and values, answers a malformed line through Usage(), and otherwise hands over to viewer
 * functions that fill c.error when they fail. Pane, camera and redraw switch live behind those
 * functions, so the handlers keep nothing between calls. The viewer command turns on the switch
 * that RedrawAfterEvaluation reads later.
 */
#include "viewer_commands.h"

#include <orhost/viewer.h>

#include <fbsdk/fbhost.h>

#include <cerrno>
#include <cstdlib>
#include <ostream>

using namespace ORSDK2015;

namespace orhost {

namespace {
// Takes the whole word or nothing: "12px", an empty word or a value outside lo..hi gives false and
// leaves v alone, so a caller's default survives.
bool ParseInt(const std::string& t, long lo, long hi, int& v) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success; a stale value would reject a
  // good number.
  errno = 0;
  long x = std::strtol(t.c_str(), &end, 10);
  if (t.empty() || !end || *end != '\0' || errno != 0 || x < lo || x > hi) return false;
  // The bounds passed by the callers here all fit an int, so narrowing loses nothing.
  v = static_cast<int>(x);
  return true;
}
}  // namespace

// With the switch off this succeeds without drawing, and pError stays untouched.
bool RedrawAfterEvaluation(std::string& pError) { return !viewer::GetRedrawOnEvaluate() || viewer::Redraw(pError); }

namespace {

// Size and camera name are checked before the viewer is touched, so a refused line leaves pane,
// camera and redraw switch as they were.
bool Viewer(const CommandCall& c) {
  const std::vector<std::string>& a = c.args;
  const std::size_t n = c.Count();
  int w = 0, h = 0;
  if (n < 2 || n > 3 || !ParseInt(a[1], 1, viewer::kMaxPaneSide, w) || !ParseInt(a[2], 1, viewer::kMaxPaneSide, h))
    return c.Usage();
  FBCamera* camera = nullptr;
  // An empty third word counts as no camera: the pointer stays null, which selects the default
  // view.
  if (n == 3 && !a[3].empty()) {
    FBComponent* found = FBScene::TheOne().FindComponent(a[3].c_str());
    // The type test has to come before the static_cast below, which checks nothing itself.
    if (!found || !found->Is(FBCamera::TypeInfo)) {
      c.error = found ? "\"" + a[3] + "\" is not a camera" : "no camera named \"" + a[3] + "\"";
      return false;
    }
    camera = static_cast<FBCamera*>(found);
  }
  if (!viewer::Open(w, h, c.error)) return false;
  viewer::SetViewingCamera(camera);
  viewer::SetRedrawOnEvaluate(true);
  return true;
}

bool Manipulator(const CommandCall& c) {
  const std::vector<std::string>& a = c.args;
  if (c.Count() != 2 || (a[2] != "on" && a[2] != "off")) return c.Usage();
  return viewer::SwitchManipulator(a[1], a[2] == "on", c.error) != nullptr;
}

// "redraw 3" draws three frames, stopping at the first that fails; 0 is refused as bad usage.
bool Redraw(const CommandCall& c) {
  const std::size_t n = c.Count();
  int count = 1;
  if (n > 1 || (n == 1 && !ParseInt(c.args[1], 1, 100000, count))) return c.Usage();
  for (int i = 0; i < count; ++i)
    if (!viewer::Redraw(c.error)) return false;
  return true;
}

bool Screenshot(const CommandCall& c) {
  if (c.Count() != 1 || c.args[1].empty()) return c.Usage();
  return viewer::Screenshot(c.args[1], c.error);
}

// The wide coordinate range lets "mouse -5 10 move" through parsing, so that viewer::Pointer
// reports the point outside the pane instead of a usage error here.
bool Mouse(const CommandCall& c) {
  static const struct {
    const char* name;
    FBInputType type;
  } kActions[] = {{"move", kFBMotionNotify},
                  {"press", kFBButtonPress},
                  {"release", kFBButtonRelease},
                  {"double", kFBButtonDoubleClick}};
  const std::vector<std::string>& a = c.args;
  const std::size_t n = c.Count();
  int x = 0, y = 0, button = 1;
  if (n < 3 || n > 4 || !ParseInt(a[1], -1000000, 1000000, x) || !ParseInt(a[2], -1000000, 1000000, y) ||
      (n == 4 && !ParseInt(a[4], 0, 32, button)))
    return c.Usage();
  // An unknown action word matches no row and falls through to the usage error.
  for (const auto& action : kActions)
    if (a[3] == action.name) return viewer::Pointer(x, y, action.type, button, 0, c.error);
  return c.Usage();
}

// Having no current object is not a failure: the line then ends after the equals sign.
bool Current(const CommandCall& c) {
  if (c.Count() != 0) return c.Usage();
  FBComponent* current = host::GetCurrentObject();
  c.out << "current = " << (current ? current->LongName.GetData().c_str() : "") << "\n";
  return true;
}

}  // namespace

// Built on the first call and returned by reference afterwards.
const std::vector<Command>& ViewerCommands() {
  static const std::vector<Command> commands = {
      {"viewer", "W H [CAMERA]",
       "size the viewer pane and choose the camera to look through (none: a view that "
       "frames the scene); from now on every evaluation redraws",
       Viewer},
      {"manipulator", "\"ENTRY\" on|off", "switch a registered manipulator on (created on first use) or off",
       Manipulator},
      {"redraw", "[N]", "draw the viewer N times (default once): the scene, then the active manipulators", Redraw},
      {"screenshot", "FILE",
       "write the framebuffer as a PNG file: the last frame drawn (redraw first to see "
       "later changes; a new one when the pane, camera or manipulators changed)",
       Screenshot},
      {"mouse", "X Y move|press|release|double [BUTTON]",
       "a pointer event at pane coordinates (origin top left), "
       "BUTTON 1 unless given",
       Mouse},
      {"current", "", "print the host's current object", Current},
  };
  return commands;
}

}  // namespace orhost
