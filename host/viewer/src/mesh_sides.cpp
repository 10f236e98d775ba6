#include "mesh_sides.h"

#include <array>
#include <iterator>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace ORSDK2015;

namespace orhost {
namespace viewer {

namespace {

bool Analyse(const FBModelMesh& pMesh) {
  // Faces of a flat-shaded box carry their own copies of the corners: one id per position.
  std::map<std::array<double, 3>, int> ids;
  std::vector<int> id(pMesh.vertices.size());
  for (std::size_t i = 0; i < pMesh.vertices.size(); ++i) {
    const FBVector3d& v = pMesh.vertices[i];
    id[i] = ids.emplace(std::array<double, 3>{v[0], v[1], v[2]}, static_cast<int>(ids.size())).first->second;
  }
  // Each directed edge once, and its reverse once.
  std::map<std::pair<int, int>, int> edges;
  for (std::size_t t = 0; t + 2 < pMesh.triangles.size(); t += 3)
    for (int k = 0; k < 3; ++k) {
      int a = pMesh.triangles[t + k], b = pMesh.triangles[t + (k + 1) % 3];
      if (a < 0 || b < 0 || static_cast<std::size_t>(a) >= id.size() || static_cast<std::size_t>(b) >= id.size())
        return false;
      if (id[a] == id[b]) return false;
      if (++edges[{id[a], id[b]}] > 1) return false;
    }
  if (edges.empty()) return false;
  for (const auto& e : edges)
    if (!edges.count({e.first.second, e.first.first})) return false;
  return true;
}

}  // namespace

bool IsClosedSurface(const std::shared_ptr<const FBModelMesh>& pMesh) {
  if (!pMesh) return false;
  struct Entry {
    std::weak_ptr<const FBModelMesh> mesh;  // expired: another mesh may have its address
    bool closed;
  };
  static std::unordered_map<const FBModelMesh*, Entry> known;
  auto it = known.find(pMesh.get());
  if (it != known.end() && it->second.mesh.lock() == pMesh) return it->second.closed;
  if (known.size() > 4096)
    for (auto e = known.begin(); e != known.end();) e = e->second.mesh.expired() ? known.erase(e) : std::next(e);
  bool closed = Analyse(*pMesh);
  known[pMesh.get()] = {pMesh, closed};
  return closed;
}

}  // namespace viewer
}  // namespace orhost
