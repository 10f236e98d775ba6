// What the host needs from the operating system, one file per platform
// behind this header: shared libraries, folders, file replacement and the
// standard places (program, configuration, temporary files).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstddef>
#include <string>
#include <vector>

namespace ORSDK2015::platform {

// The file name ending of a loadable library (".so", ".dll").
extern const char kLibrarySuffix[];

// Null with pError when the library cannot be loaded.
void* OpenLibrary(const std::string& pPath, std::string& pError);
void* FindSymbol(void* pHandle, const char* pName);
bool CloseLibrary(void* pHandle, std::string& pError);
// The names of the functions a library file exports (the file is read, not
// loaded: nothing of it runs). Every offset is checked against the file.
bool ReadExportedFunctions(const std::vector<char>& pImage, const std::string& pPath, std::vector<std::string>& pNames,
                           std::string& pError);

// The plain names in a folder (no "." or "..").
bool ListFolder(const std::string& pFolder, std::vector<std::string>& pNames, std::string& pError);
// One folder level; true when it exists afterwards.
bool MakeFolder(const std::string& pPath);
// std::fopen and std::remove of a UTF-8 name (the wide calls on Windows).
std::FILE* OpenFile(const std::string& pPath, const char* pMode);
bool RemoveFile(const std::string& pPath);
// pFrom takes pTo's place in one step, replacing an existing pTo.
bool MoveOver(const std::string& pFrom, const std::string& pTo, std::string& pError);

// Reading a small file whole. A pipe is opened without waiting for a writer,
// and anything that is not a regular file is refused unread.
enum class FileRead { kRead, kMissing, kNotRegular, kTooLarge, kFailed };
// pStamp tells this version of the file from any later one (its identity,
// size and modification time); pError says why on kFailed.
FileRead ReadRegularFile(const std::string& pPath, std::size_t pLimit, std::string& pBytes, std::string& pStamp,
                         std::string& pError);
// The stamp the file at pPath has now; empty when there is none.
std::string FileStamp(const std::string& pPath);

bool IsSeparator(char pChar);
// What joins a folder and a name.
extern const char kSeparator;
bool IsAbsolute(const std::string& pPath);

// A hint that the memory [pBegin, pBegin + pBytes) be given in large pages
// as it is first touched, so that filling it costs a few faults, not one a
// page. Nothing happens where the system has no such pages.
void AskLargePages(void* pBegin, std::size_t pBytes);

std::string ExecutablePath();
// Where the per-user configuration folder is when nothing chose one.
std::string DefaultConfigFolder();
std::string TempFolder();
// Where the system keeps its fonts; empty when it has no such folder.
std::string SystemFontFolder();

}  // namespace ORSDK2015::platform
