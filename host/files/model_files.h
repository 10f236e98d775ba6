// The files a model may read besides itself (a glTF's buffers, an OBJ's
// material library): only regular files inside the model's own folder or
// below it, and no more bytes in all than a model can need. Anything else is
// refused and remembered by the name the model gave it, so that the import
// fails saying which, rather than reading a file it has no business with, or
// waiting on a pipe, or asking for the memory of a huge sparse file.
#pragma once

#include <assimp/DefaultIOSystem.h>

#include <cstdint>
#include <string>

namespace orhost {
namespace files {

// Bytes all the files of one model may hold together, the model itself
// included and every other file as often as it is opened: crane and set
// models take a few megabytes.
constexpr std::uint64_t kMaxModelBytes = std::uint64_t(512) << 20;

// Why the model file itself is not read, or empty: a regular file within
// the budget.
std::string ModelFileFault(const std::string& pPath, std::uint64_t& pBytes);

class ModelFolderIO : public Assimp::DefaultIOSystem {
 public:
  // pModel: the model file; its folder bounds what it may open.
  explicit ModelFolderIO(const std::string& pModel);

  bool Exists(const char* pFile) const override;
  Assimp::IOStream* Open(const char* pFile, const char* pMode = "rb") override;

  // The first file refused, with why ("\"../x.bin\" lies outside the model's
  // folder"); empty when none was.
  const std::string& Refused() const { return mRefused; }

 private:
  // Empty when pFile may be read; else why not. pSize: its bytes.
  std::string Fault(const std::string& pFile, std::uint64_t& pSize) const;
  void Refuse(const std::string& pFile, const std::string& pWhy) const;

  std::string mFolder;  // canonical, with a trailing separator
  std::string mModel;   // the model as given, to tell it from its resources
  std::string mModelCanonical;
  bool mModelCounted = false;
  std::uint64_t mBytes = 0;
  mutable std::string mRefused;
};

}  // namespace files
}  // namespace orhost
