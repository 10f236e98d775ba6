#include "state.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace ORSDK2015 {

FBLibraryBase::FBLibraryBase() { detail::State().announcedLibraries.push_back(this); }

FBLibraryBase::~FBLibraryBase() {
  auto& a = detail::State().announcedLibraries;
  a.erase(std::remove(a.begin(), a.end(), this), a.end());
  for (detail::Library& lib : detail::State().libraries)
    lib.objects.erase(std::remove(lib.objects.begin(), lib.objects.end(), this), lib.objects.end());
}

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
  reg.push_back({pGroupName, pEntryName, pDescription ? pDescription : "", pIconFilename ? pIconFilename : "",
                 pCreationFunction, detail::State().loadingLibrary});
  return true;
}

namespace host {

bool ListExportedSymbols(const std::string& pPath, const std::string& pPrefix, std::vector<std::string>& pNames,
                         std::string& pError) {
  pNames.clear();
  std::ifstream in(pPath, std::ios::binary);
  if (!in) {
    pError = "cannot open " + pPath;
    return false;
  }
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto fits = [&](std::uint64_t off, std::uint64_t len) { return off <= data.size() && len <= data.size() - off; };
  if (!fits(0, sizeof(Elf64_Ehdr)) || std::memcmp(data.data(), ELFMAG, SELFMAG) != 0 ||
      data[EI_CLASS] != ELFCLASS64) {
    pError = pPath + " is not a 64-bit ELF library";
    return false;
  }
  Elf64_Ehdr eh;
  std::memcpy(&eh, data.data(), sizeof eh);
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || !fits(eh.e_shoff, std::uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr))) {
    pError = pPath + ": damaged section table";
    return false;
  }
  auto section = [&](std::size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, data.data() + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
    return sh;
  };
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sym = section(i);
    if (sym.sh_type != SHT_DYNSYM) continue;
    if (sym.sh_link >= eh.e_shnum || !fits(sym.sh_offset, sym.sh_size) || sym.sh_entsize != sizeof(Elf64_Sym)) {
      pError = pPath + ": damaged symbol table";
      return false;
    }
    Elf64_Shdr str = section(sym.sh_link);
    if (!fits(str.sh_offset, str.sh_size)) {
      pError = pPath + ": damaged string table";
      return false;
    }
    for (std::uint64_t k = 0; k < sym.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym s;
      std::memcpy(&s, data.data() + sym.sh_offset + k * sizeof(Elf64_Sym), sizeof s);
      if (s.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(s.st_info) != STT_FUNC ||
          (ELF64_ST_BIND(s.st_info) != STB_GLOBAL && ELF64_ST_BIND(s.st_info) != STB_WEAK) || s.st_name >= str.sh_size)
        continue;
      const char* name = data.data() + str.sh_offset + s.st_name;
      std::size_t room = str.sh_size - s.st_name;
      std::size_t len = strnlen(name, room);
      if (len == room) continue;
      std::string n(name, len);
      if (n.compare(0, pPrefix.size(), pPrefix) == 0) pNames.push_back(n);
    }
  }
  std::sort(pNames.begin(), pNames.end());
  pNames.erase(std::unique(pNames.begin(), pNames.end()), pNames.end());
  return true;
}

namespace {
enum Hook { kInit, kOpen, kReady, kClose, kRelease };
const char* const kHookNames[] = {"LibInit", "LibOpen", "LibReady", "LibClose", "LibRelease"};

bool RunHook(detail::Library& lib, Hook hook) {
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

void Unload(std::size_t index, bool runCloseHooks) {
  detail::Library& lib = detail::State().libraries[index];
  if (runCloseHooks) {
    RunHook(lib, kClose);
    RunHook(lib, kRelease);
  }
  ForgetRegistrations(static_cast<int>(index));
  void* handle = lib.handle;
  lib.handle = nullptr;
  lib.objects.clear();
  if (handle && dlclose(handle) != 0) Log("dlclose %s: %s", lib.path.c_str(), dlerror());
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
  s.libraries.push_back({pPath, nullptr, {}, entries});
  s.loadingLibrary = static_cast<int>(index);
  void* handle = dlopen(pPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    pError = "cannot load " + pPath + ": " + (why ? why : "unknown error");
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
    if (auto init = reinterpret_cast<FBLibraryInitFn>(dlsym(handle, "LIBRARY_INIT"))) {
      if (!init(nullptr)) {
        pError = pPath + ": LIBRARY_INIT returned false";
        ok = false;
      }
    }
    for (std::size_t i = 0; ok && i < entries.size(); ++i) {
      auto entry = reinterpret_cast<FBEntryPointFn>(dlsym(handle, entries[i].c_str()));
      if (entry) entry(kFBDllLoad);
    }
  } catch (...) {
    pError = pPath + ": an entry point threw";
    ok = false;
  }
  for (Hook h : {kInit, kOpen, kReady}) {
    if (!ok) break;
    if (!RunHook(s.libraries[index], h)) {
      pError = pPath + ": " + kHookNames[h] + " failed";
      ok = false;
    }
  }
  s.loadingLibrary = -1;
  if (!ok) {
    Unload(index, false);
    s.libraries.erase(s.libraries.begin() + static_cast<std::ptrdiff_t>(index));
    return false;
  }
  Log("loaded %s (%zu entry point%s)", pPath.c_str(), entries.size(), entries.size() == 1 ? "" : "s");
  return true;
}

int LoadPluginFolder(const std::string& pFolder, std::string& pError) {
  DIR* dir = opendir(pFolder.c_str());
  if (!dir) {
    pError = "cannot read the plug-in folder " + pFolder + ": " + std::strerror(errno);
    return 0;
  }
  std::vector<std::string> files;
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    if (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0) files.push_back(pFolder + "/" + n);
  }
  closedir(dir);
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

void UnloadAllPlugins() {
  DeleteAllComponents();
  auto& libs = detail::State().libraries;
  for (std::size_t i = libs.size(); i-- > 0;) Unload(i, true);
  libs.clear();
}

}  // namespace host
}  // namespace ORSDK2015
