// Triangle meshes of models, the host side: an import service attaches
// them, the viewer draws them. Plug-ins do not see meshes.
#pragma once

#include <fbsdk/fbscene.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ORSDK2015 {
namespace host {

// One material's triangles, in the model's own space.
struct MeshPart {
  std::vector<float> positions;         // x, y, z per vertex
  std::vector<std::uint32_t> triangles; // three vertex indices per triangle
  FBColor color{0.7, 0.7, 0.7};         // diffuse colour, 0..1
};

struct ModelMesh {
  std::vector<MeshPart> parts;
};

// Attaches (or, with null, detaches) a mesh; it goes when the model goes.
FBSDK_DLL void SetModelMesh(FBModel* pModel, std::shared_ptr<const ModelMesh> pMesh);
// Null for a model without a mesh.
FBSDK_DLL const ModelMesh* GetModelMesh(FBModel* pModel);

}  // namespace host
}  // namespace ORSDK2015
