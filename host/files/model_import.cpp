// Model files into a namespace through Assimp: every node becomes a null
// "NAMESPACE:name" with its local transform, parent and mesh.
#include "scene_files.h"

#include "model_depth.h"
#include "model_files.h"
#include "sized_stack.h"

#include <fbsdk/fbhost.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <utility>
#include <vector>
#include <iterator>

using namespace ORSDK2015;

namespace orhost {
namespace files {

namespace {

// A few kilobytes a level, under the sanitizers too, for kMaxModelDepth levels.
constexpr std::size_t kImportStackBytes = std::size_t(64) << 20;

const char* const kFormats[] = {".fbx", ".gltf", ".glb", ".obj", ".dae"};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The file's extension among kFormats, lower case; empty for another format.
std::string FormatOf(const std::string& path) {
  std::string p = Lower(path);
  for (const char* ext : kFormats)
    if (p.size() >= std::strlen(ext) && p.compare(p.size() - std::strlen(ext), std::string::npos, ext) == 0) return ext;
  return "";
}

// The root node Assimp makes up for the scene itself (FBX's "RootNode", the
// OBJ file's name, Collada's visual scene, glTF's "ROOT" over several roots)
// is no model of the file; glTF's single root node is.
bool MadeUpRoot(const aiNode& root, const std::string& format) {
  if (root.mNumMeshes != 0 || !root.mTransformation.IsIdentity()) return false;
  if (format == ".gltf" || format == ".glb") return std::strcmp(root.mName.C_Str(), "ROOT") == 0;
  return true;
}

// Assimp triangulates a polygon by clipping ears, in time quadratic in its
// corners: one face of 100 000 corners would take minutes. Faces larger than
// this are fanned from their first corner instead, in time linear in them.
constexpr unsigned kMaxClippedCorners = 256;

unsigned PrimitiveTypes(const aiMesh& m) {
  unsigned types = 0;
  for (unsigned f = 0; f < m.mNumFaces; ++f) {
    unsigned n = m.mFaces[f].mNumIndices;
    types |= n == 1   ? aiPrimitiveType_POINT
             : n == 2 ? aiPrimitiveType_LINE
             : n == 3 ? aiPrimitiveType_TRIANGLE
                      : aiPrimitiveType_POLYGON;
  }
  return types;
}

void FanLargePolygons(aiScene& scene) {
  for (unsigned i = 0; i < scene.mNumMeshes; ++i) {
    aiMesh& m = *scene.mMeshes[i];
    std::size_t count = 0;
    bool large = false;
    for (unsigned f = 0; f < m.mNumFaces; ++f) {
      unsigned n = m.mFaces[f].mNumIndices;
      large = large || n > kMaxClippedCorners;
      count += n > kMaxClippedCorners ? n - 2 : 1;
    }
    if (!large || count > std::numeric_limits<unsigned>::max()) continue;
    auto* faces = new aiFace[count];
    std::size_t out = 0;
    for (unsigned f = 0; f < m.mNumFaces; ++f) {
      aiFace& face = m.mFaces[f];
      if (face.mNumIndices <= kMaxClippedCorners) {
        // The indices change hands: the old face array frees none of them.
        std::swap(faces[out].mNumIndices, face.mNumIndices);
        std::swap(faces[out].mIndices, face.mIndices);
        ++out;
        continue;
      }
      for (unsigned k = 1; k + 1 < face.mNumIndices; ++k, ++out) {
        faces[out].mNumIndices = 3;
        faces[out].mIndices = new unsigned[3]{face.mIndices[0], face.mIndices[k], face.mIndices[k + 1]};
      }
    }
    delete[] m.mFaces;
    m.mFaces = faces;
    m.mNumFaces = static_cast<unsigned>(count);
    m.mPrimitiveTypes = PrimitiveTypes(m);
  }
}

void Transform(FBModel& model, const aiMatrix4x4& m) {
  aiVector3D scaling, position;
  aiQuaternion rotation;
  m.Decompose(scaling, rotation, position);
  aiMatrix3x3 r = rotation.GetMatrix();
  FBMatrix rm;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) rm(row, col) = r[row][col];
  FBVector3d euler;
  FBMatrixToRotation(euler, rm, kFBEulerXYZ);
  model.Translation = FBVector3d(position.x, position.y, position.z);
  model.Rotation = euler;
  model.Scaling = FBVector3d(scaling.x, scaling.y, scaling.z);
}

// The diffuse colour of a mesh's material, when it has one.
bool MaterialColor(const aiScene& scene, const aiMesh& m, FBColor& pColor) {
  aiColor4D diffuse;
  if (m.mMaterialIndex >= scene.mNumMaterials ||
      scene.mMaterials[m.mMaterialIndex]->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) != AI_SUCCESS)
    return false;
  pColor = FBColor(diffuse.r, diffuse.g, diffuse.b);
  return true;
}

// A node's meshes as one: the first material's colour for the whole, and a
// colour per vertex (its own, else its mesh's material's) where the meshes
// differ, so a part made of several materials keeps each of them.
std::shared_ptr<FBModelMesh> MeshOf(const aiScene& scene, const aiNode& node) {
  if (node.mNumMeshes == 0) return nullptr;
  auto mesh = std::make_shared<FBModelMesh>();
  bool colored = false, several = false;
  std::vector<FBColor> colors;
  for (unsigned i = 0; i < node.mNumMeshes; ++i) {
    if (node.mMeshes[i] >= scene.mNumMeshes) continue;
    const aiMesh& m = *scene.mMeshes[node.mMeshes[i]];
    int base = static_cast<int>(mesh->vertices.size());
    FBColor material = mesh->color;
    if (MaterialColor(scene, m, material)) {
      several = several || (colored && !(material == mesh->color));
      if (!colored) mesh->color = material;
      colored = true;
    }
    several = several || m.mColors[0];
    for (unsigned v = 0; v < m.mNumVertices; ++v) {
      mesh->vertices.emplace_back(m.mVertices[v].x, m.mVertices[v].y, m.mVertices[v].z);
      if (m.mNormals) mesh->normals.emplace_back(m.mNormals[v].x, m.mNormals[v].y, m.mNormals[v].z);
      colors.push_back(m.mColors[0] ? FBColor(m.mColors[0][v].r, m.mColors[0][v].g, m.mColors[0][v].b) : material);
    }
    for (unsigned f = 0; f < m.mNumFaces; ++f) {
      const aiFace& face = m.mFaces[f];
      if (face.mNumIndices != 3) continue;  // points and lines are not drawn
      for (unsigned k = 0; k < 3; ++k) mesh->triangles.push_back(base + static_cast<int>(face.mIndices[k]));
    }
  }
  // Partial per-vertex normals (some meshes without) are dropped rather than misaligned.
  if (mesh->normals.size() != mesh->vertices.size()) mesh->normals.clear();
  if (several) mesh->colors = std::move(colors);
  return mesh;
}

void AddNode(const aiScene& scene, const aiNode& node, const std::string& ns, FBModel* parent) {
  std::string name = node.mName.length ? node.mName.C_Str() : "Model";
  auto* model = new FBModelNull((ns + ":" + name).c_str());
  model->Show = true;  // what a file brings in is seen, as when a user merges it
  Transform(*model, node.mTransformation);
  if (auto mesh = MeshOf(scene, node)) model->SetMesh(std::move(mesh));
  if (parent) model->Parent = parent;
  for (unsigned i = 0; i < node.mNumChildren; ++i) AddNode(scene, *node.mChildren[i], ns, model);
}

}  // namespace

bool ImportModel(const std::string& pNamespace, const std::string& pPath, std::string& pError) {
  std::string path = NativePath(pPath);
  if (pNamespace.empty()) {
    pError = "cannot import \"" + path + "\": no namespace given";
    return false;
  }
  std::uint64_t fileBytes = 0;
  if (std::string why = ModelFileFault(path, fileBytes); !why.empty()) {
    pError = "cannot import \"" + path + "\": " + why;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    pError = "cannot import \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  std::string format = FormatOf(path);
  if (format.empty()) {
    pError = "cannot import \"" + path + "\": not a model file this host reads (FBX, glTF 2, OBJ, Collada)";
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    pError = "cannot import \"" + path + "\": " + std::strerror(errno);
    return false;
  }
  std::string fault = ModelDepthFault(bytes, format);
  if (!fault.empty()) {
    pError = "cannot import \"" + path + "\": " + fault;
    return false;
  }
  bytes.clear();
  Assimp::Importer importer;
  auto* io = new ModelFolderIO(path);
  importer.SetIOHandler(io);  // the importer owns it
  // Keep one node per model: no helper nodes for pivots.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  // Collada ids cannot hold spaces ("Track 1"); the names can.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_COLLADA_USE_COLLADA_NAMES, true);
  const aiScene* scene = nullptr;
  // Assimp recurses per node level; the stack holds the deepest file the
  // check above lets through many times over, whatever thread imports.
  RunWithStack(kImportStackBytes, [&] {
    // Read, then post-process as ReadFile would have in one call, with the
    // largest polygons fanned in between.
    scene = importer.ReadFile(path, 0);
    if (!scene) return;
    FanLargePolygons(*const_cast<aiScene*>(scene));
    scene = importer.ApplyPostProcessing(aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                         aiProcess_SortByPType | aiProcess_GenNormals);
  });
  if (!io->Refused().empty()) {
    pError = "cannot import \"" + path + "\": its file " + io->Refused();
    return false;
  }
  if (!scene || !scene->mRootNode) {
    pError = "cannot import \"" + path + "\": " + importer.GetErrorString();
    return false;
  }
  const aiNode& root = *scene->mRootNode;
  FBBeginChangeAllModels();
  if (MadeUpRoot(root, format)) {
    for (unsigned i = 0; i < root.mNumChildren; ++i) AddNode(*scene, *root.mChildren[i], pNamespace, nullptr);
  } else {
    AddNode(*scene, root, pNamespace, nullptr);
  }
  FBEndChangeAllModels();
  return true;
}

}  // namespace files
}  // namespace orhost
