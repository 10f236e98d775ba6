// Small crane-like model files written here, not downloaded: a tree
// Root > Base > Arm > Head plus "Track 1", a cube mesh on Base and Arm.
#pragma once

#include <string>

namespace fixtures {

// glTF 2 with an embedded buffer: transforms (the arm turned 30 degrees
// about Z), meshes and a red material.
void WriteCraneGltf(const std::string& pPath);
// Collada 1.4 with the same tree, transforms and meshes.
void WriteCraneCollada(const std::string& pPath);
// Wavefront OBJ: no tree in the format, so Base and Arm as flat objects.
void WriteCraneObj(const std::string& pPath);

}  // namespace fixtures
