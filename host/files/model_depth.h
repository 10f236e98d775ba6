// How deep a model file's node hierarchy goes, read before the importer
// walks it. Assimp builds and converts a file's nodes by recursion, a few
// frames of the machine's stack per level, so a file nested deep enough (a
// glTF chain of 20 000 nodes is 0.8 MB) would overflow the stack and take the
// host down; one whose nodes hold each other never ends. Reading the
// hierarchy first costs one pass over the file's text and refuses both.
#pragma once

#include <string>

namespace orhost {
namespace files {

// Node levels a model may have: crane and character rigs have a few dozen.
constexpr int kMaxModelDepth = 1024;

// Empty when the hierarchy of the file's nodes is at most kMaxModelDepth
// levels deep and has no cycle; otherwise why it is refused. `format` is the
// lower-case extension (".gltf", ".glb", ".dae", ".fbx", ".obj").
std::string ModelDepthFault(const std::string& bytes, const std::string& format);

}  // namespace files
}  // namespace orhost
