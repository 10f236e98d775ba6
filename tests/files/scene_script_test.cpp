// The scene-file commands driven as a user drives orhost: a script run by
// the host program, its output and its failures.
#include "bomb_file.h"
#include "model_fixtures.h"
#include "scene_builder.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "run_program.h"
#include "test_platform.h"
#include "script_word.h"

namespace {

using Result = ProgramRun;

// `options` more command-line words before the script.
Result RunScript(const TempFolder& tmp, const std::string& script, const std::vector<std::string>& options = {},
                 const std::string& config = "config") {
  tmp.Write("script.txt", script);
  std::vector<std::string> words = {ORHOST_PATH, "--quiet", "--config", tmp.File(config)};
  words.insert(words.end(), options.begin(), options.end());
  words.insert(words.end(), {"--script", tmp.File("script.txt")});
  return RunProgram(words);
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(SceneScript, SaveOpenMergeImportKeyAndList) {
  TempFolder tmp;
  fixtures::WriteCraneGltf(tmp.File("crane.gltf"));
  std::string scene = tmp.File("scene.fbx");
  Result r = RunScript(tmp,
                       "create \"Browsing/Templates/Elements\" \"Null\" Root\n"
                       "create \"Browsing/Templates/Elements\" \"Camera\" \"Verimast:Camera\"\n"
                       "set \"Verimast:Camera\" \"Parent\" Root\n"
                       "key \"Verimast:Camera\" \"Lcl Translation\" 0 0 100 500\n"
                       "key \"Verimast:Camera\" \"Lcl Translation\" 30f 50 120 450\n"
                       "key \"Verimast:Camera\" \"Field Of View\" 00:00:02:00 60\n"
                       "save " +
                           ScriptWord(scene) +
                           "\n"
                           "delete \"Verimast:Camera\"\n"
                           "open " +
                           ScriptWord(scene) +
                           "\n"
                           "keys \"Verimast:Camera\" \"Lcl Translation\"\n"
                           "keys \"Verimast:Camera\" \"Field Of View\"\n"
                           "keys Root \"Lcl Rotation\"\n"
                           "merge " +
                           ScriptWord(scene) +
                           "\n"
                           "import " +
                           ScriptWord(tmp.File("crane.gltf")) +
                           " Verimast:Model\n"
                           "goto 1\n"
                           "evaluate 0\n"
                           "list\n");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "Verimast:Camera \"Lcl Translation\" X: 0 0, 1 50\n")) << r.output;
  EXPECT_TRUE(Has(r.output, "Verimast:Camera \"Lcl Translation\" Z: 0 500, 1 450\n")) << r.output;
  EXPECT_TRUE(Has(r.output, "Verimast:Camera \"Field Of View\": 2 60\n")) << r.output;
  EXPECT_TRUE(Has(r.output, "Root \"Lcl Rotation\": no keys\n")) << r.output;
  EXPECT_TRUE(Has(r.output, "model \"Verimast:Camera\" (FBCamera) parent \"Root\" namespace \"Verimast\"\n"))
      << r.output;
  EXPECT_TRUE(Has(r.output, "model \"Verimast:Camera 1\" (FBCamera) parent \"Root 1\" namespace \"Verimast\"\n"))
      << r.output;
  EXPECT_TRUE(Has(r.output,
                  "model \"Verimast:Model:Arm\" (FBModelNull) parent \"Verimast:Model:Base\" namespace "
                  "\"Verimast:Model\" mesh 8 vertices 12 triangles\n"))
      << r.output;
}

TEST(SceneScript, BadInputNamesTheLineAndTheReason) {
  TempFolder tmp;
  tmp.Write("junk.fbx", "not a scene");
  std::vector<std::size_t> at;
  tmp.Write("bomb.fbx", bomb::File(1, 1u << 24, at));  // 128 KiB claiming 128 MiB
  const std::string prelude = "create \"Browsing/Templates/Elements\" \"Null\" n\n";
  struct Case {
    std::string line;
    std::string error;
  } cases[] = {
      {"save", "script.txt:2: usage: save FILE [--selected]"},
      {"save " + ScriptWord(tmp.File("x.fbx")) + " --all", "script.txt:2: usage: save FILE [--selected]"},
      {"save " + ScriptWord(tmp.File("no/such/x.fbx")), "script.txt:2: cannot write"},
      {"open " + ScriptWord(tmp.File("missing.fbx")), "script.txt:2: cannot open"},
      {"open " + ScriptWord(tmp.Path()), "script.txt:2: cannot open \"" + WithSlashes(tmp.Path()) + "\": not a regular file"},
#if !defined(_WIN32)
      {"open /dev/zero", "script.txt:2: cannot open \"/dev/zero\": not a regular file"},
#endif
      {"merge " + ScriptWord(tmp.File("junk.fbx")),
       "script.txt:2: \"" + WithSlashes(tmp.File("junk.fbx")) + "\" refused: not a binary scene file"},
      {"open " + ScriptWord(tmp.File("bomb.fbx")),
       "script.txt:2: \"" + WithSlashes(tmp.File("bomb.fbx")) + "\" refused: node 'Bomb' at 0x"},
      {"import " + ScriptWord(tmp.File("missing.gltf")) + " NS", "script.txt:2: cannot import"},
      {"import " + ScriptWord(tmp.File("missing.gltf")), "script.txt:2: usage: import FILE NAMESPACE"},
      {"key n \"Show\" 0 1", "script.txt:2: \"Show\" is not animatable"},
      {"key n \"Lcl Translation\" 0 1 2", "script.txt:2: bad key value for \"Lcl Translation\": expected 3 numbers"},
      {"key n \"Lcl Translation\" soon 1 2 3", "script.txt:2: expected a time"},
      {"key nobody \"Lcl Translation\" 0 1 2 3", "script.txt:2: no object named \"nobody\""},
      {"keys n \"Colour\"", "script.txt:2: \"n\" has no property \"Colour\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Result r = RunScript(tmp, prelude + c.line + "\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.output, c.error)) << r.output;
  }
}

TEST(SceneScript, ADeviceComesBackWithItsSettingsAndItsCamera) {
  TempFolder tmp;
  std::string scene = tmp.File("device.fbx");
  std::vector<std::string> options = {"--plugins", PLUGIN_DIR};
  Result saved = RunScript(tmp,
                           "create \"Browsing/Templates/Elements\" \"Camera\" \"Studio Camera\"\n"
                           "create \"Browsing/Templates/Devices\" \"Verimast Device\" dev\n"
                           "set dev \"Use UDP Communication\" true\n"
                           "set dev \"Network Port\" 15299\n"
                           "set dev \"Space Scale\" 2.5\n"
                           "set dev \"Camera\" \"Studio Camera\"\n"
                           "save " +
                               ScriptWord(scene) + "\n",
                           options);
  ASSERT_EQ(saved.status, 0) << saved.output;
  Result opened = RunScript(tmp,
                            "open " + ScriptWord(scene) +
                                "\n"
                                "idle\n"
                                "get dev \"Use UDP Communication\"\n"
                                "get dev \"Network Port\"\n"
                                "get dev \"Space Scale\"\n"
                                "get dev \"Camera\"\n",
                            options, "another-config");  // the device's own settings file cannot help
  ASSERT_EQ(opened.status, 0) << opened.output;
  EXPECT_TRUE(Has(opened.output, "dev \"Use UDP Communication\" = true\n")) << opened.output;
  EXPECT_TRUE(Has(opened.output, "dev \"Network Port\" = 15299\n")) << opened.output;
  EXPECT_TRUE(Has(opened.output, "dev \"Space Scale\" = 2.5\n")) << opened.output;
  EXPECT_TRUE(Has(opened.output, "dev \"Camera\" = Studio Camera\n")) << opened.output;
}

// A key a curve cannot hold (the file keeps values in single precision) is
// refused when it is keyed, naming its object, so that a save never writes
// what the next open refuses; the largest value it holds comes back; and a
// file holding a value no curve takes is refused naming what it animates.
TEST(SceneScript, KeysTheFileCannotHoldAreRefusedNamingTheirObject) {
  TempFolder tmp;
  const std::string prelude = "create \"Browsing/Templates/Elements\" \"Null\" n\n";
  for (const char* value : {"1e39 0 0", "0 -1e39 0", "0 0 3.5e38"}) {
    SCOPED_TRACE(value);
    Result r = RunScript(tmp, prelude + "key n \"Lcl Translation\" 0 " + value + "\nkeys n \"Lcl Translation\"\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.output, "script.txt:2: \"n\" \"Lcl Translation\" refused the key")) << r.output;
  }

  const std::string scene = tmp.File("largest.fbx");
  Result saved = RunScript(tmp, prelude + "key n \"Lcl Translation\" 0 3.4e38 -3.4e38 0\nsave \"" + scene +
                                    "\"\nopen \"" + scene + "\"\nkeys n \"Lcl Translation\"\n");
  EXPECT_EQ(saved.status, 0) << saved.output;
  EXPECT_TRUE(Has(saved.output, "n \"Lcl Translation\" X: 0 3.399999952e+38\n")) << saved.output;

  SceneBuilder b;
  b.Models(1);
  Node& curve = b.objects->Child("AnimationCurve").Int64(7).String(Stored("", "AnimCurve")).String("");
  curve.Child("KeyTime").Int64Array({0, 1924423250});
  curve.Child("KeyValueFloat").FloatArray({1.0f, std::numeric_limits<float>::infinity()});
  b.objects->Child("AnimationCurveNode").Int64(5).String(Stored("T", "AnimCurveNode")).String("");
  b.Link("OP", 7, 5, "d|Y");
  b.Link("OP", 5, 1000, "Lcl Translation");
  tmp.Write("infinite.fbx", b.Bytes());
  Result opened = RunScript(tmp, "open \"" + tmp.File("infinite.fbx") + "\"\n");
  EXPECT_EQ(opened.status, 1);
  EXPECT_TRUE(Has(opened.output, "refused: the curve of \"m0\" \"Lcl Translation\" (d|Y): a key value is not a "
                                 "finite number"))
      << opened.output;
}

// Numbers a file gives where an integer belongs (a time, a time mode, a
// rotation order) far beyond any integer open as the nearest time or as the
// default, never as whatever an out-of-range conversion would make.
TEST(SceneScript, NumbersBeyondAnIntegerOpenAsTheNearestOrTheDefault) {
  TempFolder tmp;
  SceneBuilder b;
  auto record = [](Node& p70, const char* name, const char* type, double value) {
    p70.Child("P").String(name).String(type).String("").String("").Double(value);
  };
  Node& settings = b.top.emplace_back("GlobalSettings").Child("Properties70");
  record(settings, "TimeMode", "enum", -1e34);
  record(settings, "TimeSpanStart", "KTime", -5.5e303);
  record(settings, "TimeSpanStop", "KTime", 5.5e303);
  b.Models(1);
  record(b.objects->children.back().Child("Properties70"), "RotationOrder", "enum", -1e34);
  tmp.Write("beyond.fbx", b.Bytes());
  Result r = RunScript(tmp, "fps 25\nopen \"" + tmp.File("beyond.fbx") + "\"\nget m0 \"RotationOrder\"\nlist\n");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(Has(r.output, "model \"m0\" (FBModelNull)")) << r.output;
  EXPECT_TRUE(Has(r.output, "m0 \"RotationOrder\" = Euler XYZ")) << r.output;
}
