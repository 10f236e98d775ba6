#include "script.h"
#include "viewer_commands.h"
#include "scene_file_commands.h"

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
  if (t == "on")
    v = true;
  else if (t == "off")
    v = false;
  else
    return false;
  return true;
}
bool Create(const CommandCall& c) {
  const std::vector<std::string>& a = c.args;
  if (c.Count() != 3) return c.Usage();
  if (FBScene::TheOne().FindComponent(a[3].c_str())) {
    c.error = "an object named \"" + a[3] + "\" exists already";
    return false;
  }
  return host::CreateObject(a[1], a[2], a[3], c.error) != nullptr;
}

bool Set(const CommandCall& c) {
  const std::vector<std::string>& a = c.args;
  if (c.Count() < 3) return c.Usage();
  FBComponent* o = Find(a[1], c.error);
  FBProperty* p = o ? FindProperty(o, a[2], c.error) : nullptr;
  if (!p) return false;
  if (p->GetPropertyFlag(kFBPropertyFlagReadOnly) || p->GetPropertyFlag(kFBPropertyFlagLocked)) {
    c.error = "\"" + a[2] + "\" cannot be changed (" + Flags(p) + ")";
    return false;
  }
  if (p->GetPropertyType() == kFBPT_Action) {
    c.error = "\"" + a[2] + "\" is an action: use the action command";
    return false;
  }
  std::string value = a[3];
  for (std::size_t i = 4; i < a.size(); ++i) value += " " + a[i];
  std::string why;
  if (!p->SetText(value.c_str(), why)) {
    c.error = "bad value for \"" + a[2] + "\": " + why;
    return false;
  }
  return true;
}

bool Get(const CommandCall& c) {
  const std::vector<std::string>& a = c.args;
  if (c.Count() != 2) return c.Usage();
  FBComponent* o = Find(a[1], c.error);
  FBProperty* p = o ? FindProperty(o, a[2], c.error) : nullptr;
  if (!p) return false;
  c.out << a[1] << " \"" << a[2] << "\" = " << p->AsText() << "\n";
  return true;
}

bool Action(const CommandCall& c) {
  const std::vector<std::string>& a = c.args;
  if (c.Count() != 2) return c.Usage();
  FBComponent* o = Find(a[1], c.error);
  FBProperty* p = o ? FindProperty(o, a[2], c.error) : nullptr;
  if (!p) return false;
  if (p->GetPropertyType() != kFBPT_Action) {
    c.error = "\"" + a[2] + "\" is not an action";
    return false;
  }
  std::string why;
  return p->SetText("", why);
}

bool Evaluate(const CommandCall& c) {
  const std::vector<std::string>& a = c.args;
  long long count;
  if (c.Count() < 1 || !ParseCount(a[1], 0, 10000000, count)) return c.Usage();
  double rate = FBTime::FramesPerSecond(kFBTimeModeDefault);
  bool realtime = false;
  for (std::size_t i = 2; i < a.size(); ++i) {
    if (a[i] == "--realtime") {
      realtime = true;
    } else if (a[i] == "--rate" && i + 1 < a.size()) {
      char* end = nullptr;
      rate = std::strtod(a[++i].c_str(), &end);
      if (!end || *end != '\0' || !(rate > 0.0 && rate <= 100000.0)) {
        c.error = "the rate must be a number of evaluations per second in (0, 100000]";
        return false;
      }
    } else {
      return c.Usage();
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
    if (!RedrawAfterEvaluation(c.error)) return false;
    host::RunIdle();
  }
  return true;
}

bool Idle(const CommandCall& c) {
  if (c.Count() != 0) return c.Usage();
  host::RunIdle();
  return true;
}

bool Play(const CommandCall& c) {
  if (c.Count() != 0) return c.Usage();
  FBPlayerControl::TheOne().Play();
  return true;
}

bool Stop(const CommandCall& c) {
  if (c.Count() != 0) return c.Usage();
  FBPlayerControl::TheOne().Stop();
  return true;
}

bool Trace(const CommandCall& c) {
  if (c.Count() != 0) return c.Usage();
  for (const std::string& l : host::TakeNewTraceLines()) c.out << l << "\n";
  return true;
}

bool List(const CommandCall& c) {
  if (c.Count() != 0) return c.Usage();
  for (const host::RegisteredClass& r : host::GetRegistry())
    c.out << "class \"" << r.group << "\" \"" << r.entry << "\"\n";
  for (FBMenuItem* m : host::GetMenuItems()) c.out << "menu \"" << m->Label.GetData().c_str() << "\"\n";
  FBScene& s = FBScene::TheOne();
  for (int i = 0; i < s.Components.GetCount(); ++i)
    c.out << "object " << s.Components[i]->LongName.GetData().c_str() << " (" << s.Components[i]->ClassName() << ")\n";
  ListModels(c.out);
  return true;
}

bool Record(const CommandCall& c) {
  bool on;
  if (c.Count() != 1 || !ParseOnOff(c.args[1], on)) return c.Usage();
  FBPlayerControl::TheOne().Record(on);
  return true;
}

bool Fps(const CommandCall& c) {
  const std::vector<std::string>& a = c.args;
  char* end = nullptr;
  double rate = c.Count() == 1 ? std::strtod(a[1].c_str(), &end) : 0.0;
  if (c.Count() != 1 || !end || *end != '\0') return c.Usage();
  for (FBTimeMode mode :
       {kFBTimeMode1000Frames, kFBTimeMode120Frames, kFBTimeMode100Frames, kFBTimeMode96Frames, kFBTimeMode72Frames,
        kFBTimeMode60Frames, kFBTimeMode5994Frames, kFBTimeMode50Frames, kFBTimeMode48Frames, kFBTimeMode30Frames,
        kFBTimeMode2997Frames, kFBTimeMode25Frames, kFBTimeMode24Frames, kFBTimeMode23976Frames}) {
    if (std::fabs(FBTime::FramesPerSecond(mode) - rate) < 1e-3) {
      FBPlayerControl::TheOne().SetTransportFps(mode);
      return true;
    }
  }
  c.error = "no time mode runs at " + a[1] + " frames per second";
  return false;
}

bool Goto(const CommandCall& c) {
  if (c.Count() != 1) return c.Usage();
  FBPlayerControl& player = FBPlayerControl::TheOne();
  // The playback range's ends, as a host's transport buttons go to them.
  if (c.args[1] == "start" || c.args[1] == "stop") {
    player.Goto(c.args[1] == "start" ? player.LoopStart.GetData() : player.LoopStop.GetData());
    return true;
  }
  FBTime t;
  std::string why;
  if (!detail::FromText(c.args[1].c_str(), t, why) || t.IsInfinite()) {
    c.error = why.empty() ? "the time must be finite" : why;
    return false;
  }
  player.Goto(t);
  return true;
}

bool Answer(const CommandCall& c) {
  if (c.Count() != 1 || c.args[1].empty()) return c.Usage();
  host::QueueMessageBoxAnswer(c.args[1]);
  return true;
}

bool FilePopup(const CommandCall& c) {
  if (c.Count() != 1) return c.Usage();
  host::QueueFilePopupAnswer(c.args[1]);
  return true;
}

bool Menu(const CommandCall& c) {
  const std::vector<std::string>& a = c.args;
  if (c.Count() != 2) return c.Usage();
  FBMenuItem* m = host::FindMenuItem(a[1]);
  if (!m) {
    c.error = "no active menu item labelled \"" + a[1] + "\"";
    return false;
  }
  // A menu item that reports failure, or traces an error, fails the command:
  // a script must not go on as if a failed import had worked.
  const std::size_t errorsBefore = host::ErrorTraceCount();
  const bool ok = m->Execute(a[2].c_str());
  const std::vector<std::string> errors = host::ErrorTraceSince(errorsBefore);
  if (ok && errors.empty()) return true;
  c.error = "menu item \"" + a[1] + "\" failed on \"" + a[2] + "\"";
  if (errors.empty())
    c.error += " (it reported failure)";
  else if (host::ErrorTraceShownOnStderr())
    c.error += " (what it traced is above)";
  else
    for (const std::string& e : errors) c.error += "\n  " + e;
  return false;
}

bool Select(const CommandCall& c) {
  const std::size_t n = c.Count();
  bool on = true;
  if (n < 1 || n > 2 || (n == 2 && !ParseOnOff(c.args[2], on))) return c.Usage();
  FBComponent* o = Find(c.args[1], c.error);
  if (!o) return false;
  if (on)
    o->HardSelect();
  else
    o->Selected = false;
  return true;
}

bool Delete(const CommandCall& c) {
  if (c.Count() != 1) return c.Usage();
  FBComponent* o = Find(c.args[1], c.error);
  if (!o) return false;
  o->FBDelete();
  return true;
}

bool Dump(const CommandCall& c) {
  if (c.Count() != 1) return c.Usage();
  FBComponent* o = Find(c.args[1], c.error);
  if (!o) return false;
  c.out << o->LongName.GetData().c_str() << " (" << o->ClassName() << ")\n";
  for (int i = 0; i < o->PropertyList.GetCount(); ++i) {
    FBProperty* p = o->PropertyList[i];
    std::string flags = Flags(p);
    c.out << "  \"" << p->GetName() << "\" " << KindName(p->GetPropertyType()) << " = " << p->AsText();
    if (!flags.empty()) c.out << "  [" << flags << "]";
    c.out << "\n";
  }
  return true;
}

// The host's own commands; the viewer's, the scene files' and the panels'
// come from their modules, in that order after these.
const std::vector<Command>& HostCommands() {
  static const std::vector<Command> commands = {
      {"create", "\"GROUP\" \"ENTRY\" NAME", "instantiate a registered class under the name NAME", Create},
      {"set", "OBJECT \"Property\" VALUE...", "set a property as the user would (vectors: several numbers)", Set},
      {"get", "OBJECT \"Property\"", "print a property's value", Get},
      {"action", "OBJECT \"Property\"", "press an action property", Action},
      {"evaluate", "N [--rate HZ] [--realtime]",
       "N evaluations, 1/HZ apart (default: the transport's rate), "
       "an idle tick after each; --realtime paces them on the clock",
       Evaluate},
      {"idle", "", "one idle tick", Idle},
      {"play", "", "start playback", Play},
      {"stop", "", "stop playback (ends a recording)", Stop},
      {"record", "on|off", "record mode", Record},
      {"fps", "RATE", "the transport's frame rate (23.976, 24, 25, 29.97, 30, 50, 60, … frames per second)", Fps},
      {"goto", "TIME|start|stop",
       "move the current time (seconds, <n>f frames or HH:MM:SS:FF; start, stop: the playback range's ends)", Goto},
      {"answer", "BUTTON", "queue the answer to the next message box (a button's text or number)", Answer},
      {"filepopup", "PATH", "queue the answer to the next file dialog (\"\" cancels)", FilePopup},
      {"menu", "\"LABEL\" PATH", "run a menu item's command with a file", Menu},
      {"select", "OBJECT [on|off]", "select an object (on: also the host's current object)", Select},
      {"delete", "OBJECT", "delete an object", Delete},
      {"dump", "OBJECT", "print all properties with values and flags", Dump},
      {"trace", "", "print the trace lines written since the last trace command", Trace},
      {"list", "", "print the registered classes, menu items, scene objects and models", List},
  };
  return commands;
}

}  // namespace

bool CommandCall::Usage() const {
  error = std::string("usage: ") + command.name + " " + command.arguments;
  return false;
}

const std::vector<Command>& Commands() {
  static const std::vector<Command> all = [] {
    std::vector<Command> c = HostCommands();
    for (const std::vector<Command>* module : {&ViewerCommands(), &FileCommands(), &PanelCommands()})
      c.insert(c.end(), module->begin(), module->end());
    return c;
  }();
  return all;
}

bool ScriptRunner::Execute(const std::vector<std::string>& a, std::string& pError) {
  for (const Command& c : Commands())
    if (a[0] == c.name) return c.run(CommandCall{c, a, mOut, pError});
  pError = "unknown command \"" + a[0] + "\" (orhost --help lists the commands)";
  return false;
}

}  // namespace orhost
