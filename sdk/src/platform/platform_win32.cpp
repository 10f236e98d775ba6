#include "platform/platform.h"

#include <windows.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ORSDK2015::platform {

namespace {
// Paths are UTF-8 inside the host; Windows takes them as UTF-16.
std::wstring Wide(const std::string& pText) {
  // The conversion call treats a length of zero as an error, so empty text is answered first.
  if (pText.empty()) return std::wstring();
  // The first call only measures, the second converts. The length is passed explicitly, so no
  // terminator is counted or written.
  int n = MultiByteToWideChar(CP_UTF8, 0, pText.data(), static_cast<int>(pText.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, pText.data(), static_cast<int>(pText.size()), &out[0], n);
  return out;
}

std::string Narrow(const wchar_t* pText, std::size_t pLength) {
  if (pLength == 0) return std::string();
  int n = WideCharToMultiByte(CP_UTF8, 0, pText, static_cast<int>(pLength), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, pText, static_cast<int>(pLength), &out[0], n, nullptr, nullptr);
  return out;
}

std::string Environment(const wchar_t* pName) {
  wchar_t buf[32768];
  // On success the result excludes the terminator; if the buffer is too small it is the size
  // needed. A value not below the buffer size therefore means nothing usable was written.
  DWORD n = GetEnvironmentVariableW(pName, buf, static_cast<DWORD>(sizeof buf / sizeof buf[0]));
  return n > 0 && n < sizeof buf / sizeof buf[0] ? Narrow(buf, n) : std::string();
}

// Drops the line break and full stop that system messages end with and adds the code: error 2
// becomes "The system cannot find the file specified (2)" on an English system.
std::string SystemMessage(DWORD pCode) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, pCode, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n ? Narrow(text, n) : std::string();
  // FormatMessageW allocated this buffer itself, so it has to be released with LocalFree.
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
    out.pop_back();
  return (out.empty() ? std::string("system error") : out) + " (" + std::to_string(pCode) + ")";
}

// Copies a structure out of the image if it fits whole. The subtraction follows the offset check,
// so it cannot wrap, and the copy allows unaligned offsets.
template <typename T>
bool Read(const std::vector<char>& pImage, std::uint64_t pOffset, T& pOut) {
  if (pOffset > pImage.size() || sizeof(T) > pImage.size() - pOffset) return false;
  std::memcpy(&pOut, pImage.data() + pOffset, sizeof(T));
  return true;
}
}  // namespace

const char kLibrarySuffix[] = ".dll";
const char kSeparator = '\\';

void* OpenLibrary(const std::string& pPath, std::string& pError) {
  // The library's own folder first for the DLLs it needs (the SDK's beside the
  // host, its own beside it), as a host that loads from a plug-in folder does.
  HMODULE handle = LoadLibraryExW(Wide(pPath).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!handle) pError = "cannot load " + pPath + ": " + SystemMessage(GetLastError());
  return reinterpret_cast<void*>(handle);
}

void* FindSymbol(void* pHandle, const char* pName) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(pHandle), pName));
}

bool CloseLibrary(void* pHandle, std::string& pError) {
  if (FreeLibrary(static_cast<HMODULE>(pHandle))) return true;
  pError = SystemMessage(GetLastError());
  return false;
}

// Follows the DOS header to the NT headers, the section table and the export directory, then
// appends the names of exported functions. A library without exports succeeds with nothing added.
// On an error pNames may already hold some names.
bool ReadExportedFunctions(const std::vector<char>& pImage, const std::string& pPath, std::vector<std::string>& pNames,
                           std::string& pError) {
  IMAGE_DOS_HEADER dos;
  IMAGE_NT_HEADERS64 nt;
  if (!Read(pImage, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) {
    pError = pPath + " is not a 64-bit Windows library";
    return false;
  }
  // The offset is a signed field; a negative one would turn into a huge unsigned value.
  if (dos.e_lfanew < 0 || !Read(pImage, static_cast<std::uint64_t>(dos.e_lfanew), nt)) {
    pError = pPath + ": damaged headers";
    return false;
  }
  if (nt.Signature != IMAGE_NT_SIGNATURE || nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
    pError = pPath + " is not a 64-bit Windows library";
    return false;
  }
  // The header may declare fewer directories than the structure has room for, so the count is
  // checked before the export entry is used.
  if (nt.OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT) return true;
  const IMAGE_DATA_DIRECTORY exports = nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (exports.VirtualAddress == 0 || exports.Size == 0) return true;

  // The section table starts after the optional header, whose length is taken from the file rather
  // than from the structure's size.
  const std::uint64_t sections = static_cast<std::uint64_t>(dos.e_lfanew) +
                                 offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
  std::vector<IMAGE_SECTION_HEADER> table(nt.FileHeader.NumberOfSections);
  for (std::size_t i = 0; i < table.size(); ++i)
    if (!Read(pImage, sections + i * sizeof(IMAGE_SECTION_HEADER), table[i])) {
      pError = pPath + ": damaged section table";
      return false;
    }
  // An address in the loaded image, as an offset into the file (0: nowhere),
  // and whether it lies in code.
  auto at = [&](std::uint32_t pRva, bool* pCode = nullptr) -> std::uint64_t {
    for (const IMAGE_SECTION_HEADER& s : table) {
      std::uint32_t size = s.Misc.VirtualSize ? s.Misc.VirtualSize : s.SizeOfRawData;
      // The address must also lie within the bytes stored in the file, because a section can be
      // larger in memory than on disk. For a section at address 0x1000 stored at 0x400, address
      // 0x1010 gives offset 0x410.
      if (pRva >= s.VirtualAddress && pRva - s.VirtualAddress < size && pRva - s.VirtualAddress < s.SizeOfRawData) {
        if (pCode) *pCode = (s.Characteristics & (IMAGE_SCN_CNT_CODE | IMAGE_SCN_MEM_EXECUTE)) != 0;
        return std::uint64_t(s.PointerToRawData) + (pRva - s.VirtualAddress);
      }
    }
    return 0;
  };
  IMAGE_EXPORT_DIRECTORY dir;
  std::uint64_t dirAt = at(exports.VirtualAddress);
  if (!dirAt || !Read(pImage, dirAt, dir)) {
    pError = pPath + ": damaged export table";
    return false;
  }
  std::uint64_t names = at(dir.AddressOfNames), ordinals = at(dir.AddressOfNameOrdinals),
                functions = at(dir.AddressOfFunctions);
  // The three tables are needed only if there are names; a library exporting by ordinal alone
  // gives an empty list.
  if (dir.NumberOfNames && (!names || !ordinals || !functions)) {
    pError = pPath + ": damaged export table";
    return false;
  }
  for (std::uint32_t i = 0; i < dir.NumberOfNames; ++i) {
    std::uint32_t nameRva = 0, functionRva = 0;
    std::uint16_t ordinal = 0;
    // A name leads to its function through the ordinal table. For i = 3 the name address is at
    // names + 12 and the ordinal at ordinals + 6; if that ordinal is 5, the function address is at
    // functions + 20.
    if (!Read(pImage, names + 4ull * i, nameRva) || !Read(pImage, ordinals + 2ull * i, ordinal) ||
        ordinal >= dir.NumberOfFunctions || !Read(pImage, functions + 4ull * ordinal, functionRva)) {
      pError = pPath + ": damaged export table";
      return false;
    }
    // A forwarder points back into the export table; data lies outside code.
    bool code = false;
    // The subtraction is unsigned, so an address below the export table wraps to a large number
    // and one comparison tests both ends of the range.
    if (functionRva - exports.VirtualAddress < exports.Size || !at(functionRva, &code) || !code) continue;
    std::uint64_t name = at(nameRva);
    if (!name) continue;
    // The search for the terminator is limited to the rest of the file; a name that runs to its
    // end is skipped.
    std::size_t room = pImage.size() - name, len = strnlen(pImage.data() + name, room);
    if (len < room) pNames.push_back(std::string(pImage.data() + name, len));
  }
  return true;
}

bool ListFolder(const std::string& pFolder, std::vector<std::string>& pNames, std::string& pError) {
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(Wide(pFolder + "\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) {
    pError = SystemMessage(GetLastError());
    return false;
  }
  // Opening the search already delivers the first entry, so it is handled before the next one is
  // requested.
  do {
    std::string n = Narrow(found.cFileName, wcslen(found.cFileName));
    if (n != "." && n != "..") pNames.push_back(n);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return true;
}

bool MakeFolder(const std::string& pPath) {
  return CreateDirectoryW(Wide(pPath).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::FILE* OpenFile(const std::string& pPath, const char* pMode) {
  return _wfopen(Wide(pPath).c_str(), Wide(pMode).c_str());
}

bool RemoveFile(const std::string& pPath) { return DeleteFileW(Wide(pPath).c_str()) != 0; }

bool MoveOver(const std::string& pFrom, const std::string& pTo, std::string& pError) {
  // rename() refuses an existing target on Windows; this replaces it in one
  // step and waits until the move is on the disk.
  if (MoveFileExW(Wide(pFrom).c_str(), Wide(pTo).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  pError = SystemMessage(GetLastError());
  return false;
}

namespace {
std::string Stamp(const struct _stat64& pStat) {
  return std::to_string(pStat.st_size) + ":" + std::to_string(static_cast<long long>(pStat.st_mtime));
}
}  // namespace

FileRead ReadRegularFile(const std::string& pPath, std::size_t pLimit, std::string& pBytes, std::string& pStamp,
                         std::string& pError) {
  pBytes.clear();
  pStamp.clear();
  const std::wstring path = Wide(pPath);
  struct _stat64 st {};
  if (_wstat64(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return FileRead::kMissing;
    pError = std::strerror(errno);
    return FileRead::kFailed;
  }
  if ((st.st_mode & _S_IFMT) != _S_IFREG) return FileRead::kNotRegular;
  if (static_cast<unsigned long long>(st.st_size) > pLimit) return FileRead::kTooLarge;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) {
    pError = std::strerror(errno);
    return FileRead::kFailed;
  }
  char buffer[16384];
  FileRead result = FileRead::kRead;
  for (std::size_t n; result == FileRead::kRead && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    if (pBytes.size() + n > pLimit)
      result = FileRead::kTooLarge;
    else
      pBytes.append(buffer, n);
  }
  if (result == FileRead::kRead && std::ferror(file)) {
    pError = std::strerror(errno);
    result = FileRead::kFailed;
  }
  std::fclose(file);
  if (result != FileRead::kRead) pBytes.clear();
  if (result == FileRead::kRead) pStamp = Stamp(st);
  return result;
}

std::string FileStamp(const std::string& pPath) {
  struct _stat64 st {};
  return _wstat64(Wide(pPath).c_str(), &st) == 0 ? Stamp(st) : std::string();
}

bool IsSeparator(char pChar) { return pChar == '/' || pChar == '\\'; }

// Accepts a drive with a separator, as in "C:\x", or two leading separators, as in a network path.
// "C:x" and "\x" still depend on the current drive or folder and are not absolute.
bool IsAbsolute(const std::string& pPath) {
  if (pPath.size() >= 3 && std::isalpha(static_cast<unsigned char>(pPath[0])) && pPath[1] == ':' &&
      IsSeparator(pPath[2]))
    return true;
  return pPath.size() >= 2 && IsSeparator(pPath[0]) && IsSeparator(pPath[1]);
}

std::string ExecutablePath() {
  std::wstring buf(MAX_PATH, L'\0');
  // A result that fills the buffer means the path was cut off, so the buffer doubles and the call
  // is repeated: 260, 520, 1040 and so on. It gives up with empty text once a buffer above 32768
  // characters is still too small.
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, &buf[0], static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string();
    if (n < buf.size()) return Narrow(buf.data(), n);
    if (buf.size() > 32768) return std::string();
    buf.resize(buf.size() * 2);
  }
}

// The temporary folder is used when APPDATA is unset or empty.
std::string DefaultConfigFolder() {
  std::string appData = Environment(L"APPDATA");
  if (!appData.empty()) return appData + "\\orhost";
  return TempFolder() + "\\orhost";
}

// Trailing separators are removed so callers can append their own, but three characters are kept:
// "C:\" without its separator would no longer mean the root.
std::string TempFolder() {
  wchar_t buf[MAX_PATH + 2];
  DWORD n = GetTempPathW(static_cast<DWORD>(sizeof buf / sizeof buf[0]), buf);
  std::string out = n > 0 && n < sizeof buf / sizeof buf[0] ? Narrow(buf, n) : std::string("C:\\Windows\\Temp\\");
  while (out.size() > 3 && IsSeparator(out.back())) out.pop_back();
  return out;
}

std::string SystemFontFolder() {
  std::string windows = Environment(L"WINDIR");
  return windows.empty() ? std::string() : windows + "\\Fonts";
}

// Large pages need a privilege a host rarely holds: pages as they come.
void AskLargePages(void*, std::size_t) {}

}  // namespace ORSDK2015::platform
