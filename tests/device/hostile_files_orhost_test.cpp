// Damaged and hostile data files as a user meets them: orhost with the
// plug-in, run from a folder of its own that holds the presets file and the
// crane models. None of them takes the host down; each says what is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_program.h"
#include "temp_folder.h"
#include "test_platform.h"

namespace {

// A count of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Node i names node i + 1 as its only child and the last node has none, so a depth of 2 gives n0
// with children [1], then n1. The links are indexes into one flat array: the JSON itself stays
// shallow while the node tree grows as deep as asked.
std::string GltfChain(int depth) {
    std::string nodes;
    for (int i = 0; i < depth; ++i)
        nodes += (i ? ",{\"name\":\"n" : "{\"name\":\"n") + std::to_string(i) + "\"" +
                 (i + 1 < depth ? ",\"children\":[" + std::to_string(i + 1) + "]}" : "}");
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[" + nodes + "]}";
}

// The extra elements go inside the preset "Deep", after its model.
std::string CranePresets(const std::string& deep) {
    return "<CranePresets><preset Name=\"None\"/><preset Name=\"Deep\"><Model Path=\"\\Models\\deep.gltf\"/>" + deep +
           "</preset></CranePresets>";
}

}  // namespace

TEST(HostileFilesInOrhost, PresetsAndModelsThatCannotBeReadSayWhyAndTheHostGoesOn) {
    struct Case {
        const char* what;
        std::string presets;
        std::string says;
        bool choose;  // the crane preset "Deep" is chosen
    } cases[] = {
        {"presets nested 40 000 levels deep", "<CranePresets>" + Repeat("<n>", 40000),
         "[ERROR] while loading presets file - elements nested deeper than 32 levels (line 1 of ", false},
        {"a crane whose model is a chain of 20 000 nodes", CranePresets(""),
         "its nodes are nested more than 1024 levels deep", true},
        {"a crane of 2147483647 columns", CranePresets("<Columns Count=\"2147483647\"/>"),
         "[WARNING] crane preset \"Deep\": Columns Count=\"2147483647\" is out of range 0 to 3, 0 used (in ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        namespace fs = std::filesystem;
        TempFolder folder;
        fs::create_directories(folder.File("app/Models"));
        // The program is copied beside the presets and the Models folder, so each case reads only
        // its own files.
        std::string program = CopyProgram(ORHOST_PATH, folder.File("app"), "orhost");
        folder.Write("app/VerimastPresets.xml", c.presets);
        folder.Write("app/Models/deep.gltf", GltfChain(20000));
        folder.Write("script",
                     "create \"Browsing/Templates/Devices\" \"Verimast Device\" dev\n"
                     "set dev \"Auto Connect\" false\n"
                     "idle\n" +
                         std::string(c.choose ? "set dev \"Camera Crane Presets\" Deep\nidle\n" : "") +
                         "get dev \"Camera Crane Presets\"\n");
        ProgramRun run = RunProgram(
            {program, "--config", folder.File("config"), "--plugins", PLUGIN_DIR, "--script", folder.File("script")});
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        // The script's last command must still be answered, which shows that the host got past the
        // bad file.
        EXPECT_NE(run.output.find("dev \"Camera Crane Presets\" = "), std::string::npos) << run.output;
        // Only the node chain case has 1024 in its expected text.
        if (c.choose && c.says.find("1024") != std::string::npos) {
            EXPECT_NE(run.output.find("Sorry, but selected crane is not loaded"), std::string::npos) << run.output;
        }
    }
}

// An import that fails stops a quiet script with exit status 1 and says why
// on its error output, as any other failed command does; one that works goes
// on to the next line (`list`).
TEST(HostileFilesInOrhost, AFailedImportFailsAQuietScriptAndSaysWhy) {
    struct Case {
        const char* what;
        bool made;  // false: no such file
        std::string content;
        int status;
        const char* says;
    } cases[] = {
        {"no such file", false, "", 1, "Cannot open file to read CGI data."},
        // Binary (a byte above 0x7f), two records of which neither is a crane packet.
        {"a file that is no take", true, std::string(127, 'x') + "\x80", 1, "not a CGI take: "},
        {"a bad second line", true, "R1.00,1,2,3,4,5,6,7,8,9,0,10\nR2.00,1,2\n", 1, "Parse error for line 2"},
        {"a good take", true, "R1.00,1,2,3,4,5,6,7,8,9,0,10\nR2.00,1,2,3,4,5,6,7,8,9,0,10\n", 0, "class \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string take = folder.File("take with a space.cgi");
        if (c.made) folder.Write("take with a space.cgi", c.content);
        folder.Write("script", "menu \"Verimast Importer\" \"" + take + "\"\nlist\n");
        ProgramRun run = RunProgram({ORHOST_PATH, "--quiet", "--config", folder.File("config"), "--plugins", PLUGIN_DIR,
                                     "--script", folder.File("script")});
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        if (c.status != 0) {
            EXPECT_NE(run.output.find(":1: menu item \"Verimast Importer\" failed"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("class \""), std::string::npos) << "the script went on: " << run.output;
        }
    }
}

// Switched on with no serial port to open (none listed, UDP off): the HUD and
// the trace say that no port is chosen, and a quiet host shows it too.
TEST(HostileFilesInOrhost, ActiveWithoutAPortSaysNoPortIsChosen) {
#if defined(_WIN32)
    GTEST_SKIP() << "it expects the empty port list of a POSIX port folder; Windows lists its own COM ports";
#endif
    TempFolder folder, ports;
    SetEnvironmentValue("VERIMAST_COM_DIR", ports.Path().c_str());
    folder.Write("script",
                 "create \"Browsing/Templates/Devices\" \"Verimast Device\" dev\n"
                 "set dev \"Auto Connect\" false\n"
                 "idle\n"
                 "panel dev 600 200\n"
                 "edit dev \"Active\" on\n"
                 "idle\n"
                 "get dev \"Active\"\n"
                 "trace\n");
    ProgramRun run = RunProgram({ORHOST_PATH, "--quiet", "--config", folder.File("config"), "--plugins", PLUGIN_DIR,
                                 "--script", folder.File("script")});
    ClearEnvironmentValue("VERIMAST_COM_DIR");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("dev \"Active\" = false"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[HUD] FAILED to connect: no serial port is chosen"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("FAILED to connect on port"), std::string::npos) << run.output;
    // Once from the quiet host's error output, once from the script's `trace`.
    const std::string said = "[ERROR: Verimast Device] - dev: not connected, no serial port is chosen";
    const size_t first = run.output.find(said);
    ASSERT_NE(first, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(said, first + 1), std::string::npos) << run.output;
}
