#include "model_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace orhost {
namespace files {

namespace fs = std::filesystem;

namespace {

// The path with every link and "..", as the system would open it; empty
// when it cannot be told.
std::string Canonical(const std::string& pPath) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(pPath), ec), ec);
  return ec ? std::string() : p.generic_string();
}

// What a name is, following links, and a regular file's size; the wide
// calls on Windows through the UTF-8 path.
struct FileKind {
  bool found = false;
  bool regular = false;
  bool folder = false;
  std::uint64_t size = 0;
  std::error_code error;
};

FileKind KindOf(const std::string& pPath) {
  FileKind kind;
  const fs::path path = fs::u8path(pPath);
  const fs::file_status status = fs::status(path, kind.error);
  if (kind.error || !fs::exists(status)) {
    if (!kind.error) kind.error = std::make_error_code(std::errc::no_such_file_or_directory);
    return kind;
  }
  kind.found = true;
  kind.regular = fs::is_regular_file(status);
  kind.folder = fs::is_directory(status);
  if (kind.regular) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    kind.size = ec ? 0 : static_cast<std::uint64_t>(size);
  }
  return kind;
}

std::string SizeFault(const FileKind& pKind, std::uint64_t pRoom) {
  if (!pKind.regular) return "not a regular file";
  if (pKind.size > pRoom)
    return "its " + std::to_string(static_cast<unsigned long long>(pKind.size)) +
           " bytes pass what a model may read (" + std::to_string(kMaxModelBytes) + " bytes in all)";
  return "";
}

}  // namespace

std::string ModelFileFault(const std::string& pPath, std::uint64_t& pBytes) {
  const FileKind kind = KindOf(pPath);
  if (!kind.found) return kind.error.message();
  if (kind.folder) return "not a file";
  pBytes = kind.size;
  return SizeFault(kind, kMaxModelBytes);
}

ModelFolderIO::ModelFolderIO(const std::string& pModel) : mModel(pModel), mModelCanonical(Canonical(pModel)) {
  std::size_t slash = mModelCanonical.rfind('/');
  mFolder = slash == std::string::npos ? std::string() : mModelCanonical.substr(0, slash + 1);
}

void ModelFolderIO::Refuse(const std::string& pFile, const std::string& pWhy) const {
  if (!mRefused.empty()) return;
  // The name as the model gave it: the part after the model's folder as Assimp
  // joined them, else the whole.
  std::string name = pFile;
  std::string given = mModel.substr(0, mModel.find_last_of('/') + 1);
  if (!given.empty() && name.compare(0, given.size(), given) == 0) name = name.substr(given.size());
  mRefused = "\"" + name + "\" " + pWhy;
}

std::string ModelFolderIO::Fault(const std::string& pFile, std::uint64_t& pSize) const {
  const std::string path = Canonical(pFile);
  if (mFolder.empty() || path.compare(0, mFolder.size(), mFolder) != 0) return "lies outside the model's folder";
  const FileKind kind = KindOf(path);
  if (!kind.found) return "";  // missing: the importer says so itself
  // The importer opens the model itself more than once (to tell its format,
  // then to read it): it counts once. Every other file counts each time it
  // is opened, as each opening is read into memory of its own.
  const bool counted = path == mModelCanonical && mModelCounted;
  std::string why = SizeFault(kind, counted ? kMaxModelBytes : kMaxModelBytes - mBytes);
  pSize = counted ? 0 : kind.size;
  return why;
}

bool ModelFolderIO::Exists(const char* pFile) const {
  std::uint64_t size = 0;
  std::string why = Fault(pFile, size);
  if (why.empty()) return DefaultIOSystem::Exists(pFile);
  Refuse(pFile, why);
  return false;
}

Assimp::IOStream* ModelFolderIO::Open(const char* pFile, const char* pMode) {
  std::uint64_t size = 0;
  std::string why = std::strchr(pMode, 'w') || std::strchr(pMode, 'a') || std::strchr(pMode, '+')
                        ? "is not written by an import"
                        : Fault(pFile, size);
  if (!why.empty()) {
    Refuse(pFile, why);
    return nullptr;
  }
  Assimp::IOStream* stream = DefaultIOSystem::Open(pFile, pMode);
  if (stream) {
    mBytes += size;
    mModelCounted = mModelCounted || Canonical(pFile) == mModelCanonical;
  }
  return stream;
}

}  // namespace files
}  // namespace orhost
