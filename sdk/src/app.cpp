#include "state.h"

#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ORSDK2015 {

namespace {
constexpr std::size_t kMaxKeptTraceLines = 10000;
constexpr std::size_t kKeptErrorLines = 64;

std::string Format(const char* pFormat, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, pFormat, copy);
  va_end(copy);
  if (n < 0) return "(unformattable trace text)";
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(&out[0], out.size(), pFormat, args);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

void WriteTrace(const std::string& text) {
  detail::HostState& s = detail::State();
  if (s.traceStderr) std::fputs(text.c_str(), stderr);
  std::string path = s.traceFileSet ? s.traceFile : detail::ConfigFolderEnsured() + platform::kSeparator + "trace.txt";
  if (path != s.traceFpPath) {
    if (s.traceFp) std::fclose(s.traceFp);
    s.traceFp = path.empty() ? nullptr : platform::OpenFile(path, "a");
    s.traceFpPath = path;
  }
  if (s.traceFp) {
    std::fputs(text.c_str(), s.traceFp);
    std::fflush(s.traceFp);
  }
  s.partialTrace += text;
  std::size_t nl;
  while ((nl = s.partialTrace.find('\n')) != std::string::npos) {
    s.newTrace.push_back(s.partialTrace.substr(0, nl));
    if (s.newTrace.back().rfind("[ERROR", 0) == 0) {
      if (!s.traceStderr && s.errorTraceStderr) std::fprintf(stderr, "%s\n", s.newTrace.back().c_str());
      s.errorTrace.push_back(s.newTrace.back());
      ++s.errorTraceCount;
      if (s.errorTrace.size() > kKeptErrorLines) s.errorTrace.pop_front();
    }
    s.partialTrace.erase(0, nl + 1);
  }
  if (s.newTrace.size() > kMaxKeptTraceLines) {
    std::size_t drop = s.newTrace.size() - kMaxKeptTraceLines;
    s.newTrace.erase(s.newTrace.begin(), s.newTrace.begin() + static_cast<std::ptrdiff_t>(drop));
    s.newTrace.front() = "[host] (older trace lines dropped)";
  }
}

std::size_t LastSeparator(const std::string& pPath) {
  for (std::size_t i = pPath.size(); i-- > 0;)
    if (platform::IsSeparator(pPath[i])) return i;
  return std::string::npos;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}
}  // namespace

void FBTrace(const char* pFormat, ...) {
  if (!pFormat) return;
  va_list args;
  va_start(args, pFormat);
  std::string text = Format(pFormat, args);
  va_end(args);
  WriteTrace(text);
}

void host::Log(const char* pFormat, ...) {
  va_list args;
  va_start(args, pFormat);
  std::string text = Format(pFormat, args);
  va_end(args);
  WriteTrace("[host] " + text + "\n");
}

bool FBMergeTransactionIsOn() { return detail::State().merge; }

std::string detail::ConfigFolderEnsured() {
  HostState& s = State();
  if (s.configFolder.empty()) {
    const char* dir = std::getenv("ORHOST_CONFIG_DIR");
    s.configFolder = dir && *dir ? std::string(dir) : platform::DefaultConfigFolder();
  }
  if (s.configFolderMade != s.configFolder && host::MakeFolders(s.configFolder)) s.configFolderMade = s.configFolder;
  return s.configFolder;
}

bool host::MakeFolders(const std::string& pPath) {
  if (pPath.empty()) return false;
  // Every prefix that ends before a separator is a folder to have, so "/a/b"
  // and "C:\a\b" alike; a drive or share root is made by nobody, and
  // failing to make it is harmless.
  for (std::size_t i = 1; i <= pPath.size(); ++i) {
    if (i < pPath.size() && !platform::IsSeparator(pPath[i])) continue;
    if (platform::IsSeparator(pPath[i - 1])) continue;
    std::string part = pPath.substr(0, i);
    if (part.size() == 2 && part[1] == ':') continue;
    if (!platform::MakeFolder(part) && i == pPath.size()) return false;
  }
  return true;
}

bool host::MoveFileOver(const std::string& pFrom, const std::string& pTo, std::string& pError) {
  return platform::MoveOver(pFrom, pTo, pError);
}

std::FILE* host::OpenFile(const std::string& pPath, const char* pMode) { return platform::OpenFile(pPath, pMode); }

bool host::RemoveFile(const std::string& pPath) { return platform::RemoveFile(pPath); }

bool host::IsAbsolutePath(const std::string& pPath) { return platform::IsAbsolute(pPath); }

std::string host::SystemFontFolder() { return platform::SystemFontFolder(); }

// ---- FBConfigFile -------------------------------------------------------------

FBConfigFile::FBConfigFile(const char* pFileName, bool pShared, bool pReadOnly) : mReadOnly(pReadOnly) {
  std::string name = pFileName ? pFileName : "";
  if (!name.empty() && name[0] == '@') {
    std::string file = name.substr(1);
    if (file.empty() || LastSeparator(file) != std::string::npos || file == "." || file == "..") {
      host::Log("configuration file name \"%s\" is not a plain file name", name.c_str());
      return;
    }
    std::string folder = pShared ? detail::State().appFolder + "/config" : detail::ConfigFolderEnsured();
    mPath = folder + platform::kSeparator + file;
  } else {
    mPath = name;
  }
  Load();
}

bool FBConfigFile::Refuse(const char* pWhy) {
  mRefused = pWhy;
  host::Log("configuration file %s is left as it is: %s; nothing is read from it or written to it", mPath.c_str(),
            pWhy);
  return false;
}

bool FBConfigFile::Load() {
  mSections.clear();
  mRefused.clear();
  mByteOrderMark = false;
  if (mPath.empty()) return false;
  std::string bytes, error;
  switch (platform::ReadRegularFile(mPath, kMaxBytes, bytes, mStamp, error)) {
    case platform::FileRead::kRead: break;
    case platform::FileRead::kMissing: return false;
    case platform::FileRead::kNotRegular: return Refuse("it is not a regular file");
    case platform::FileRead::kTooLarge: return Refuse("it is larger than a settings file can be (1 MiB)");
    case platform::FileRead::kFailed: return Refuse(("it cannot be read (" + error + ")").c_str());
  }
  if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)
    return Refuse("it is UTF-16 text, which is not read (save it as UTF-8)");
  const std::size_t nul = bytes.find('\0');
  if (nul != std::string::npos) {
    const std::string line = std::to_string(std::count(bytes.begin(), bytes.begin() + nul, '\n') + 1);
    return Refuse(("it holds a NUL byte (line " + line + "): it is not UTF-8 text").c_str());
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    mByteOrderMark = true;
    bytes.erase(0, 3);
  }
  std::istringstream in(bytes);
  std::string line, comment;
  Section* current = nullptr;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = Trim(line);
    if (t.empty()) continue;
    if (t[0] == ';') {
      comment = Trim(t.substr(1));
    } else if (t[0] == '[' && t.back() == ']') {
      mSections.push_back({t.substr(1, t.size() - 2), {}});
      current = &mSections.back();
      comment.clear();
    } else if (line.find('=') != std::string::npos && current) {
      std::size_t eq = line.find('=');
      std::string value = line.substr(eq + 1);
      if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      current->entries.push_back({Trim(line.substr(0, eq)), value, comment});
      comment.clear();
    } else {
      host::Log("%s:%d: line ignored (neither [section], ; comment nor key = value)", mPath.c_str(), number);
    }
  }
  return true;
}

bool FBConfigFile::Save(std::string& pError) const {
  std::size_t cut = LastSeparator(mPath);
  std::string folder = mPath.substr(0, cut == std::string::npos ? 0 : cut);
  if (!folder.empty()) host::MakeFolders(folder);
  std::string tmp = mPath + ".tmp";
  {
    std::ofstream out(std::filesystem::u8path(tmp), std::ios::trunc);
    if (!out) {
      pError = std::strerror(errno);
      return false;
    }
    if (mByteOrderMark) out << "\xEF\xBB\xBF";
    for (std::size_t i = 0; i < mSections.size(); ++i) {
      if (i) out << "\n";
      out << "[" << mSections[i].name << "]\n";
      for (const Entry& e : mSections[i].entries) {
        if (!e.comment.empty()) out << "; " << e.comment << "\n";
        out << e.key << " = " << e.value << "\n";
      }
    }
    if (!out.flush()) {
      // A full disk: the half-written copy must not stay beside the file it was to replace.
      pError = std::strerror(errno);
      out.close();
      platform::RemoveFile(tmp);
      return false;
    }
  }
  if (host::MoveFileOver(tmp, mPath, pError)) return true;
  platform::RemoveFile(tmp);
  return false;
}

const char* FBConfigFile::Get(const char* pSection, const char* pKey, const char* pDefault) {
  std::string section = pSection ? pSection : "", key = pKey ? pKey : "";
  for (const Section& s : mSections)
    if (s.name == section)
      for (const Entry& e : s.entries)
        if (e.key == key) {
          mReturned = e.value;
          return mReturned.c_str();
        }
  return pDefault;
}

bool FBConfigFile::Set(const char* pSection, const char* pKey, const char* pValue, const char* pComment) {
  auto bad = [](const char* t, const char* forbidden) { return !t || !*t || std::strpbrk(t, forbidden) != nullptr; };
  if (mReadOnly || mPath.empty() || !mRefused.empty()) return false;
  std::string value = pValue ? pValue : "";
  std::string comment = pComment ? pComment : "";
  if (bad(pSection, "[]\n\r") || bad(pKey, "=;[\n\r") || Trim(pKey) != pKey ||
      value.find_first_of("\n\r") != std::string::npos || comment.find_first_of("\n\r") != std::string::npos) {
    host::Log("%s: refused to store [%s] %s: names must be one-line, values one line", mPath.c_str(),
              pSection ? pSection : "", pKey ? pKey : "");
    return false;
  }
  // Another writer's keys are kept: the file is read again when it changed.
  if (platform::FileStamp(mPath) != mStamp) Load();
  if (!mRefused.empty()) return false;
  // A file edited by hand may repeat a section or a key: the entry changed is
  // the one Get reads, the first; a new key goes to the first such section.
  Section* section = nullptr;
  Entry* entry = nullptr;
  for (Section& s : mSections) {
    if (s.name != pSection) continue;
    if (!section) section = &s;
    for (Entry& e : s.entries)
      if (!entry && e.key == pKey) {
        section = &s;
        entry = &e;
      }
  }
  if (!section) {
    mSections.push_back({pSection, {}});
    section = &mSections.back();
  }
  if (!entry) {
    section->entries.push_back({pKey, "", ""});
    entry = &section->entries.back();
  }
  entry->value = value;
  if (pComment) entry->comment = Trim(comment);
  std::string why;
  if (!Save(why)) {
    host::Log("cannot write the configuration file %s: %s", mPath.c_str(), why.c_str());
    return false;
  }
  mStamp = platform::FileStamp(mPath);
  return true;
}

// ---- Dialogs ------------------------------------------------------------------

int FBMessageBox(const char* pBoxTitle, const char* pMessage, const char* pButton1Str, const char* pButton2Str,
                 const char* pButton3Str, int pDefaultButton, int) {
  std::vector<std::string> buttons;
  for (const char* b : {pButton1Str, pButton2Str, pButton3Str}) {
    if (!b) break;
    buttons.push_back(b);
  }
  std::string title = pBoxTitle ? pBoxTitle : "", message = pMessage ? pMessage : "";
  if (buttons.empty()) {
    host::Log("message box \"%s\" without buttons: \"%s\"", title.c_str(), message.c_str());
    return 0;
  }
  auto& queue = detail::State().boxAnswers;
  int chosen = pDefaultButton >= 1 && pDefaultButton <= static_cast<int>(buttons.size()) ? pDefaultButton : 1;
  std::string how = "default";
  if (!queue.empty()) {
    std::string answer = queue.front();
    queue.pop_front();
    int found = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (Lower(buttons[i]) == Lower(answer)) found = static_cast<int>(i) + 1;
    if (!found) {
      char* end = nullptr;
      long n = std::strtol(answer.c_str(), &end, 10);
      if (end && *end == '\0' && !answer.empty() && n >= 1 && n <= static_cast<long>(buttons.size()))
        found = static_cast<int>(n);
    }
    if (found) {
      chosen = found;
      how = "answered";
    } else {
      how = "answer \"" + answer + "\" matches no button, default";
    }
  }
  host::Log("message box \"%s\": \"%s\" -> \"%s\" (%s)", title.c_str(), message.c_str(),
            buttons[static_cast<std::size_t>(chosen - 1)].c_str(), how.c_str());
  return chosen;
}

bool FBFilePopup::Execute() {
  auto& queue = detail::State().fileAnswers;
  const char* kind = Style == kFBFilePopupSave ? "save" : "open";
  if (queue.empty() || queue.front().empty()) {
    if (!queue.empty()) queue.pop_front();
    host::Log("file dialog (%s, \"%s\", %s): cancelled", kind, Caption.c_str(), Filter.c_str());
    return false;
  }
  std::string path = queue.front();
  queue.pop_front();
  std::size_t slash = LastSeparator(path);
  FullFilename = path;
  Path = slash == std::string::npos ? std::string() : path.substr(0, slash);
  FileName = slash == std::string::npos ? path : path.substr(slash + 1);
  host::Log("file dialog (%s, \"%s\", %s): \"%s\"", kind, Caption.c_str(), Filter.c_str(), path.c_str());
  return true;
}

FBFbxOptions::FBFbxOptions(bool pLoad, const char* pFileName, void*) : FileName(pFileName), mLoad(pLoad) {}

FBApplication& FBApplication::TheOne() {
  static FBApplication* one = new FBApplication;
  return *one;
}

bool FBApplication::FileSave(const char* pFileName, FBFbxOptions* pOptions) {
  host::FileSaveHook hook = detail::State().fileSave;
  if (!pFileName || !*pFileName) {
    host::Log("FileSave without a file name");
    return false;
  }
  if (!hook) {
    host::Log("cannot save \"%s\": this host has no scene saver", pFileName);
    return false;
  }
  return hook(pFileName, pOptions);
}

// ---- FBSystem -----------------------------------------------------------------

namespace {
FBTime GetLocal(HIObject) { return detail::State().localTime; }
FBTime GetSystem(HIObject) { return detail::State().systemTime; }
FBString GetAppPath(HIObject) {
  detail::HostState& s = detail::State();
  if (s.appFolder.empty()) {
    std::string exe = platform::ExecutablePath();
    std::size_t slash = LastSeparator(exe);
    s.appFolder = slash == std::string::npos ? "." : exe.substr(0, slash);
  }
  return s.appFolder;
}
FBString GetConfigPath(HIObject) { return detail::ConfigFolderEnsured(); }
FBString GetTempPath(HIObject) { return platform::TempFolder(); }
}  // namespace

FBSystem::FBSystem() : Scene(&FBScene::TheOne()) {
  static FBTake* take = new FBTake("Take 001");
  CurrentTake = take;
  LocalTime.CreateInternal(nullptr, "LocalTime", &GetLocal);
  SystemTime.CreateInternal(nullptr, "SystemTime", &GetSystem);
  ApplicationPath.CreateInternal(nullptr, "ApplicationPath", &GetAppPath);
  UserConfigPath.CreateInternal(nullptr, "UserConfigPath", &GetConfigPath);
  TempPath.CreateInternal(nullptr, "TempPath", &GetTempPath);
  for (FBProperty* p :
       std::initializer_list<FBProperty*>{&LocalTime, &SystemTime, &ApplicationPath, &UserConfigPath, &TempPath})
    p->ModifyPropertyFlag(kFBPropertyFlagReadOnly, true);
}

FBSystem& FBSystem::TheOne() {
  static FBSystem* one = new FBSystem;
  return *one;
}

const FBStringList& FBSystem::GetPluginPath() const { return detail::State().pluginPaths; }

}  // namespace ORSDK2015
