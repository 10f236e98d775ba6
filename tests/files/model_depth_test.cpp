// Model files nested deeper than the importer's recursion can take, or whose
// nodes hold each other: refused with why before the importer walks them,
// while a file just within the depth still imports. The files are written here.
#include "host_fixture.h"
#include "temp_folder.h"
#include "test_platform.h"

#include <model_depth.h>
#include <scene_files.h>

#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>

#include <functional>
#include <string>

using namespace ORSDK2015;
using orhost::files::kMaxModelDepth;

namespace {

// A chain of `depth` glTF nodes, each the only child of the one before.
std::string GltfChain(int depth) {
  std::string nodes;
  for (int i = 0; i < depth; ++i) {
    nodes += (i ? "," : "") + std::string("{\"name\":\"n") + std::to_string(i) + "\"";
    // Node i lists i + 1 as its child and the last node lists none: a depth of 3 gives n0 with
    // [1], n1 with [2] and n2 without children.
    if (i + 1 < depth) nodes += ",\"children\":[" + std::to_string(i + 1) + "]";
    nodes += "}";
  }
  return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[" + nodes + "]}";
}

// The same JSON in a binary glTF container: header, one JSON chunk.
std::string Glb(std::string json) {
  while (json.size() % 4) json += ' ';
  auto word = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // The 20 is the 12-byte file header plus the chunk's own 8 bytes of length and type. Both
  // lengths include the padding spaces, so the text has to be padded before it is measured.
  return "glTF" + word(2) + word(uint32_t(20 + json.size())) + word(uint32_t(json.size())) + "JSON" + json;
}

// Wraps node markup in a whole document. The library text must be a complete element or empty,
// while the scene text becomes the content of the one visual scene.
std::string Collada(const std::string& library, const std::string& scene) {
  return "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
         "<asset><up_axis>Y_UP</up_axis></asset>" +
         library + "<library_visual_scenes><visual_scene id=\"s\">" + scene +
         "</visual_scene></library_visual_scenes><scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>";
}

std::string ColladaNested(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    open += "<node id=\"n" + std::to_string(i) + "\" name=\"n" + std::to_string(i) + "\">";
    close += "</node>";
  }
  return Collada("", open + close);
}

// Library nodes that each bring in the next one twice: 2^levels copies.
std::string ColladaDoubling(int levels) {
  std::string library = "<library_nodes>";
  for (int i = 0; i < levels; ++i) {
    std::string next = "#l" + std::to_string(i + 1);
    library += "<node id=\"l" + std::to_string(i) + "\" name=\"l" + std::to_string(i) + "\">";
    // Each node but the last instances its successor twice, so level i appears 2^i times. Ten
    // levels unfold to 1 + 2 + ... + 512 = 1023 nodes, thirty to more than a billion, while the
    // file itself holds just one library node per level.
    if (i + 1 < levels) library += "<instance_node url=\"" + next + "\"/><instance_node url=\"" + next + "\"/>";
    library += "</node>";
  }
  return Collada(library + "</library_nodes>", "<node id=\"r\" name=\"r\"><instance_node url=\"#l0\"/></node>");
}

// The text form of FBX: models chained by their "OO" connections.
std::string FbxTextChain(int depth) {
  std::string objects, connections;
  // Ids start at 1 because 0 stands for the scene's root in FBX connections. Each connection names
  // the child first and the parent second, so "1,0" hangs n1 from the root and "2,1" hangs n2 from
  // n1.
  for (int i = 1; i <= depth; ++i) {
    objects += "\tModel: " + std::to_string(i) + ", \"Model::n" + std::to_string(i) + "\", \"Null\" {\n\t}\n";
    connections += "\tC: \"OO\"," + std::to_string(i) + "," + std::to_string(i - 1) + "\n";
  }
  return "; FBX 7.4.0 project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
         "Objects:  {\n" +
         objects + "}\nConnections:  {\n" + connections + "}\n";
}

std::string Trace() {
  std::string all;
  for (const std::string& l : host::TakeNewTraceLines()) all += l + "\n";
  return all;
}

}  // namespace

class ModelDepth : public HostFixture {
 protected:
  void SetUp() override {
    HostFixture::SetUp();
    orhost::files::Install();
  }
  // A binary FBX file of a chain of nulls, by the host's own writer.
  void WriteFbxChain(const std::string& path, int depth) {
    FBModel* parent = nullptr;
    for (int i = 0; i < depth; ++i) {
      auto* m = new FBModelNull(("n" + std::to_string(i)).c_str());
      if (parent) m->Parent = parent;
      parent = m;
    }
    std::string error;
    ASSERT_TRUE(orhost::files::SaveScene(path, nullptr, error)) << error;
    // The models were needed just to write the file. Clearing them keeps them out of the scene
    // when the imports are tried.
    host::DeleteAllComponents();
  }
  TempFolder tmp;
};

TEST_F(ModelDepth, TooDeepOrCyclicFilesAreRefusedBeforeTheImporterRecurses) {
  const std::string deeper = "nested more than " + std::to_string(kMaxModelDepth) + " levels deep";
  // Both FBX chains use 3000 levels, which must stay above kMaxModelDepth, or these cases would no
  // longer be due a refusal.
  WriteFbxChain(tmp.File("chain.fbx"), 3000);
  struct Case {
    const char* what;
    const char* file;
    std::string content;  // empty: written above
    std::string says;
  } cases[] = {
      {"a glTF chain of 20 000 nodes", "chain.gltf", GltfChain(20000), deeper},
      {"one level more than the host takes", "over.gltf", GltfChain(kMaxModelDepth + 1), deeper},
      {"the same in a binary glTF", "chain.glb", Glb(GltfChain(20000)), deeper},
      {"glTF nodes that hold each other", "cycle.gltf",
       "{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{\"children\":[1]},{\"children\":[2]},{\"children\":[0]}]}",
       "its nodes hold each other"},
      {"50 000 nested Collada nodes", "nested.dae", ColladaNested(50000), "nested more than"},
      {"Collada nodes that bring in each other", "cycle.dae",
       Collada("<library_nodes><node id=\"a\"><instance_node url=\"#b\"/></node><node id=\"b\">"
               "<instance_node url=\"#a\"/></node></library_nodes>",
               "<node id=\"r\"><instance_node url=\"#a\"/></node>"),
       "its nodes hold each other"},
      {"Collada nodes doubling over 30 levels", "doubling.dae", ColladaDoubling(30), "more than a million nodes"},
      {"a binary FBX chain of 3000 models", "chain.fbx", "", deeper},
      {"a text FBX chain of 3000 models", "chain-text.fbx", FbxTextChain(3000), deeper},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.content.empty()) tmp.Write(c.file, c.content);
    // Drops what was traced up to now, so a message from an earlier case cannot satisfy the
    // searches below.
    host::TakeNewTraceLines();
    EXPECT_FALSE(FBScene::TheOne().NamespaceImport("Verimast:Model", tmp.File(c.file).c_str()));
    std::string trace = Trace();
    EXPECT_NE(trace.find("cannot import \"" + WithSlashes(tmp.File(c.file)) + "\": "), std::string::npos) << trace;
    EXPECT_NE(trace.find(c.says), std::string::npos) << trace;
    // A refusal must leave no namespace behind; the next case imports into the same name.
    EXPECT_FALSE(FBScene::TheOne().NamespaceExist("Verimast:Model"));
  }
}

// The counterpart of the refusals: a glTF chain of kMaxModelDepth levels goes in where one of
// kMaxModelDepth + 1 did not, which pins the limit from both sides.
TEST_F(ModelDepth, FilesAsDeepAsTheHostTakesImport) {
  struct Case {
    const char* what;
    const char* file;
    std::string content;
    // The number of models expected in the namespace after the import. For ten doubling levels
    // that is the visual scene, node r and the 1023 copies, 1025 in all.
    int models;
  } cases[] = {
      {"a glTF chain at the limit", "limit.gltf", GltfChain(kMaxModelDepth), kMaxModelDepth},
      // Collada's visual scene comes in as a model above the nodes.
      {"Collada nodes at the limit", "limit.dae", ColladaNested(kMaxModelDepth), 1 + kMaxModelDepth},
      {"Collada nodes doubling over 10 levels", "doubling.dae", ColladaDoubling(10), 1 + 1 + 1023},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tmp.Write(c.file, c.content);
    // An assertion that ends the test, since counting models after a failed import would say
    // nothing. The trace is read only on failure, to show the reason.
    ASSERT_TRUE(FBScene::TheOne().NamespaceImport("Verimast:Model", tmp.File(c.file).c_str())) << Trace();
    FBComponentList content;
    FBScene::TheOne().NamespaceGetContentList(content, "Verimast:Model");
    EXPECT_EQ(content.GetCount(), c.models);
    // Frees the name for the next case, whose count could otherwise take in these models too.
    EXPECT_TRUE(FBScene::TheOne().NamespaceDelete("Verimast:Model"));
  }
}
