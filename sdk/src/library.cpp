#include "state.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace ORSDK2015 {

// LoadPlugin finds a library's objects by comparing the length of this list before and after
// opening it, so each object has to append itself here.
FBLibraryBase::FBLibraryBase() { detail::State().announcedLibraries.push_back(this); }

// Closing a library destroys its static objects, so the pointer is taken out of both the announced
// list and any library that still holds it.
FBLibraryBase::~FBLibraryBase() {
  auto& a = detail::State().announcedLibraries;
  a.erase(std::remove(a.begin(), a.end(), this), a.end());
  for (detail::Library& lib : detail::State().libraries)
    lib.objects.erase(std::remove(lib.objects.begin(), lib.objects.end(), this), lib.objects.end());
}

// Group and entry together are the key, so one entry name may appear in two groups, while a
// repeated pair is refused and the first registration stays. A null description or icon is stored
// as empty text. The unnamed bool is ignored.
bool FBObject_Register(const char* pGroupName, const char* pEntryName, const char* pDescription,
                       FBObjectCreationFn pCreationFunction, bool, const char* pIconFilename) {
  if (!pGroupName || !*pGroupName || !pEntryName || !*pEntryName || !pCreationFunction) {
    host::Log("FBObject_Register: group, entry and creation function are required");
    return false;
  }
  auto& reg = detail::State().registry;
  for (const host::RegisteredClass& c : reg)
    if (c.group == pGroupName && c.entry == pEntryName) {
      host::Log("FBObject_Register: \"%s\" / \"%s\" is registered already", pGroupName, pEntryName);
      return false;
    }
  // The last field is the owner's index, by which ForgetRegistrations later finds the entry.
  // LoadPlugin sets it back to -1 when it ends.
  reg.push_back({pGroupName, pEntryName, pDescription ? pDescription : "", pIconFilename ? pIconFilename : "",
                 pCreationFunction, detail::State().loadingLibrary});
  return true;
}

namespace host {

bool ListExportedSymbols(const std::string& pPath, const std::string& pPrefix, std::vector<std::string>& pNames,
                         std::string& pError) {
  pNames.clear();
  std::ifstream in(std::filesystem::u8path(pPath), std::ios::binary);
  if (!in) {
    pError = "cannot open " + pPath;
    return false;
  }
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!platform::ReadExportedFunctions(data, pPath, pNames, pError)) return false;
  std::vector<std::string> kept;
  for (const std::string& n : pNames)
    if (n.compare(0, pPrefix.size(), pPrefix) == 0) kept.push_back(n);
  pNames.swap(kept);
  std::sort(pNames.begin(), pNames.end());
  pNames.erase(std::unique(pNames.begin(), pNames.end()), pNames.end());
  return true;
}

namespace {
// The values index kHookNames, so both lists must keep the same order.
enum Hook { kInit, kOpen, kReady, kClose, kRelease };
const char* const kHookNames[] = {"LibInit", "LibOpen", "LibReady", "LibClose", "LibRelease"};

// Calls one hook on the library's objects and stops at the first that returns false or throws.
// Objects that are not an FBLibrary are passed over.
bool RunHook(detail::Library& lib, Hook hook) {
  // A copy, because a hook that destroys an announced object changes lib.objects during the loop.
  std::vector<FBLibraryBase*> objects = lib.objects;
  for (FBLibraryBase* o : objects) {
    auto* l = dynamic_cast<FBLibrary*>(o);
    if (!l) continue;
    bool ok = false;
    try {
      switch (hook) {
        case kInit: ok = l->LibInit(); break;
        case kOpen: ok = l->LibOpen(); break;
        case kReady: ok = l->LibReady(); break;
        case kClose: ok = l->LibClose(); break;
        case kRelease: ok = l->LibRelease(); break;
      }
    } catch (...) {
      Log("%s: %s threw", lib.path.c_str(), kHookNames[hook]);
      ok = false;
    }
    if (!ok) {
      Log("%s: %s returned false", lib.path.c_str(), kHookNames[hook]);
      return false;
    }
  }
  return true;
}

void ForgetRegistrations(int index) {
  auto& reg = detail::State().registry;
  reg.erase(std::remove_if(reg.begin(), reg.end(), [&](const RegisteredClass& c) { return c.library == index; }),
            reg.end());
}

// Hook results are ignored here, since unloading goes on regardless. The entry itself stays in the
// list, so the indices of other libraries hold; the caller removes it.
void Unload(std::size_t index, bool runCloseHooks) {
  detail::Library& lib = detail::State().libraries[index];
  if (runCloseHooks) {
    RunHook(lib, kClose);
    RunHook(lib, kRelease);
  }
  // Creation functions point into the library's code, so they must be gone before it is closed.
  ForgetRegistrations(static_cast<int>(index));
  void* handle = lib.handle;
  lib.handle = nullptr;
  lib.objects.clear();
  std::string why;
  if (handle && !platform::CloseLibrary(handle, why)) Log("unloading %s: %s", lib.path.c_str(), why.c_str());
}
}  // namespace

bool LoadPlugin(const std::string& pPath, std::string& pError) {
  detail::HostState& s = detail::State();
  std::vector<std::string> entries, init;
  if (!ListExportedSymbols(pPath, "EntryPoint", entries, pError) ||
      !ListExportedSymbols(pPath, "LIBRARY_INIT", init, pError))
    return false;
  // Loading runs a library's static initialisation: only plug-ins are loaded.
  if (entries.empty() && init.empty()) {
    pError = pPath + " is not a plug-in (it exports neither LIBRARY_INIT nor an EntryPoint function)";
    return false;
  }
  std::size_t index = s.libraries.size();
  std::size_t announcedBefore = s.announcedLibraries.size();
  // The entry goes in before the library is opened, so that registrations made by static
  // initialisation already have a valid index.
  s.libraries.push_back({pPath, nullptr, {}, entries});
  s.loadingLibrary = static_cast<int>(index);
  void* handle = platform::OpenLibrary(pPath, pError);
  if (!handle) {
    // Static initialisation may have registered classes before the load failed.
    ForgetRegistrations(static_cast<int>(index));
    s.libraries.pop_back();
    s.loadingLibrary = -1;
    return false;
  }
  detail::Library& lib = s.libraries[index];
  lib.handle = handle;
  for (std::size_t i = announcedBefore; i < s.announcedLibraries.size(); ++i)
    lib.objects.push_back(s.announcedLibraries[i]);

  bool ok = true;
  try {
    if (auto init = reinterpret_cast<FBLibraryInitFn>(platform::FindSymbol(handle, "LIBRARY_INIT"))) {
      if (!init(nullptr)) {
        pError = pPath + ": LIBRARY_INIT returned false";
        ok = false;
      }
    }
    for (std::size_t i = 0; ok && i < entries.size(); ++i) {
      auto entry = reinterpret_cast<FBEntryPointFn>(platform::FindSymbol(handle, entries[i].c_str()));
      if (entry) entry(kFBDllLoad);
    }
  } catch (...) {
    pError = pPath + ": an entry point threw";
    ok = false;
  }
  // Each hook runs over all objects before the next begins: every LibInit comes before the first
  // LibOpen.
  for (Hook h : {kInit, kOpen, kReady}) {
    if (!ok) break;
    if (!RunHook(s.libraries[index], h)) {
      pError = pPath + ": " + kHookNames[h] + " failed";
      ok = false;
    }
  }
  s.loadingLibrary = -1;
  if (!ok) {
    // Start-up did not finish, so the close and release hooks are not run.
    Unload(index, false);
    s.libraries.erase(s.libraries.begin() + static_cast<std::ptrdiff_t>(index));
    return false;
  }
  Log("loaded %s (%zu entry point%s)", pPath.c_str(), entries.size(), entries.size() == 1 ? "" : "s");
  return true;
}

// Returns how many plug-ins loaded. One failure does not stop the rest: each is logged, and the
// first is kept in pError, which can therefore be set even when the count is above zero.
int LoadPluginFolder(const std::string& pFolder, std::string& pError) {
  std::vector<std::string> names, files;
  std::string why;
  if (!platform::ListFolder(pFolder, names, why)) {
    pError = "cannot read the plug-in folder " + pFolder + ": " + why;
    return 0;
  }
  const std::string suffix = platform::kLibrarySuffix;
  for (const std::string& n : names)
    if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
      files.push_back(pFolder + "/" + n);
  // Folder listings come in no fixed order; sorting makes the load order repeatable.
  std::sort(files.begin(), files.end());
  AddPluginPath(pFolder);
  int loaded = 0;
  for (const std::string& f : files) {
    std::string err;
    if (LoadPlugin(f, err))
      ++loaded;
    else {
      Log("%s", err.c_str());
      if (pError.empty()) pError = err;
    }
  }
  return loaded;
}

std::vector<LoadedLibrary> GetLoadedPlugins() {
  std::vector<LoadedLibrary> out;
  for (const detail::Library& l : detail::State().libraries)
    if (l.handle) out.push_back({l.path, l.entryPoints});
  return out;
}

// Components go first, while the code of their classes is still mapped. Libraries then go in
// reverse load order: with three, the indices are 2, 1, 0.
void UnloadAllPlugins() {
  DeleteAllComponents();
  auto& libs = detail::State().libraries;
  for (std::size_t i = libs.size(); i-- > 0;) Unload(i, true);
  libs.clear();
}

}  // namespace host
}  // namespace ORSDK2015
