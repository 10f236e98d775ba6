// `verimast cgi plot` as a user runs it: a take sent by the simulator, drawn
// to a PNG, whose pixels must show the panels' axes, every series in its
// colour and the marks of the take's gaps and time-code jumps.
#include <gtest/gtest.h>
#include <png.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "full_folder.h"
#include "run_program.h"
#include "temp_folder.h"

namespace {

struct Picture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(unsigned x, unsigned y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

bool ReadPicture(const std::string& path, Picture& p) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    p.width = image.width;
    p.height = image.height;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr) != 0;
}

bool Near(const uint8_t* px, int r, int g, int b) {
    return std::abs(px[0] - r) < 24 && std::abs(px[1] - g) < 24 && std::abs(px[2] - b) < 24;
}

size_t CountNear(const Picture& p, int r, int g, int b) {
    size_t n = 0;
    for (unsigned y = 0; y < p.height; ++y)
        for (unsigned x = 0; x < p.width; ++x) n += Near(p.At(x, y), r, g, b);
    return n;
}

// Rows (or columns) holding a run of dark pixels at least `length` long:
// the frame lines of the panels' boxes.
size_t Lines(const Picture& p, bool rows, unsigned length) {
    const unsigned outer = rows ? p.height : p.width, inner = rows ? p.width : p.height;
    size_t lines = 0;
    for (unsigned a = 0; a < outer; ++a) {
        unsigned run = 0, best = 0;
        for (unsigned b = 0; b < inner; ++b) {
            const uint8_t* px = rows ? p.At(b, a) : p.At(a, b);
            run = (px[0] < 80 && px[1] < 80 && px[2] < 80) ? run + 1 : 0;
            best = std::max(best, run);
        }
        lines += best >= length;
    }
    return lines;
}

// The tool run on its words, no shell between: a path may hold spaces.
ProgramRun Tool(std::initializer_list<std::string> words, const std::string& more = "") {
    std::vector<std::string> all = {VERIMAST_TOOL};
    all.insert(all.end(), words);
    std::istringstream extra(more);
    for (std::string w; extra >> w;) all.push_back(w);
    return RunProgram(all);
}

Picture Plot(const TempFolder& dir, const std::string& sendOptions) {
    const std::string take = dir.File("take.bin"), png = dir.File("take.png");
    ProgramRun sent = Tool({"send", "--file", take, "--quiet"}, sendOptions);
    EXPECT_EQ(sent.status, 0) << sent.output;
    ProgramRun plotted = Tool({"cgi", "plot", take, "-o", png});
    EXPECT_EQ(plotted.status, 0) << plotted.output;
    Picture p;
    EXPECT_TRUE(ReadPicture(png, p)) << png;
    return p;
}

}  // namespace

TEST(CgiPlot, ShowsAxesEverySeriesAndTheTakesMarks) {
    TempFolder dir;
    // Four seconds at 25 fps, every 30th packet lost: three gaps, each a
    // two-frame step of the time code.
    Picture p = Plot(dir, "--count 100 --rate 25 --tc-rate 25 --skip-every 30");
    ASSERT_EQ(p.width, 1600u);
    ASSERT_EQ(p.height, 1200u);
    // Three rows of panels, each box with a top and a bottom line; two
    // columns, each box with a left and a right line.
    EXPECT_GE(Lines(p, true, 500), 6u);
    EXPECT_GE(Lines(p, false, 250), 4u);
    EXPECT_GT(CountNear(p, 31, 119, 180), 3000u) << "the first series of each panel";
    EXPECT_GT(CountNear(p, 44, 160, 44), 500u) << "y and tilt";
    EXPECT_GT(CountNear(p, 255, 127, 14), 500u) << "z and roll";
    EXPECT_GT(CountNear(p, 214, 39, 40), 300u) << "the gaps' marks";
    EXPECT_GT(CountNear(p, 148, 103, 189), 300u) << "the time-code jumps' marks";
}

TEST(CgiPlot, AWholeTakeHasNoMarks) {
    TempFolder dir;
    Picture p = Plot(dir, "--count 100 --rate 25 --tc-rate 25");
    EXPECT_GT(CountNear(p, 31, 119, 180), 3000u);
    EXPECT_EQ(CountNear(p, 214, 39, 40), 0u);
    EXPECT_EQ(CountNear(p, 148, 103, 189), 0u);
}

#if !defined(_WIN32)
// The picture is readable by others as any file the tool writes: 0644 under
// the usual umask 022, 0600 under 077.
TEST(CgiPlot, ThePictureTakesTheModeTheUmaskGives) {
    TempFolder dir;
    const std::string take = dir.File("take.bin");
    ASSERT_EQ(Tool({"send", "--file", take, "--count", "30", "--quiet"}).status, 0);
    for (auto [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}}) {
        SCOPED_TRACE(mask);
        const mode_t before = umask(mask);
        const std::string png = dir.File("take-" + std::to_string(mask) + ".png");
        ProgramRun r = Tool({"cgi", "plot", take, "-o", png});
        umask(before);
        ASSERT_EQ(r.status, 0) << r.output;
        struct stat st {};
        ASSERT_EQ(stat(png.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
    }
}
#endif

TEST(CgiPlot, AFolderThatIsNotThereLeavesNothing) {
    TempFolder dir;
    const std::string take = dir.File("take.bin");
    ASSERT_EQ(Tool({"send", "--file", take, "--count", "30", "--quiet"}).status, 0);
    ProgramRun r = Tool({"cgi", "plot", take, "-o", dir.File("no/such/take.png")});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("cannot create"), std::string::npos) << r.output;
}

// A disk that fills while the picture is drawn: the failure is told, and
// the picture already there stays as it was, with no draft beside it.
TEST(CgiPlot, AFullDiskKeepsTheEarlierPicture) {
    FullFolder full;
    if (!full.Mounted()) GTEST_SKIP() << "no right to mount a small filesystem here";
    TempFolder dir;
    const std::string take = dir.File("take.bin");
    ASSERT_EQ(Tool({"send", "--file", take, "--count", "30", "--quiet"}).status, 0);
    full.Write("take.png", "the earlier picture");
    full.Fill();
    ProgramRun r = Tool({"cgi", "plot", take, "-o", full.File("take.png")});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("not written whole"), std::string::npos) << r.output;
    std::ifstream kept(full.File("take.png"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the earlier picture");
    for (const auto& e : std::filesystem::directory_iterator(full.Path())) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "take.png" || name.rfind("filler", 0) == 0) << "left behind: " << name;
    }
}

// Marks stay apart and countable: a lost packet's gap (red, from a panel's
// top) and the time-code jump it makes (violet, from the bottom) do not
// meet; marks too close to draw apart become one with their count beside
// it; the title runs across the top above the panels.
TEST(CgiPlot, MarksStayApartAndCountableUnderATitleAcross) {
    TempFolder dir;
    // 20 s from 23:59:55:00: every 97th packet lost (5 gaps, each a jump) and
    // every 150th swapped with the next (3 swaps, 3 jumps each).
    Picture p = Plot(dir, "--count 500 --rate 25 --tc-rate 25 --start-tc 23:59:55:00 --skip-every 97 --swap-every 150");
    ASSERT_EQ(p.width, 1600u);
    auto isGap = [&](unsigned x, unsigned y) { return Near(p.At(x, y), 214, 39, 40); };
    auto isJump = [&](unsigned x, unsigned y) { return Near(p.At(x, y), 148, 103, 189); };
    // Lines: runs of columns in the left half, each with many pixels of the
    // colour (a mark reaches over a third of each of three panels); a
    // count's digits make far fewer.
    auto lines = [&](const std::function<bool(unsigned, unsigned)>& is, size_t& others) {
        size_t count = 0;
        bool in = false;
        others = 0;
        for (unsigned x = 0; x < p.width / 2; ++x) {
            unsigned n = 0;
            for (unsigned y = 0; y < p.height; ++y) n += is(x, y);
            if (n >= 80 && !in) ++count;
            if (n < 80) others += n;
            in = n >= 80;
        }
        return count;
    };
    size_t gapOthers = 0, jumpOthers = 0;
    EXPECT_EQ(lines(isGap, gapOthers), 5u) << "one line a gap";
    EXPECT_EQ(lines(isJump, jumpOthers), 8u) << "five lost packets' jumps and three swaps' groups";
    EXPECT_GT(jumpOthers, 60u) << "the swaps' counts beside their marks";
    EXPECT_LT(gapOthers, 20u) << "no count where each gap stands alone";
    // Apart: no jump's violet within 40 rows of a gap's red in any column.
    size_t meeting = 0;
    for (unsigned x = 0; x < p.width; ++x)
        for (unsigned y = 0; y < p.height; ++y)
            if (isGap(x, y))
                for (unsigned d = 1; d <= 40; ++d) meeting += (y + d < p.height && isJump(x, y + d)) || (y >= d && isJump(x, y - d));
    EXPECT_EQ(meeting, 0u);
    // The title: dark text in the rows above the first panel's frame, well
    // into the right half of the page.
    unsigned frame = 0;
    for (unsigned y = 0; y < p.height && frame == 0; ++y) {
        unsigned run = 0, best = 0;
        for (unsigned x = 0; x < p.width; ++x) {
            const uint8_t* c = p.At(x, y);
            run = (c[0] < 80 && c[1] < 80 && c[2] < 80) ? run + 1 : 0;
            best = std::max(best, run);
        }
        if (best >= 500) frame = y;
    }
    ASSERT_GT(frame, 40u);
    unsigned rightmost = 0;
    for (unsigned y = 0; y + 30 < frame; ++y)
        for (unsigned x = 0; x < p.width; ++x)
            if (Near(p.At(x, y), 0, 0, 0)) rightmost = std::max(rightmost, x);
    EXPECT_GT(rightmost, p.width * 3 / 4) << "the title's rows above row " << frame;
}
