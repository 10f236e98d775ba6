#include "scene_files.h"

#include "fbx_binary.h"
#include "fbx_scene.h"
#include "large_pages.h"

#include <fbsdk/fbhost.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

using namespace ORSDK2015;

namespace orhost {
namespace files {

namespace {

const int kPhases[] = {kFBFbxPhaseAttributes, kFBFbxPhaseProperties, kFBFbxPhaseConnections, kFBFbxPhaseCleanup};

std::vector<HdlFBPlug> Handles(const std::vector<FBComponent*>& pObjects) {
  return std::vector<HdlFBPlug>(pObjects.begin(), pObjects.end());
}

void RunRetrieve(const std::vector<HdlFBPlug>& pObjects, int pPhase) {
  for (const HdlFBPlug& h : pObjects)
    if (auto* c = static_cast<FBComponent*>(h.GetPlug())) c->FbxRetrieve(nullptr, pPhase);
}

fbx::SaveChoice ChoiceOf(const FBFbxOptions* o) {
  fbx::SaveChoice c;
  if (!o) return c;
  c.selectedOnly = o->SaveSelectedModelsOnly;
  c.models = o->Models != kFBElementActionDiscard;
  c.cameras = o->Cameras != kFBElementActionDiscard;
  c.constraints = o->Constraints != kFBElementActionDiscard;
  c.takes = o->Takes != kFBElementActionDiscard;
  return c;
}

// Written beside the target and renamed over it, so a failed save leaves the old file.
bool WriteFile(const std::string& pPath, const std::string& pBytes, std::string& pError) {
  std::string temp = pPath + ".part";
  std::FILE* f = ORSDK2015::host::OpenFile(temp, "wb");
  if (!f) {
    pError = "cannot write \"" + pPath + "\": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(pBytes.data(), 1, pBytes.size(), f) == pBytes.size();
  int err = errno;
  ok = (std::fclose(f) == 0) && ok;
  std::string why = ok ? std::string() : std::strerror(err);
  if (!ok || !ORSDK2015::host::MoveFileOver(temp, pPath, why)) {
    ORSDK2015::host::RemoveFile(temp);
    pError = "cannot write \"" + pPath + "\": " + why;
    return false;
  }
  return true;
}

// A file's bytes in memory of their own, not zero-filled first: they are
// written once, by the read.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
};

// Read once into a buffer of the file's size (one more byte sees the end);
// a file that grows meanwhile is still read to its end.
bool ReadFile(const std::string& pPath, FileBytes& pBytes, std::string& pError) {
  // A pipe would hold the host until someone writes, a device such as
  // /dev/zero never ends: only regular files are scenes.
  struct stat regular {};
  if (stat(pPath.c_str(), &regular) == 0 && !S_ISREG(regular.st_mode)) {
    pError = "cannot open \"" + pPath + "\": not a regular file";
    return false;
  }
  std::FILE* f = ORSDK2015::host::OpenFile(pPath, "rb");
  if (!f) {
    pError = "cannot open \"" + pPath + "\": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::size_t size = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
  std::size_t room = size + 1 > 65536 ? size + 1 : 65536;
  std::unique_ptr<char[]> all(new char[room]);
  AskLargePages(all.get(), room);
  std::size_t got = 0;
  for (;;) {
    got += std::fread(all.get() + got, 1, room - got, f);
    if (got < room) break;
    std::unique_ptr<char[]> more(new char[room * 2]);
    std::memcpy(more.get(), all.get(), got);
    all.swap(more);
    room *= 2;
  }
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) {
    pError = "cannot read \"" + pPath + "\"";
    return false;
  }
  pBytes.data = std::move(all);
  pBytes.size = got;
  return true;
}

bool SaveHook(const char* pFileName, const FBFbxOptions* pOptions) {
  std::string error;
  if (SaveScene(pFileName, pOptions, error)) return true;
  host::Log("FileSave: %s", error.c_str());
  return false;
}

bool ImportHook(const char* pNamespace, const char* pFilePath, bool pAsFileReference) {
  if (pAsFileReference) {
    host::Log("cannot import \"%s\" as a file reference: this host imports models into the scene only", pFilePath);
    return false;
  }
  std::string error;
  if (ImportModel(pNamespace, pFilePath, error)) return true;
  host::Log("NamespaceImport: %s", error.c_str());
  return false;
}

}  // namespace

void Install() {
  host::SetFileSaveHook(&SaveHook);
  host::SetNamespaceImportHook(&ImportHook);
}

std::string NativePath(const std::string& pPath) {
  std::string p = pPath;
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

bool SaveScene(const std::string& pPath, const FBFbxOptions* pOptions, std::string& pError, fbx::Deflater pDeflater) {
  std::string path = NativePath(pPath);
  if (path.empty()) {
    pError = "no file name";
    return false;
  }
  fbx::SaveChoice choice = ChoiceOf(pOptions);
  std::vector<HdlFBPlug> saved = Handles(fbx::ComponentsToSave(choice));
  // Every component hears of the save, also those a selected-only save leaves out.
  for (int phase : {kFBFbxPhaseAttributes, kFBFbxPhaseProperties, kFBFbxPhaseConnections})
    host::RunFbxStoreHooks(phase);
  // The hooks may have changed what is there.
  std::vector<FBComponent*> live;
  for (const HdlFBPlug& h : saved)
    if (auto* c = static_cast<FBComponent*>(h.GetPlug()); c && !c->IsDeleting()) live.push_back(c);
  std::vector<fbx::Node> top;
  std::string bytes;
  bool ok = fbx::BuildSceneTree(live, choice, top, pError) && fbx::WriteBinary(top, bytes, pError, pDeflater) &&
            WriteFile(path, bytes, pError);
  host::RunFbxStoreHooks(kFBFbxPhaseCleanup);
  return ok;
}

bool OpenScene(const std::string& pPath, bool pMerge, std::string& pError) {
  std::string path = NativePath(pPath);
  FileBytes bytes;
  if (!ReadFile(path, bytes, pError)) return false;
  std::vector<fbx::Node> top;
  fbx::ScenePlanPtr plan;
  std::string why;
  if (bytes.size >= 5 && std::memcmp(bytes.data.get(), "; FBX", 5) == 0) {
    pError = "\"" + path + "\" is a text FBX file; this host reads binary FBX files only";
    return false;
  }
  std::uint32_t version = 0;
  const bool read = fbx::ReadBinary(bytes.data.get(), bytes.size, top, version, why);
  // The elements hold copies of everything they need: the file's bytes go
  // before the curves' keys are asked for, which lowers the open's peak.
  bytes = FileBytes();
  if (!read || !fbx::PlanScene(std::move(top), plan, why)) {
    pError = "\"" + path + "\" refused: " + why;
    return false;
  }
  if (!pMerge) host::DeleteAllComponents();
  host::SetMergeTransaction(pMerge);
  std::vector<FBComponent*> created;
  std::vector<std::string> warnings;
  fbx::ApplyScene(*plan, !pMerge, created, warnings);
  std::vector<HdlFBPlug> handles = Handles(created);
  for (int phase : kPhases) RunRetrieve(handles, phase);
  host::SetMergeTransaction(false);
  for (const std::string& w : warnings) host::Log("%s: %s", pMerge ? "merge" : "open", w.c_str());
  return true;
}

}  // namespace files
}  // namespace orhost
