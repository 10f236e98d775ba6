#include "model_files.h"

#include <sys/stat.h>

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

std::string SizeFault(const struct stat& st, std::uint64_t pRoom) {
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (static_cast<std::uint64_t>(st.st_size) > pRoom)
    return "its " + std::to_string(static_cast<unsigned long long>(st.st_size)) +
           " bytes pass what a model may read (" + std::to_string(kMaxModelBytes) + " bytes in all)";
  return "";
}

}  // namespace

std::string ModelFileFault(const std::string& pPath, std::uint64_t& pBytes) {
  struct stat st;
  if (stat(pPath.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "not a file";
  pBytes = static_cast<std::uint64_t>(st.st_size);
  return SizeFault(st, kMaxModelBytes);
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
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "";  // missing: the importer says so itself
  // The importer opens the model itself more than once (to tell its format,
  // then to read it): it counts once. Every other file counts each time it
  // is opened, as each opening is read into memory of its own.
  const bool counted = path == mModelCanonical && mModelCounted;
  std::string why = SizeFault(st, counted ? kMaxModelBytes : kMaxModelBytes - mBytes);
  pSize = counted ? 0 : static_cast<std::uint64_t>(st.st_size);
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
