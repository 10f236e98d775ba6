#include "viewer_commands.h"

#include <orhost/viewer.h>

#include <fbsdk/fbhost.h>

#include <cerrno>
#include <cstdlib>
#include <ostream>

using namespace ORSDK2015;

namespace orhost {

namespace {
bool ParseInt(const std::string& t, long lo, long hi, int& v) {
  char* end = nullptr;
  errno = 0;
  long x = std::strtol(t.c_str(), &end, 10);
  if (t.empty() || !end || *end != '\0' || errno != 0 || x < lo || x > hi) return false;
  v = static_cast<int>(x);
  return true;
}
}  // namespace

bool IsViewerCommand(const std::string& pName) {
  for (const char* c : {"viewer", "manipulator", "redraw", "screenshot", "mouse", "current"})
    if (pName == c) return true;
  return false;
}

bool RedrawAfterEvaluation(std::string& pError) {
  return !viewer::GetRedrawOnEvaluate() || viewer::Redraw(pError);
}

bool RunViewerCommand(const std::vector<std::string>& a, const std::string& pUsage, std::ostream& pOut,
                      std::string& pError) {
  const std::string& cmd = a[0];
  const std::size_t n = a.size() - 1;
  auto usage = [&]() {
    pError = pUsage;
    return false;
  };

  if (cmd == "viewer") {
    int w = 0, h = 0;
    if (n < 2 || n > 3 || !ParseInt(a[1], 1, viewer::kMaxPaneSide, w) || !ParseInt(a[2], 1, viewer::kMaxPaneSide, h))
      return usage();
    FBCamera* camera = nullptr;
    if (n == 3 && !a[3].empty()) {
      FBComponent* c = FBScene::TheOne().FindComponent(a[3].c_str());
      if (!c || !c->Is(FBCamera::TypeInfo)) {
        pError = c ? "\"" + a[3] + "\" is not a camera" : "no camera named \"" + a[3] + "\"";
        return false;
      }
      camera = static_cast<FBCamera*>(c);
    }
    if (!viewer::Open(w, h, pError)) return false;
    viewer::SetViewingCamera(camera);
    viewer::SetRedrawOnEvaluate(true);
    return true;
  }
  if (cmd == "manipulator") {
    if (n != 2 || (a[2] != "on" && a[2] != "off")) return usage();
    return viewer::SwitchManipulator(a[1], a[2] == "on", pError) != nullptr;
  }
  if (cmd == "redraw") {
    int count = 1;
    if (n > 1 || (n == 1 && !ParseInt(a[1], 1, 100000, count))) return usage();
    for (int i = 0; i < count; ++i)
      if (!viewer::Redraw(pError)) return false;
    return true;
  }
  if (cmd == "screenshot") {
    if (n != 1 || a[1].empty()) return usage();
    return viewer::Screenshot(a[1], pError);
  }
  if (cmd == "mouse") {
    static const struct {
      const char* name;
      FBInputType type;
    } kActions[] = {{"move", kFBMotionNotify},
                    {"press", kFBButtonPress},
                    {"release", kFBButtonRelease},
                    {"double", kFBButtonDoubleClick}};
    int x = 0, y = 0, button = 1;
    if (n < 3 || n > 4 || !ParseInt(a[1], -1000000, 1000000, x) || !ParseInt(a[2], -1000000, 1000000, y) ||
        (n == 4 && !ParseInt(a[4], 0, 32, button)))
      return usage();
    for (const auto& action : kActions)
      if (a[3] == action.name) return viewer::Pointer(x, y, action.type, button, 0, pError);
    return usage();
  }
  if (cmd == "current") {
    if (n != 0) return usage();
    FBComponent* c = host::GetCurrentObject();
    pOut << "current = " << (c ? c->LongName.GetData().c_str() : "") << "\n";
    return true;
  }
  return usage();
}

}  // namespace orhost
