// Hostile model files handed to the host, imported as a user imports them:
// an orhost script, its output, its exit. Each file is written here; the
// model lies in a folder of its own, a "secret" beside it. The host must
// end (a watchdog stops a run that hangs) and refuse what it cannot import
// safely, saying which file and why.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_platform.h"

#if !defined(_WIN32)

namespace {

constexpr int kWatchdogStatus = 124;  // timeout(1): the run did not end by itself

ProgramRun Import(const TempFolder& tmp, const std::string& model) {
  tmp.Write("script.txt", "import \"" + model + "\" Verimast:Model\nlist\n");
  return RunProgram({"/usr/bin/timeout", "30", ORHOST_PATH, "--quiet", "--config", tmp.File("config"), "--script",
                     tmp.File("script.txt")});
}

std::string U32(std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Three corners of a triangle, as a glTF buffer holds them.
std::string Triangle() {
  const float xyz[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  return std::string(reinterpret_cast<const char*>(xyz), sizeof xyz);
}

// A one-node glTF whose mesh reads its corners from the buffer at `uri`.
std::string GltfWithBuffer(const std::string& uri, int byteLength = 36) {
  const std::string length = std::to_string(byteLength);
  return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
         "\"nodes\":[{\"name\":\"Base\",\"mesh\":0}],"
         "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
         "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\","
         "\"min\":[0,0,0],\"max\":[1,1,0]}],"
         "\"bufferViews\":[{\"buffer\":0,\"byteLength\":36}],"
         "\"buffers\":[{\"uri\":\"" +
         uri + "\",\"byteLength\":" + length + "}]}";
}

std::string GltfNodes(const std::string& nodes) {
  return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[" + nodes + "]}";
}

// A binary glTF of that JSON, its chunk padded to four bytes with `pad`.
std::string Glb(std::string json, char pad) {
  json += std::string(4 - json.size() % 4, pad);
  return "glTF" + U32(2) + U32(std::uint32_t(20 + json.size())) + U32(std::uint32_t(json.size())) + "JSON" + json;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ModelResources : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(tmp.File("models/data"));
    std::filesystem::create_directories(tmp.File("secret"));
    tmp.Write("secret/token.bin", Triangle());
    tmp.Write("secret/look.mtl", "newmtl look\nKd 1 0 0\n");
    tmp.Write("models/data/mesh.bin", Triangle());
  }
  std::string Model(const std::string& name) const { return tmp.File("models/" + name); }
  TempFolder tmp;
};

}  // namespace

TEST_F(ModelResources, AModelReadsFilesInItsOwnFolderAndBelow) {
  tmp.Write("models/mesh.bin", Triangle());
  tmp.Write("models/beside.gltf", GltfWithBuffer("mesh.bin"));
  tmp.Write("models/below.gltf", GltfWithBuffer("data/mesh.bin"));
  tmp.Write("models/down-and-up.gltf", GltfWithBuffer("data/../mesh.bin"));
  tmp.Write("models/look.mtl", "newmtl look\nKd 0 1 0\n");
  tmp.Write("models/crane.obj", "mtllib look.mtl\no Base\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl look\nf 1 2 3\n");
  for (const char* name : {"beside.gltf", "below.gltf", "down-and-up.gltf", "crane.obj"}) {
    SCOPED_TRACE(name);
    ProgramRun r = Import(tmp, Model(name));
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "mesh 3 vertices 1 triangles")) << r.output;
  }
}

TEST_F(ModelResources, FilesOutsideTheModelsFolderAreRefusedByName) {
  const std::string secret = WithSlashes(tmp.File("secret/token.bin"));
  ASSERT_EQ(symlink(tmp.File("secret/token.bin").c_str(), tmp.File("models/link.bin").c_str()), 0);
  struct Case {
    const char* what;
    const char* file;
    std::string content;
    std::string says;  // the model's name for the file, and why
  } cases[] = {
      {"a buffer two folders up", "up.gltf", GltfWithBuffer("../secret/token.bin"), "its file \"../secret/token.bin\" lies outside the model's folder"},
      // The importer looks for it inside the model's folder, where it is not.
      {"a buffer by absolute path", "absolute.gltf", GltfWithBuffer(secret), "\"" + secret + "\""},
      {"a buffer by a link that leads out", "link.gltf", GltfWithBuffer("link.bin"),
       "its file \"link.bin\" lies outside the model's folder"},
      {"a buffer down and then further up", "zigzag.gltf", GltfWithBuffer("data/../../secret/token.bin"),
       "its file \"data/../../secret/token.bin\" lies outside the model's folder"},
      {"an OBJ material library beside the folder", "look.obj",
       "mtllib ../secret/look.mtl\no Base\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
       "its file \"../secret/look.mtl\" lies outside the model's folder"},
      {"an OBJ material library of \"../..\"", "dots.obj", "mtllib ../..\no Base\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
       "its file \"../..\" lies outside the model's folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tmp.Write(std::string("models/") + c.file, c.content);
    ProgramRun r = Import(tmp, Model(c.file));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Has(r.output, "cannot import \"" + WithSlashes(Model(c.file)) + "\": ")) << r.output;
    EXPECT_TRUE(Has(r.output, c.says)) << r.output;
    EXPECT_FALSE(Has(r.output, "Verimast:Model:Base")) << r.output;
  }
}

TEST_F(ModelResources, OnlyRegularFilesWithinTheBudgetAreRead) {
  ASSERT_EQ(mkfifo(Model("pipe.bin").c_str(), 0600), 0);
  tmp.Write("models/huge.bin", "");
  std::filesystem::resize_file(Model("huge.bin"), std::uintmax_t(64) << 30);  // sparse: no disk taken
  tmp.Write("models/big.bin", Triangle());
  std::filesystem::resize_file(Model("big.bin"), std::uintmax_t(200) << 20);
  // Three primitives, each reading its corners through a buffer of its own, all three the same file.
  std::string primitives, accessors, views, buffers;
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k), comma = k ? "," : "";
    primitives += comma + "{\"attributes\":{\"POSITION\":" + n + "}}";
    accessors += comma + "{\"bufferView\":" + n +
                 ",\"componentType\":5126,\"count\":3,\"type\":\"VEC3\",\"min\":[0,0,0],\"max\":[1,1,0]}";
    views += comma + "{\"buffer\":" + n + ",\"byteLength\":36}";
    buffers += comma + "{\"uri\":\"big.bin\",\"byteLength\":36}";
  }
  const std::string thrice = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
                             "\"nodes\":[{\"name\":\"Base\",\"mesh\":0}],\"meshes\":[{\"primitives\":[" +
                             primitives + "]}],\"accessors\":[" + accessors + "],\"bufferViews\":[" + views +
                             "],\"buffers\":[" + buffers + "]}";
    ASSERT_EQ(mkfifo(Model("pipe.gltf").c_str(), 0600), 0);
  tmp.Write("models/huge.gltf", "");
  std::filesystem::resize_file(Model("huge.gltf"), std::uintmax_t(8) << 30);
  struct Case {
    const char* what;
    const char* file;
    std::string content;  // empty: the model is made above
    std::string says;
  } cases[] = {
      {"a buffer that is a pipe", "fifo.gltf", GltfWithBuffer("pipe.bin"), "its file \"pipe.bin\" not a regular file"},
      {"a buffer of 64 GiB (sparse)", "sparse.gltf", GltfWithBuffer("huge.bin", 1 << 30),
       "its file \"huge.bin\" its 68719476736 bytes pass what a model may read"},
      {"a buffer folder", "folder.gltf", GltfWithBuffer("data"), "its file \"data\" not a regular file"},
      {"a 200 MiB buffer file read by three buffers", "thrice.gltf", thrice,
       "its file \"big.bin\" its 209715200 bytes pass what a model may read"},
      {"a buffer declaring more bytes than its file holds", "short.gltf", GltfWithBuffer("data/mesh.bin", 1000),
       "byteLength"},
      {"a model that is a pipe", "pipe.gltf", "", "not a regular file"},
      {"a model of 8 GiB (sparse)", "huge.gltf", "", "its 8589934592 bytes pass what a model may read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.content.empty()) tmp.Write(std::string("models/") + c.file, c.content);
    ProgramRun r = Import(tmp, Model(c.file));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(Has(r.output, "cannot import \"" + WithSlashes(Model(c.file)) + "\": ")) << r.output;
    EXPECT_TRUE(Has(r.output, c.says)) << r.output;
  }
}

TEST_F(ModelResources, NulBytesAndChildIndicesPastTheNodesEndTheImport) {
  const std::string one = GltfNodes("{\"name\":\"Base\"}");
  struct Case {
    const char* what;
    const char* file;
    std::string content;
    int status;
    std::string says;
  } cases[] = {
      {"a glTF whose JSON ends in a NUL byte", "nul.gltf", one + std::string(1, '\0'), 0,
       "model \"Verimast:Model:Base\""},
      {"a NUL inside a node's value", "nul-value.gltf",
       GltfNodes("{\"name\":\"Base\",\"mesh\":0" + std::string(1, '\0') + "}"), -2, ""},
      {"a binary glTF padded with NUL bytes", "nul.glb", Glb(one, '\0'), 0, "model \"Verimast:Model:Base\""},
      {"a child index of 2^30 - 1", "far.gltf", GltfNodes("{\"name\":\"Base\",\"children\":[1073741823]}"), 1,
       "node 0 has child 1073741823, but the file has 1 nodes"},
      {"a child index of 2^26 - 1", "far2.gltf", GltfNodes("{\"name\":\"Base\",\"children\":[67108863]}"), 1,
       "node 0 has child 67108863, but the file has 1 nodes"},
      {"a child index past the last of three", "past.gltf",
       GltfNodes("{\"name\":\"Base\",\"children\":[1,2]},{\"name\":\"Arm\"},{\"name\":\"Head\",\"children\":[3]}"), 1,
       "node 2 has child 3, but the file has 3 nodes"},
      {"a negative child index", "negative.gltf", GltfNodes("{\"name\":\"Base\",\"children\":[-1]}"), 1,
       "node 0 has child -1, but the file has 1 nodes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tmp.Write(std::string("models/") + c.file, c.content);
    ProgramRun r = Import(tmp, Model(c.file));
    EXPECT_NE(r.status, kWatchdogStatus) << "the import hangs";
    if (c.status == -2) {
      EXPECT_TRUE(r.status == 0 || r.status == 1) << r.output;  // imported or refused, but ended
    } else {
      EXPECT_EQ(r.status, c.status) << r.output;
    }
    EXPECT_TRUE(Has(r.output, c.says)) << r.output;
  }
}

#endif
