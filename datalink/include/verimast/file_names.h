// Files by their UTF-8 names, on every platform. Windows' narrow calls read a
// name in the ANSI code page, so there a folder "takes-Jürgen" that exists is
// "missing"; these take the name as UTF-8 and make the wide call. Linked
// through the static data link library; not exported from the shared library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace NVerimast {

// The path of a UTF-8 name, and back.
std::filesystem::path PathOf(const std::string& utf8);
std::string Utf8Of(const std::filesystem::path& path);

// std::fopen of a UTF-8 name; null with errno set when it cannot be opened.
std::FILE* OpenFile(const std::string& utf8, const char* mode);

// A new file for binary writing, never one that exists (O_CREAT | O_EXCL):
// a descriptor, or -1 with errno set (EEXIST when the name is taken).
int CreateNewFile(const std::string& utf8);

// What a name is, following links; `size` (when given) gets a regular file's size.
enum class EPathKind { kMissing, kRegular, kFolder, kOther };
EPathKind KindOf(const std::string& utf8, uint64_t* size = nullptr);

// Removes a file; false when it could not.
bool RemoveFile(const std::string& utf8);

}  // namespace NVerimast
