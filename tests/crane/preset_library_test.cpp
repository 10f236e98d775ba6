/*
 * Checks how the presets file becomes a PresetLibrary, and what is traced when the file or a value
 * in it cannot be used. The cases write XML into a temporary folder, load it through LoadPresets
 * and compare both the library and the lines the trace callback collected. Those lines sit in one
 * global list, which has to be cleared before a load for its contents to belong to that load; Load
 * and TraceOf do so themselves. One group of cases calls the nesting check directly on text,
 * without a file.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "preset_library.h"
#include "temp_folder.h"
#include "xml_file.h"

namespace {

// Global because LoadPresets takes a plain function, which cannot carry a pointer to a list of the
// test's own.
std::vector<std::string> g_trace;
void Capture(const char* line) { g_trace.push_back(line); }

// Returns the library by value and leaves the trace in g_trace, where it stays until the next load
// clears it.
PresetLibrary Load(const std::string& xml) {
    TempFolder folder;
    folder.Write("VerimastPresets.xml", xml);
    g_trace.clear();
    PresetLibrary lib;
    LoadPresets(lib, PresetsFilePath(folder.Path()), Capture);
    return lib;
}

}  // namespace

TEST(Presets, RateListWalkAndValueCarryOver) {
    // The walk starts at the first element called preset and from there takes siblings of other
    // names too. One running rate is kept: an element with a Value replaces it, one without
    // repeats it. An element without a Name adds no entry but still sets the running rate, so
    // Value 29.97 followed by a bare "b" yields the single rate 29.97.
    struct Case {
        const char* name;
        const char* xml;
        std::vector<double> rates;
    } cases[] = {
        {"common rates",
         R"(<CameraRatePresets><preset Name="Custom" Value="0"/><preset Name="23.976" Value="23.976"/>
            <preset Name="25" Value="25"/></CameraRatePresets>)",
         {0, 23.976, 25}},
        {"another element name after the first preset counts",
         R"(<CameraRatePresets><preset Name="a" Value="24"/><rate Name="b" Value="30"/></CameraRatePresets>)",
         {24, 30}},
        {"elements before the first preset are skipped",
         R"(<CameraRatePresets><rate Name="x" Value="99"/><preset Name="a" Value="24"/></CameraRatePresets>)",
         {24}},
        {"missing Value repeats the previous rate",
         R"(<CameraRatePresets><preset Name="a" Value="50"/><preset Name="b"/></CameraRatePresets>)",
         {50, 50}},
        {"missing Value first gives 0",
         R"(<CameraRatePresets><preset Name="a"/><preset Name="b" Value="60"/></CameraRatePresets>)",
         {0, 60}},
        {"a nameless preset is skipped but its value carries",
         R"(<CameraRatePresets><preset Value="29.97"/><preset Name="b"/></CameraRatePresets>)",
         {29.97}},
        {"no section", R"(<CranePresets/>)", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.xml).cameraRates, c.rates);
        // A missing Value or Name, or a missing section, is ordinary input and leaves no trace
        // line.
        EXPECT_TRUE(g_trace.empty());
    }
}

TEST(Presets, DefaultAttributeIsNotedByRateIndex) {
    PresetLibrary lib = Load(R"(<CameraRatePresets Default="25"><preset Value="1"/><preset Name="24" Value="24"/>
                                <preset Name="25" Value="25"/></CameraRatePresets>)");
    // The index counts the rates kept, not the elements read: the nameless first preset adds no
    // entry, so 24 is at 0 and 25 at 1.
    EXPECT_EQ(lib.defaultRateIndex, 1);
}

TEST(Presets, CraneFieldsDefaultsAndBeams) {
    // Beam ids count from 1 and fill slots 0 to 3, so ids 0 and 5 both fall just outside. The
    // second Columns and the missing OnTracks check what happens to repeated and absent input.
    PresetLibrary lib = Load(R"(<?xml version="1.0"?>
        <CranePresets>
          <preset Name="None"/>
          <preset Name="Scorpio 45">
            <Beams Count="3">
              <Beam id="1" min="0" max="150" border="120"/>
              <Beam id="2" min="10" max="140"/>
              <Beam id="0" min="5" max="5" border="5"/>
              <Beam id="5" min="5" max="5" border="5"/>
            </Beams>
            <Model Path="\Models\Scorpio45.fbx"/>
            <Height OnGround="95.5"/>
            <Tracks Support="1"/>
            <Columns Count="2"/>
            <Columns Count="3"/>
            <CameraPivotOffset X="1" Y="-2.5" Z="30"/>
          </preset>
        </CranePresets>)");
    ASSERT_EQ(lib.cranePresets.size(), 2u);
    const CranePreset& none = lib.cranePresets[0];
    EXPECT_STREQ(none.name, "None");
    EXPECT_EQ(none.maxTilt, 55.0f);
    EXPECT_EQ(none.cameraPivotOffset[2], 0.0f);
    // A preset with no Beams at all still has its slots filled with defaults.
    EXPECT_EQ(none.beams[3].border, 100.0f);

    const CranePreset& c = lib.cranePresets[1];
    EXPECT_STREQ(c.name, "Scorpio 45");
    EXPECT_STREQ(c.modelPath, "\\Models\\Scorpio45.fbx");
    EXPECT_EQ(c.columnsCount, 2);  // the first Columns wins
    EXPECT_EQ(c.beamsCount, 3);
    EXPECT_EQ(c.tracksSupport, 1);
    EXPECT_EQ(c.heightOnGround, 95.5f);
    EXPECT_EQ(c.heightOnTracks, 0.0f);
    EXPECT_EQ(c.beams[0].max, 150.0f);
    EXPECT_EQ(c.beams[0].border, 120.0f);
    EXPECT_EQ(c.beams[1].min, 10.0f);
    // Border has two defaults: 200 when a Beam element exists but leaves it out, and 100 when the
    // slot has no element.
    EXPECT_EQ(c.beams[1].border, 200.0f);  // a Beam without border
    EXPECT_EQ(c.beams[2].border, 100.0f);  // no Beam element: slot default
    EXPECT_EQ(c.beams[3].max, 1.0f);       // ids 0 and 5 changed nothing
    EXPECT_EQ(c.cameraPivotOffset[1], -2.5f);

    // The result points into the vector itself, so it is valid only as long as cranePresets is not
    // resized or replaced. An index equal to the size is already outside.
    EXPECT_EQ(lib.GetCranePreset(1), &lib.cranePresets[1]);
    EXPECT_EQ(lib.GetCranePreset(2), nullptr);
    EXPECT_EQ(lib.GetCranePreset(-1), nullptr);
}

TEST(Presets, LongNamesAreCutAtACharacterBoundaryWithATrace) {
    // The 62 letters leave room for one more byte of the 63 allowed, which would be the first half
    // of the é. The cut therefore falls back to 62 bytes, keeping the name valid UTF-8.
    std::string name = std::string(62, 'a') + "\xC3\xA9" + "tail";  // the 2-byte é straddles byte 63
    std::string path = "\\" + std::string(300, 'p');
    PresetLibrary lib =
        Load("<CranePresets><preset Name=\"" + name + "\"><Model Path=\"" + path + "\"/></preset></CranePresets>");
    ASSERT_EQ(lib.cranePresets.size(), 1u);
    EXPECT_EQ(std::string(lib.cranePresets[0].name), std::string(62, 'a'));
    // The path is 301 bytes long with its leading backslash and keeps 259.
    EXPECT_EQ(std::string(lib.cranePresets[0].modelPath).size(), 259u);
    // One line for the name and one for the path, in that order.
    ASSERT_EQ(g_trace.size(), 2u);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(g_trace[0].rfind("[WARNING] crane preset name longer than 63 characters, cut: ", 0), 0u);
}

// A trace line too long for its buffer is cut but keeps its line end.
TEST(Presets, OverlongTraceLineStillEndsTheLine) {
    Load("<CranePresets><preset Name=\"" + std::string(700, 'n') + "\"/></CranePresets>");
    ASSERT_EQ(g_trace.size(), 1u);
    // 511 characters and the terminating NUL fill 512 bytes; the line end takes the last character
    // rather than being cut off with the rest of the name.
    EXPECT_EQ(g_trace[0].size(), 511u);
    EXPECT_EQ(g_trace[0].back(), '\n');
}

TEST(Presets, MissingAndMalformedFilesAreTraced) {
    g_trace.clear();
    PresetLibrary lib;
    // Filled beforehand to show that a failed load empties the library instead of leaving the
    // previous presets in place.
    lib.cameraRates = {1, 2};
    LoadPresets(lib, PresetsFilePath("/nonexistent/verimast"), Capture);
    EXPECT_TRUE(lib.cameraRates.empty());
#if defined(_WIN32)
    const char* const kJoined = "(/nonexistent/verimast\\VerimastPresets.xml)\n";  // the file's own "\" kept
#else
    const char* const kJoined = "(/nonexistent/verimast/VerimastPresets.xml)\n";
#endif
    // Comparing the whole list also proves that exactly one line was traced.
    EXPECT_EQ(g_trace, std::vector<std::string>{std::string("[ERROR] while loading presets file - Verimast presets "
                                                            "file is not found! ") +
                                                kJoined});

    lib = Load("<CameraRatePresets><preset Name=\"a\" Value=\"24\"/>");
    ASSERT_EQ(g_trace.size(), 1u);
    EXPECT_EQ(g_trace[0].rfind("[ERROR] while loading presets file - ", 0), 0u);
    // Longer than the bare prefix and line end, so the parser's reason must stand between them.
    EXPECT_GT(g_trace[0].size(), std::string("[ERROR] while loading presets file - \n").size());
}

TEST(Presets, ShippedFileListsCranesAndCommonRates) {
    g_trace.clear();
    PresetLibrary lib;
    LoadPresets(lib, PresetsFilePath(VERIMAST_ASSETS_DIR), Capture);
    // An empty trace means that no value in the shipped file was cut, refused or replaced.
    EXPECT_TRUE(g_trace.empty());
    ASSERT_GE(lib.cranePresets.size(), 3u);  // placeholder + two cranes
    for (double r : {23.976, 24.0, 25.0, 29.97, 30.0, 50.0, 60.0}) {
        bool found = false;
        // The search skips the first entry, so a common rate found only there does not count.
        // Exact comparison works because both sides are the same decimal converted to double.
        for (size_t i = 1; i < lib.cameraRates.size(); ++i) found |= lib.cameraRates[i] == r;
        EXPECT_TRUE(found) << r;
    }
}

namespace {

// `depth` elements, each inside the one before.
std::string Nested(const std::string& top, int depth) {
    std::string xml = "<" + top + ">";
    for (int i = 1; i < depth; ++i) xml += "<n>";
    for (int i = 1; i < depth; ++i) xml += "</n>";
    return xml + "</" + top + ">";
}

// Loads `xml` from a file of a folder made for it; the trace as one text.
std::string TraceOf(const std::string& xml, std::string* file = nullptr, PresetLibrary* out = nullptr) {
    TempFolder folder;
    folder.Write("VerimastPresets.xml", xml);
    g_trace.clear();
    PresetLibrary lib;
    LoadPresets(lib, PresetsFilePath(folder.Path()), Capture);
    if (file) *file = PresetsFilePath(folder.Path());
    if (out) *out = lib;
    std::string all;
    for (const std::string& line : g_trace) all += line;
    return all;
}

}  // namespace

// TinyXML parses by recursion: a document nested this deep took the whole
// process down before it was refused.
TEST(Presets, DeepNestingIsRefusedBeforeParsing) {
    std::string file;
    std::string trace = TraceOf(Nested("CranePresets", 40000), &file);
    EXPECT_EQ(trace, "[ERROR] while loading presets file - elements nested deeper than 32 levels (line 1 of " + file +
                         "), not read\n");

    // CranePresets, preset and the 30 levels inside make exactly 32, the deepest nesting that is
    // still accepted.
    PresetLibrary lib;
    trace =
        TraceOf("<CranePresets><preset Name=\"deep\">" + Nested("Beams", 30) + "</preset></CranePresets>", &file, &lib);
    EXPECT_EQ(trace, "");  // 32 levels: still read
    EXPECT_EQ(lib.cranePresets.size(), 1u);
}

// Comments, CDATA, declarations and quoted values hold no elements; what
// only looks like a tag there does not count.
TEST(Presets, NestingCountsOnlyElements) {
    struct Case {
        const char* name;
        std::string text;
        // The line, counted from 1, on which the limit is first passed, or 0 when it never is. Two
        // elements on their own lines and 31 on the third make 33, hence 3. Only opening tags are
        // needed: the unclosed case has 41 of them and no end tag.
        int line;
    } cases[] = {
        {"self-closing elements", "<a>" + std::string(100, ' ') + "<b/><c x='1'/><d y=\"/\" /></a>", 0},
        {"tags inside a comment", "<a><!--" + Nested("x", 50) + "--></a>", 0},
        {"tags inside CDATA", "<a><![CDATA[" + Nested("x", 50) + "]]></a>", 0},
        {"a quoted '>' and tags", "<a v=\"<b><c>>\"/>" + Nested("x", 32), 0},
        {"declaration and doctype", "<?xml version=\"1.0\"?><!DOCTYPE a>" + Nested("a", 32), 0},
        {"33 levels on the third line", "<a>\n<a>\n" + Nested("a", 31), 3},
        {"unclosed to the end", std::string("<a>") + Nested("b", 40).substr(0, 40 * 3), 1},
        {"an unterminated comment hides the rest", "<a><!--" + Nested("x", 50), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineNestedDeeperThan(c.text.c_str(), 32), c.line);
    }
}

TEST(Presets, EveryMessageNamesTheFile) {
    struct Case {
        const char* name;
        std::string xml;
        const char* says;
    } cases[] = {
        {"garbage", "\x01\x02 not xml at all \xff", "no XML element in the file"},
        {"empty", "", "Error document empty."},
        {"wrong top element", "<CraneOffsets><CameraPivot X=\"1\"/></CraneOffsets>",
         "the top element is <CraneOffsets>, not CameraRatePresets or CranePresets"},
        {"unclosed", "<CranePresets>\n<preset Name=\"a\">", "Error reading Element value."},
        {"a wrong end tag", "<CranePresets>\n<preset></CranePresets>", "Error reading end tag. (line 2, column 9 of"},
        {"too deep", Nested("CameraRatePresets", 100), "nested deeper than 32 levels"},
        {"long name", "<CranePresets><preset Name=\"" + std::string(70, 'n') + "\"/></CranePresets>",
         "name longer than 63 characters"},
        {"long path", "<CranePresets><preset><Model Path=\"" + std::string(300, 'p') + "\"/></preset></CranePresets>",
         "path longer than 259 characters"},
        {"count out of range", "<CranePresets><preset><Columns Count=\"7\"/></preset></CranePresets>", "Columns Count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file;
        std::string trace = TraceOf(c.xml, &file);
        EXPECT_NE(trace.find(c.says), std::string::npos) << trace;
        EXPECT_NE(trace.find(file), std::string::npos) << trace;
    }
}

// Counts and lengths a model cannot have keep the field's default, and the
// trace says which field of which preset it was.
TEST(Presets, CountsAndLengthsOutOfRangeKeepTheirDefaults) {
    // A refused value costs only its own field. With Beams Count="99999999999" the beams stay 0,
    // yet the Columns Count="3" after it is still read; with max="inf" the beam keeps its max of 1
    // while the count of 2 stands. The height 1e39 is beyond what a float can hold and must be
    // caught before it is stored.
    struct Case {
        const char* name;
        const char* inside;  // the crane preset's children
        const char* says;
        int columns, beams, tracks;
        float onGround, beam2Max, pivotX;
    } cases[] = {
        {"the largest int as columns", R"(<Columns Count="2147483647"/>)",
         R"(Columns Count="2147483647" is out of range 0 to 3, 0 used)", 0, 0, 0, 0, 1, 0},
        {"negative columns", R"(<Columns Count="-1"/>)", "Columns Count=\"-1\" is out of range 0 to 3", 0, 0, 0, 0, 1,
         0},
        {"five beams", R"(<Beams Count="5"/>)", R"(Beams Count="5" is out of range 0 to 4, 0 used)", 0, 0, 0, 0, 1, 0},
        {"a count past int", R"(<Beams Count="99999999999"/><Columns Count="3"/>)", "Beams Count=\"99999999999\"", 3, 0,
         0, 0, 1, 0},
        {"tracks past int", R"(<Tracks Support="-99999999999"/>)", "Tracks Support", 0, 0, 0, 0, 1, 0},
        {"a height past float", R"(<Height OnGround="1e39"/>)",
         R"(Height OnGround="1e39" is out of range -100000 to 100000 cm, 0 used)", 0, 0, 0, 0, 1, 0},
        {"a height not a number", R"(<Height OnGround="nan"/>)", "Height OnGround=\"nan\"", 0, 0, 0, 0, 1, 0},
        {"an endless beam", R"(<Beams Count="2"><Beam id="2" max="inf"/></Beams>)",
         R"(Beam max="inf" is out of range -100000 to 100000 cm, 1 used)", 0, 2, 0, 0, 1, 0},
        {"a pivot a kilometre and more away", R"(<CameraPivotOffset X="100001" Y="2"/>)", "CameraPivotOffset X", 0, 0,
         0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresetLibrary lib;
        std::string file;
        std::string trace = TraceOf(
            std::string("<CranePresets><preset Name=\"Big\">") + c.inside + "</preset></CranePresets>", &file, &lib);
        // The name in the prefix ties the warning to its preset, and the ending checked next ties
        // it to the file.
        EXPECT_NE(trace.find(std::string("[WARNING] crane preset \"Big\": ") + c.says), std::string::npos) << trace;
        EXPECT_NE(trace.find("(in " + file + ")\n"), std::string::npos) << trace;
        ASSERT_EQ(lib.cranePresets.size(), 1u);
        const CranePreset& p = lib.cranePresets[0];
        EXPECT_EQ(p.columnsCount, c.columns);
        EXPECT_EQ(p.beamsCount, c.beams);
        EXPECT_EQ(p.tracksSupport, c.tracks);
        EXPECT_EQ(p.heightOnGround, c.onGround);
        EXPECT_EQ(p.beams[1].max, c.beam2Max);
        EXPECT_EQ(p.cameraPivotOffset[0], c.pivotX);
    }
    // The edges of each range are read as written.
    PresetLibrary lib;
    // The limits themselves belong to the ranges, so nothing is traced. Tracks Support has no
    // narrower range than int: even the smallest int is taken as written.
    EXPECT_EQ(TraceOf(R"(<CranePresets><preset><Columns Count="3"/><Beams Count="4"><Beam id="1" min="-100000"
                      max="100000"/></Beams><Tracks Support="-2147483648"/></preset></CranePresets>)",
                      nullptr, &lib),
              "");
    ASSERT_EQ(lib.cranePresets.size(), 1u);
    EXPECT_EQ(lib.cranePresets[0].columnsCount, 3);
    EXPECT_EQ(lib.cranePresets[0].beamsCount, 4);
    EXPECT_EQ(lib.cranePresets[0].tracksSupport, INT_MIN);
    EXPECT_EQ(lib.cranePresets[0].beams[0].min, -100000.0f);
}

TEST(Presets, RatesOutOfRangeRepeatThePreviousRate) {
    PresetLibrary lib;
    std::string file;
    std::string trace = TraceOf(R"(<CameraRatePresets><preset Name="Custom" Value="0"/><preset Name="25" Value="25"/>
        <preset Name="bad" Value="nan"/><preset Name="worse" Value="-25"/><preset Name="huge" Value="1e308"/>
        </CameraRatePresets>)",
                                &file, &lib);
    // A refused rate still takes its place in the list, filled with the last good one, so the
    // indices of later rates do not shift. Here nan, -25 and 1e308 all become 25.
    EXPECT_EQ(lib.cameraRates, (std::vector<double>{0, 25, 25, 25, 25}));
    EXPECT_NE(trace.find("[WARNING] camera rate preset \"worse\": Value=\"-25\" is out of range 0 to 1000 fps, 25.00 "
                         "used (in " +
                         file + ")\n"),
              std::string::npos)
        << trace;
    // One warning for each refused rate; the 0 of the first preset is within the range and raises
    // none.
    EXPECT_EQ(g_trace.size(), 3u);
}
