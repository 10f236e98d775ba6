/*
 * Keeps the mesh the host supplies for each model, in a map keyed by the model's address and
 * guarded by a handle that shows whether the model still lives.
 */
#include <fbsdk/fbmesh.h>

#include <iterator>
#include <unordered_map>

namespace ORSDK2015 {

namespace {
struct MeshEntry {
  HdlFBPlug model;  // dead once the model is gone, even if its address is reused
  std::shared_ptr<const host::ModelMesh> mesh;
};
std::unordered_map<const FBModel*, MeshEntry>& Meshes() {
  static std::unordered_map<const FBModel*, MeshEntry> meshes;
  return meshes;
}
}  // namespace

void host::SetModelMesh(FBModel* pModel, std::shared_ptr<const ModelMesh> pMesh) {
  auto& meshes = Meshes();
  // Entries of deleted models are swept on each call, which keeps the map from growing.
  for (auto it = meshes.begin(); it != meshes.end();)
    it = it->second.model.Ok() ? std::next(it) : meshes.erase(it);
  if (!pModel) return;
  if (pMesh)
    meshes[pModel] = MeshEntry{HdlFBPlug(pModel), std::move(pMesh)};
  else
    meshes.erase(pModel);
}

// The map keeps ownership, so the pointer holds only until the mesh is replaced or removed, unless
// the caller shares it.
const host::ModelMesh* host::GetModelMesh(FBModel* pModel) {
  auto it = Meshes().find(pModel);
  if (it == Meshes().end() || it->second.model.GetPlug() != pModel) return nullptr;
  return it->second.mesh.get();
}

}  // namespace ORSDK2015
