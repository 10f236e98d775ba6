// Which side of a mesh faces out. A closed surface wound one way throughout
// (every edge shared by exactly two triangles running it in opposite
// directions) shows only its outer side: drawing its inner side too lets the
// far faces take pixels on the silhouette, a dotted line along every edge.
// Open or inconsistent meshes (imported windings are not always consistent)
// are drawn from both sides.
#pragma once

#include <fbsdk/fbsdk.h>

#include <memory>

namespace orhost {
namespace viewer {

// True when pMesh is closed and consistently wound. Meshes are immutable
// once set on a model, so the answer is kept while the mesh lives.
bool IsClosedSurface(const std::shared_ptr<const ORSDK2015::FBModelMesh>& pMesh);

}  // namespace viewer
}  // namespace orhost
