#include "script.h"
#include "viewer_commands.h"
#include "script_files.h"

#include "panel_commands.h"

#include <fbsdk/fbhost.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <thread>

using namespace ORSDK2015;

namespace orhost {

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"create", "\"GROUP\" \"ENTRY\" NAME", "instantiate a registered class under the name NAME"},
      {"set", "OBJECT \"Property\" VALUE...", "set a property as the user would (vectors: several numbers)"},
      {"get", "OBJECT \"Property\"", "print a property's value"},
      {"action", "OBJECT \"Property\"", "press an action property"},
      {"evaluate", "N [--rate HZ] [--realtime]", "N evaluations, 1/HZ apart (default: the transport's rate), "
                                                 "an idle tick after each; --realtime paces them on the clock"},
      {"idle", "", "one idle tick"},
      {"play", "", "start playback"},
      {"stop", "", "stop playback (ends a recording)"},
      {"record", "on|off", "record mode"},
      {"fps", "RATE", "the transport's frame rate (23.976, 24, 25, 29.97, 30, 50, 60, … frames per second)"},
      {"goto", "TIME", "move the current time (seconds, <n>f frames or HH:MM:SS:FF)"},
      {"answer", "BUTTON", "queue the answer to the next message box (a button's text or number)"},
      {"filepopup", "PATH", "queue the answer to the next file dialog (\"\" cancels)"},
      {"menu", "\"LABEL\" PATH", "run a menu item's command with a file"},
      {"select", "OBJECT [on|off]", "select an object (on: also the host's current object)"},
      {"delete", "OBJECT", "delete an object"},
      {"dump", "OBJECT", "print all properties with values and flags"},
      {"trace", "", "print the trace lines written since the last trace command"},
      {"list", "", "print the registered classes, menu items, scene objects and models"},
      // The viewer (viewer_commands.cpp).
      {"viewer", "W H [CAMERA]", "size the viewer pane and choose the camera to look through (none: a view that "
                                 "frames the scene); from now on every evaluation redraws"},
      {"manipulator", "\"ENTRY\" on|off", "switch a registered manipulator on (created on first use) or off"},
      {"redraw", "[N]", "draw the viewer N times (default once): the scene, then the active manipulators"},
      {"screenshot", "FILE", "write the framebuffer as a PNG file: the last frame drawn (redraw first to see "
                                   "later changes; a new one when the pane, camera or manipulators changed)"},
      {"mouse", "X Y move|press|release|double [BUTTON]", "a pointer event at pane coordinates (origin top left), "
                                                          "BUTTON 1 unless given"},
      {"current", "", "print the host's current object"},
  };
  static const std::vector<Command> all = [] {
    std::vector<Command> c = commands;
    c.insert(c.end(), FileCommands().begin(), FileCommands().end());
    // Panels (panel_commands.cpp).
    c.insert(c.end(), PanelCommands().begin(), PanelCommands().end());
    return c;
  }();
  return all;
}

bool Tokenize(const std::string& pLine, std::vector<std::string>& pArgs, std::string& pError) {
  pArgs.clear();
  std::size_t i = 0, n = pLine.size();
  while (i < n) {
    while (i < n && (pLine[i] == ' ' || pLine[i] == '\t' || pLine[i] == '\r')) ++i;
    if (i >= n || pLine[i] == '#') break;
    std::string arg;
    if (pLine[i] == '"') {
      ++i;
      bool closed = false;
      while (i < n) {
        char c = pLine[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < n && (pLine[i] == '"' || pLine[i] == '\\')) c = pLine[i++];
        arg += c;
      }
      if (!closed) {
        pError = "unterminated quote";
        return false;
      }
      if (i < n && pLine[i] != ' ' && pLine[i] != '\t' && pLine[i] != '\r') {
        pError = "a quoted argument must be followed by a space";
        return false;
      }
    } else {
      while (i < n && pLine[i] != ' ' && pLine[i] != '\t' && pLine[i] != '\r') arg += pLine[i++];
    }
    pArgs.push_back(arg);
  }
  return true;
}

bool ScriptRunner::Run(std::istream& pIn, const std::string& pSource, std::string& pError) {
  std::string line;
  int number = 0;
  while (std::getline(pIn, line)) {
    ++number;
    std::string why;
    bool ok = RunLine(line, why);
    // Into a pipe the stream is fully buffered: a reader would see nothing until the end.
    mOut.flush();
    if (!ok) {
      pError = pSource + ":" + std::to_string(number) + ": " + why;
      return false;
    }
  }
  return true;
}

bool ScriptRunner::RunLine(const std::string& pLine, std::string& pError) {
  std::vector<std::string> args;
  if (!Tokenize(pLine, args, pError)) return false;
  if (args.empty()) return true;
  return Execute(args, pError);
}

namespace {
FBComponent* Find(const std::string& pName, std::string& pError) {
  FBComponent* c = FBScene::TheOne().FindComponent(pName.c_str());
  if (!c) pError = "no object named \"" + pName + "\"";
  return c;
}

FBProperty* FindProperty(FBComponent* pObject, const std::string& pName, std::string& pError) {
  FBProperty* p = pObject->PropertyList.Find(pName.c_str());
  if (!p) pError = "\"" + pObject->LongName.GetData().str() + "\" has no property \"" + pName + "\"";
  return p;
}

const char* KindName(FBPropertyType t) {
  switch (t) {
    case kFBPT_int: return "int";
    case kFBPT_bool: return "bool";
    case kFBPT_charptr: return "string";
    case kFBPT_enum: return "enum";
    case kFBPT_Time: return "time";
    case kFBPT_double: return "double";
    case kFBPT_Action: return "action";
    case kFBPT_object: return "object";
    case kFBPT_Reference: return "reference";
    case kFBPT_Vector2D: return "vector2";
    case kFBPT_Vector3D: return "vector3";
    case kFBPT_Vector4D: return "vector4";
    default: return "?";
  }
}

std::string Flags(FBProperty* p) {
  std::string f;
  auto add = [&](const char* t) { f += f.empty() ? t : std::string(",") + t; };
  if (p->GetPropertyFlag(kFBPropertyFlagHide)) add("hidden");
  if (p->GetPropertyFlag(kFBPropertyFlagLocked)) add("locked");
  if (p->GetPropertyFlag(kFBPropertyFlagNotSavable)) add("not-savable");
  if (p->GetPropertyFlag(kFBPropertyFlagReadOnly)) add("read-only");
  if (p->IsAnimated()) add("animated");
  if (p->IsReferenceProperty()) add("reference");
  if (p->IsUserProperty()) add("user");
  if (p->HasMinMax()) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "range %g%s..%g%s", p->GetMin(), p->IsMinClamp() ? "!" : "", p->GetMax(),
                  p->IsMaxClamp() ? "!" : "");
    add(buf);
  }
  return f;
}

bool ParseCount(const std::string& t, long long lo, long long hi, long long& v) {
  char* end = nullptr;
  errno = 0;
  v = std::strtoll(t.c_str(), &end, 10);
  return !t.empty() && end && *end == '\0' && errno == 0 && v >= lo && v <= hi;
}

bool ParseOnOff(const std::string& t, bool& v) {
  if (t == "on") v = true;
  else if (t == "off") v = false;
  else return false;
  return true;
}
}  // namespace

bool ScriptRunner::Execute(const std::vector<std::string>& a, std::string& pError) {
  const std::string& cmd = a[0];
  const Command* known = nullptr;
  for (const Command& c : Commands())
    if (cmd == c.name) known = &c;
  if (!known) {
    pError = "unknown command \"" + cmd + "\" (orhost --help lists the commands)";
    return false;
  }
  auto usage = [&]() {
    pError = std::string("usage: ") + known->name + " " + known->arguments;
    return false;
  };
  std::size_t n = a.size() - 1;
  if (IsViewerCommand(cmd))
    return RunViewerCommand(a, std::string("usage: ") + known->name + " " + known->arguments, mOut, pError);
  bool fileOk = false;
  if (RunFileCommand(a, mOut, pError, fileOk)) return fileOk;
  if (IsPanelCommand(cmd)) return RunPanelCommand(a, mOut, pError);

  if (cmd == "create") {
    if (n != 3) return usage();
    if (FBScene::TheOne().FindComponent(a[3].c_str())) {
      pError = "an object named \"" + a[3] + "\" exists already";
      return false;
    }
    return host::CreateObject(a[1], a[2], a[3], pError) != nullptr;
  }
  if (cmd == "set") {
    if (n < 3) return usage();
    FBComponent* o = Find(a[1], pError);
    FBProperty* p = o ? FindProperty(o, a[2], pError) : nullptr;
    if (!p) return false;
    if (p->GetPropertyFlag(kFBPropertyFlagReadOnly) || p->GetPropertyFlag(kFBPropertyFlagLocked)) {
      pError = "\"" + a[2] + "\" cannot be changed (" + Flags(p) + ")";
      return false;
    }
    if (p->GetPropertyType() == kFBPT_Action) {
      pError = "\"" + a[2] + "\" is an action: use the action command";
      return false;
    }
    std::string value = a[3];
    for (std::size_t i = 4; i < a.size(); ++i) value += " " + a[i];
    std::string why;
    if (!p->SetText(value.c_str(), why)) {
      pError = "bad value for \"" + a[2] + "\": " + why;
      return false;
    }
    return true;
  }
  if (cmd == "get") {
    if (n != 2) return usage();
    FBComponent* o = Find(a[1], pError);
    FBProperty* p = o ? FindProperty(o, a[2], pError) : nullptr;
    if (!p) return false;
    mOut << a[1] << " \"" << a[2] << "\" = " << p->AsText() << "\n";
    return true;
  }
  if (cmd == "action") {
    if (n != 2) return usage();
    FBComponent* o = Find(a[1], pError);
    FBProperty* p = o ? FindProperty(o, a[2], pError) : nullptr;
    if (!p) return false;
    if (p->GetPropertyType() != kFBPT_Action) {
      pError = "\"" + a[2] + "\" is not an action";
      return false;
    }
    std::string why;
    return p->SetText("", why);
  }
  if (cmd == "evaluate") {
    long long count;
    if (n < 1 || !ParseCount(a[1], 0, 10000000, count)) return usage();
    double rate = FBTime::FramesPerSecond(kFBTimeModeDefault);
    bool realtime = false;
    for (std::size_t i = 2; i < a.size(); ++i) {
      if (a[i] == "--realtime") {
        realtime = true;
      } else if (a[i] == "--rate" && i + 1 < a.size()) {
        char* end = nullptr;
        rate = std::strtod(a[++i].c_str(), &end);
        if (!end || *end != '\0' || !(rate > 0.0 && rate <= 100000.0)) {
          pError = "the rate must be a number of evaluations per second in (0, 100000]";
          return false;
        }
      } else {
        return usage();
      }
    }
    FBTime step;
    step.SetSecondDouble(1.0 / rate);
    auto start = std::chrono::steady_clock::now();
    FBTime startSystem = host::GetSystemTime();
    for (long long i = 0; i < count; ++i) {
      if (realtime) {
        std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(i + 1) / rate));
        FBTime now;
        now.SetSecondDouble(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        FBTime stepNow = startSystem + now - host::GetSystemTime();
        host::AdvanceTime(stepNow);
      } else {
        host::AdvanceTime(step);
      }
      host::Evaluate();
      if (!RedrawAfterEvaluation(pError)) return false;
      host::RunIdle();
    }
    return true;
  }
  if (cmd == "idle" || cmd == "play" || cmd == "stop" || cmd == "trace" || cmd == "list") {
    if (n != 0) return usage();
    if (cmd == "idle") host::RunIdle();
    if (cmd == "play") FBPlayerControl::TheOne().Play();
    if (cmd == "stop") FBPlayerControl::TheOne().Stop();
    if (cmd == "trace")
      for (const std::string& l : host::TakeNewTraceLines()) mOut << l << "\n";
    if (cmd == "list") {
      for (const host::RegisteredClass& c : host::GetRegistry())
        mOut << "class \"" << c.group << "\" \"" << c.entry << "\"\n";
      for (FBMenuItem* m : host::GetMenuItems()) mOut << "menu \"" << m->Label.GetData().c_str() << "\"\n";
      FBScene& s = FBScene::TheOne();
      for (int i = 0; i < s.Components.GetCount(); ++i)
        mOut << "object " << s.Components[i]->LongName.GetData().c_str() << " (" << s.Components[i]->ClassName()
             << ")\n";
      ListModels(mOut);
    }
    return true;
  }
  if (cmd == "record") {
    bool on;
    if (n != 1 || !ParseOnOff(a[1], on)) return usage();
    FBPlayerControl::TheOne().Record(on);
    return true;
  }
  if (cmd == "fps") {
    char* end = nullptr;
    double rate = n == 1 ? std::strtod(a[1].c_str(), &end) : 0.0;
    if (n != 1 || !end || *end != '\0') return usage();
    for (FBTimeMode mode : {kFBTimeMode1000Frames, kFBTimeMode120Frames, kFBTimeMode100Frames,
                            kFBTimeMode96Frames, kFBTimeMode72Frames, kFBTimeMode60Frames, kFBTimeMode5994Frames,
                            kFBTimeMode50Frames, kFBTimeMode48Frames, kFBTimeMode30Frames, kFBTimeMode2997Frames,
                            kFBTimeMode25Frames, kFBTimeMode24Frames, kFBTimeMode23976Frames}) {
      if (std::fabs(FBTime::FramesPerSecond(mode) - rate) < 1e-3) {
        FBPlayerControl::TheOne().SetTransportFps(mode);
        return true;
      }
    }
    pError = "no time mode runs at " + a[1] + " frames per second";
    return false;
  }
  if (cmd == "goto") {
    if (n != 1) return usage();
    FBTime t;
    std::string why;
    if (!detail::FromText(a[1].c_str(), t, why) || t.IsInfinite()) {
      pError = why.empty() ? "the time must be finite" : why;
      return false;
    }
    FBPlayerControl::TheOne().Goto(t);
    return true;
  }
  if (cmd == "answer" || cmd == "filepopup") {
    if (n != 1) return usage();
    if (cmd == "answer") {
      if (a[1].empty()) return usage();
      host::QueueMessageBoxAnswer(a[1]);
    } else {
      host::QueueFilePopupAnswer(a[1]);
    }
    return true;
  }
  if (cmd == "menu") {
    if (n != 2) return usage();
    FBMenuItem* m = host::FindMenuItem(a[1]);
    if (!m) {
      pError = "no active menu item labelled \"" + a[1] + "\"";
      return false;
    }
    if (!m->Execute(a[2].c_str())) host::Log("menu item \"%s\" reported failure", a[1].c_str());
    return true;
  }
  if (cmd == "select") {
    bool on = true;
    if (n < 1 || n > 2 || (n == 2 && !ParseOnOff(a[2], on))) return usage();
    FBComponent* o = Find(a[1], pError);
    if (!o) return false;
    if (on)
      o->HardSelect();
    else
      o->Selected = false;
    return true;
  }
  if (cmd == "delete") {
    if (n != 1) return usage();
    FBComponent* o = Find(a[1], pError);
    if (!o) return false;
    o->FBDelete();
    return true;
  }
  if (cmd == "dump") {
    if (n != 1) return usage();
    FBComponent* o = Find(a[1], pError);
    if (!o) return false;
    mOut << o->LongName.GetData().c_str() << " (" << o->ClassName() << ")\n";
    for (int i = 0; i < o->PropertyList.GetCount(); ++i) {
      FBProperty* p = o->PropertyList[i];
      std::string flags = Flags(p);
      mOut << "  \"" << p->GetName() << "\" " << KindName(p->GetPropertyType()) << " = " << p->AsText();
      if (!flags.empty()) mOut << "  [" << flags << "]";
      mOut << "\n";
    }
    return true;
  }
  return usage();
}

}  // namespace orhost
