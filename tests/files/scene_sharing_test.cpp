// Scene files whose objects share what they are made of: one geometry on
// many models, one curve under many curve nodes, and files of countless tiny
// properties. What the file shares stays shared; what each use makes is
// counted, and a file that would make more than it can mean is refused
// before the memory is asked for. The files are written element by element.
#include "host_fixture.h"
#include "scene_builder.h"
#include "temp_folder.h"

#include <scene_files.h>

#include <fbsdk/fbsdk.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_platform.h"

using namespace ORSDK2015;
using orhost::fbx::Node;

namespace {

// One geometry of `vertices` corners in triangles, on `models` models.
std::string SharedGeometry(int models, int vertices) {
  SceneBuilder b;
  b.Models(models);
  std::vector<double> xyz(std::size_t(vertices) * 3, 0.0);
  for (int v = 0; v < vertices; ++v) xyz[std::size_t(v) * 3] = v;
  std::vector<std::int32_t> corners;
  for (int v = 0; v + 2 < vertices; v += 3) corners.insert(corners.end(), {v, v + 1, ~(v + 2)});
  Node& g = b.objects->Child("Geometry").Int64(9).String(Stored("g", "Geometry")).String("Mesh");
  g.Child("Vertices").DoubleArray(xyz);
  g.Child("PolygonVertexIndex").Int32Array(corners);
  for (int k = 0; k < models; ++k) b.Link("OO", 9, 1000 + k);
  return b.Bytes();
}

#if !defined(_WIN32)  // for the orhost runs below
// One curve of `keys` keys under `uses` curve nodes, each on a model's translation.
std::string SharedCurve(int uses, int keys) {
  SceneBuilder b;
  b.Models(uses);
  std::vector<std::int64_t> times(static_cast<std::size_t>(keys));
  for (int k = 0; k < keys; ++k) times[std::size_t(k)] = std::int64_t(k) * 1924423250;  // a frame at 24 fps
  Node& curve = b.objects->Child("AnimationCurve").Int64(7).String(Stored("", "AnimCurve")).String("");
  curve.Child("KeyTime").Int64Array(times);
  curve.Child("KeyValueFloat").FloatArray(std::vector<float>(static_cast<std::size_t>(keys), 1.0f));
  for (int k = 0; k < uses; ++k) {
    b.objects->Child("AnimationCurveNode").Int64(5000 + k).String(Stored("T", "AnimCurveNode")).String("");
    b.Link("OP", 7, 5000 + k, "d|X");
    b.Link("OP", 5000 + k, 1000 + k, "Lcl Translation");
  }
  return b.Bytes();
}

// A scene with one element of `count` one-byte properties beside its objects.
std::string TinyProperties(std::uint32_t count) {
  SceneBuilder b;
  b.Models(1);
  std::string bytes = b.Bytes();
  // The element goes in before the closing record and footer: 13 + 5 + 2 * count bytes.
  std::size_t at = 27;
  for (const Node& n : b.top) {
    (void)n;
    std::uint32_t end;
    std::memcpy(&end, bytes.data() + at, 4);
    at = end;
  }
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  std::string props;
  for (std::uint32_t k = 0; k < count; ++k) props += std::string("C\x01", 2);
  const std::uint32_t end = std::uint32_t(at + 13 + 4 + props.size());
  std::string element = u32(end) + u32(count) + u32(std::uint32_t(props.size())) + "\x04" + "Junk" + props;
  // Offsets after the insert move: only the footer follows, which holds none.
  return bytes.substr(0, at) + element + bytes.substr(at);
}

#endif

}  // namespace

class SceneSharing : public HostFixture {
 protected:
  TempFolder tmp;
};

TEST_F(SceneSharing, ModelsOfOneGeometryShareOneMesh) {
  tmp.Write("shared.fbx", SharedGeometry(40, 3000));
  std::string error;
  ASSERT_TRUE(orhost::files::OpenScene(tmp.File("shared.fbx"), false, error)) << error;
  const FBModelMesh* first = nullptr;
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    auto* m = dynamic_cast<FBModel*>(FBScene::TheOne().FindComponent(("m" + std::to_string(k)).c_str()));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->GetMesh(), nullptr);
    EXPECT_EQ(m->GetMesh()->vertices.size(), 3000u);
    if (!first) first = m->GetMesh();
    EXPECT_EQ(m->GetMesh(), first) << "a copy of the geometry per model";
  }
}

#if !defined(_WIN32)
// As a user opens them: an orhost script.
TEST_F(SceneSharing, FilesThatWouldMakeMoreThanTheyCanMeanAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string says;
  } cases[] = {
      {"a curve of 100 000 keys under 300 curve nodes", SharedCurve(300, 100000),
       "would make more than 25165824 keys where they are used"},
      {"3 million one-byte properties", TinyProperties(3000000),
       "3000000 properties would take the file's elements past"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tmp.Write("hostile.fbx", c.bytes);
    tmp.Write("script.txt", "open \"" + tmp.File("hostile.fbx") + "\"\nlist\n");
    ProgramRun r = RunProgram({"/usr/bin/timeout", "60", ORHOST_PATH, "--quiet", "--config", tmp.File("config"),
                               "--script", tmp.File("script.txt")});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("\"" + WithSlashes(tmp.File("hostile.fbx")) + "\" refused: "), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  // The same shapes within the budget open.
  tmp.Write("fine.fbx", SharedCurve(30, 1000));
  tmp.Write("script.txt", "open \"" + tmp.File("fine.fbx") + "\"\nkeys m29 \"Lcl Translation\"\n");
  ProgramRun r = RunProgram({ORHOST_PATH, "--quiet", "--config", tmp.File("config"), "--script", tmp.File("script.txt")});
  EXPECT_EQ(r.status, 0) << r.output;
}
#endif
