// The scene-file commands driven as a user drives orhost: a script run by
// the host program, its output and its failures.
#include "bomb_file.h"
#include "model_fixtures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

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
