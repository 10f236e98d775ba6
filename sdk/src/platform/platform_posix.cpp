#include "platform/platform.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ORSDK2015::platform {

const char kLibrarySuffix[] = ".so";
const char kSeparator = '/';

void* OpenLibrary(const std::string& pPath, std::string& pError) {
  // RTLD_NOW makes a missing symbol fail here rather than at its first call; RTLD_LOCAL keeps one
  // plug-in's symbols from resolving those of another.
  void* handle = dlopen(pPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    pError = "cannot load " + pPath + ": " + (why ? why : "unknown error");
  }
  return handle;
}

void* FindSymbol(void* pHandle, const char* pName) { return dlsym(pHandle, pName); }

bool CloseLibrary(void* pHandle, std::string& pError) {
  if (dlclose(pHandle) == 0) return true;
  const char* why = dlerror();
  pError = why ? why : "unknown error";
  return false;
}

// Walks the section table to the dynamic symbol tables and appends the names of functions defined
// in them. Names may repeat, and pNames can be partly filled when an error is returned.
bool ReadExportedFunctions(const std::vector<char>& pImage, const std::string& pPath, std::vector<std::string>& pNames,
                           std::string& pError) {
  // Written as a subtraction so that huge values cannot wrap: with 100 bytes, offset 90 and length
  // 20 fail because 20 is more than the 10 left.
  auto fits = [&](std::uint64_t off, std::uint64_t len) { return off <= pImage.size() && len <= pImage.size() - off; };
  if (!fits(0, sizeof(Elf64_Ehdr)) || std::memcmp(pImage.data(), ELFMAG, SELFMAG) != 0 ||
      pImage[EI_CLASS] != ELFCLASS64) {
    pError = pPath + " is not a 64-bit ELF library";
    return false;
  }
  Elf64_Ehdr eh;
  // Headers are copied out, as an offset in the file need not be aligned for the structure.
  std::memcpy(&eh, pImage.data(), sizeof eh);
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || !fits(eh.e_shoff, std::uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr))) {
    pError = pPath + ": damaged section table";
    return false;
  }
  auto section = [&](std::size_t i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, pImage.data() + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
    return sh;
  };
  for (std::size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sym = section(i);
    if (sym.sh_type != SHT_DYNSYM) continue;
    // sh_link names the section holding this table's strings, so it must be a valid index before
    // it is followed.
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
      std::memcpy(&s, pImage.data() + sym.sh_offset + k * sizeof(Elf64_Sym), sizeof s);
      // An undefined section marks an import, not an export. Data symbols and local ones are
      // dropped as well.
      if (s.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(s.st_info) != STT_FUNC ||
          (ELF64_ST_BIND(s.st_info) != STB_GLOBAL && ELF64_ST_BIND(s.st_info) != STB_WEAK) || s.st_name >= str.sh_size)
        continue;
      const char* name = pImage.data() + str.sh_offset + s.st_name;
      std::size_t room = str.sh_size - s.st_name;
      std::size_t len = strnlen(name, room);
      // No terminator before the end of the string table, so the name is skipped.
      if (len == room) continue;
      pNames.push_back(std::string(name, len));
    }
  }
  return true;
}

bool ListFolder(const std::string& pFolder, std::vector<std::string>& pNames, std::string& pError) {
  DIR* dir = opendir(pFolder.c_str());
  if (!dir) {
    pError = std::strerror(errno);
    return false;
  }
  while (dirent* e = readdir(dir)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") pNames.push_back(n);
  }
  closedir(dir);
  return true;
}

bool MakeFolder(const std::string& pPath) { return mkdir(pPath.c_str(), 0755) == 0 || errno == EEXIST; }

std::FILE* OpenFile(const std::string& pPath, const char* pMode) { return std::fopen(pPath.c_str(), pMode); }

bool RemoveFile(const std::string& pPath) { return std::remove(pPath.c_str()) == 0; }

bool MoveOver(const std::string& pFrom, const std::string& pTo, std::string& pError) {
  // rename replaces an existing target atomically, but fails when the two paths are on different
  // file systems.
  if (std::rename(pFrom.c_str(), pTo.c_str()) == 0) return true;
  pError = std::strerror(errno);
  return false;
}

namespace {
std::string Stamp(const struct stat& pStat) {
  return std::to_string(pStat.st_dev) + ":" + std::to_string(pStat.st_ino) + ":" + std::to_string(pStat.st_size) + ":" +
         std::to_string(pStat.st_mtim.tv_sec) + "." + std::to_string(pStat.st_mtim.tv_nsec);
}
}  // namespace

FileRead ReadRegularFile(const std::string& pPath, std::size_t pLimit, std::string& pBytes, std::string& pStamp,
                         std::string& pError) {
  pBytes.clear();
  pStamp.clear();
  int fd = open(pPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return FileRead::kMissing;
    pError = std::strerror(errno);
    return FileRead::kFailed;
  }
  struct stat st {};
  FileRead result = FileRead::kRead;
  if (fstat(fd, &st) != 0) {
    pError = std::strerror(errno);
    result = FileRead::kFailed;
  } else if (!S_ISREG(st.st_mode)) {
    result = FileRead::kNotRegular;
  } else if (static_cast<std::uintmax_t>(st.st_size) > pLimit) {
    result = FileRead::kTooLarge;
  }
  // One byte more than the limit tells a file that grew meanwhile.
  char buffer[16384];
  while (result == FileRead::kRead) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      pError = std::strerror(errno);
      result = FileRead::kFailed;
    } else if (n == 0) {
      break;
    } else if (pBytes.size() + static_cast<std::size_t>(n) > pLimit) {
      result = FileRead::kTooLarge;
    } else {
      pBytes.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fd);
  if (result != FileRead::kRead) pBytes.clear();
  if (result == FileRead::kRead) pStamp = Stamp(st);
  return result;
}

std::string FileStamp(const std::string& pPath) {
  struct stat st {};
  return stat(pPath.c_str(), &st) == 0 ? Stamp(st) : std::string();
}

bool IsSeparator(char pChar) { return pChar == '/'; }

bool IsAbsolute(const std::string& pPath) { return !pPath.empty() && pPath[0] == '/'; }

std::string ExecutablePath() {
  char buf[4096];
  // readlink writes no terminator, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// XDG_CONFIG_HOME wins, then HOME; a variable set to empty text counts as unset.
std::string DefaultConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (xdg && *xdg) return std::string(xdg) + "/orhost";
  if (home && *home) return std::string(home) + "/.config/orhost";
  return "/tmp/orhost";
}

std::string TempFolder() {
  const char* t = std::getenv("TMPDIR");
  return (t && *t) ? t : "/tmp";
}

std::string SystemFontFolder() { return "/usr/share/fonts/truetype"; }

void AskLargePages(void* pBegin, std::size_t pBytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(pBegin) + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(pBegin) + pBytes) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);  // refused: nothing changes
#else
  (void)pBegin;
  (void)pBytes;
#endif
}

}  // namespace ORSDK2015::platform
