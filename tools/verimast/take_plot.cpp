#include "take_plot.h"

#include <plplot.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "picture_file.h"
#include "take_facts.h"
#include "wire_encoder.h"

using namespace NVerimast;
using VerimastWire::DecodeWireFields;
using VerimastWire::WireFields;

namespace {

// The picture's colours, as PLplot's colour map 0 holds them.
enum Colour : int { kPaper = 0, kInk, kFirst, kSecond, kThird, kGapMark, kJumpMark, kGrid };
const int kColours[][3] = {
    {255, 255, 255},  // paper
    {0, 0, 0},        // axes, labels
    {31, 119, 180},   // first series
    {44, 160, 44},    // second
    {255, 127, 14},   // third
    {214, 39, 40},    // gaps
    {148, 103, 189},  // time-code jumps
    {200, 200, 200},  // grid
};

// The page, in PLplot's normalised page coordinates (0..1 across and up).
struct Band {
    double left, right, bottom, top;
};
constexpr Band kTitle = {0.06, 0.995, 0.925, 0.99};
constexpr double kLeftColumn = 0.07, kRightColumn = 0.57, kPanelWidth = 0.40;
constexpr double kRowHeight = kTitle.bottom / 3, kAbovePanel = 0.03, kBelowPanel = 0.065;
// Marks reach this share of a panel's height in from its edge; closer than
// kMarkSpacingMm on the page they are grouped; a digit of a group's count is
// this many character heights wide.
constexpr double kMarkReach = 0.38, kMarkSpacingMm = 1.5, kDigitWidth = 0.75;
// Text sizes, as scales of PLplot's default character height on the whole page.
constexpr double kTextScale = 0.6, kTitleScale = 0.9;

struct Series {
    const char* name;
    std::vector<double> values;
};

struct Panel {
    std::string title, unit;
    std::vector<Series> series;
};

// The lens value a receiver shows: calibrated readings by magnitude (focus a
// distance, the reciprocal of its wire word, in metres as `monitor` and
// `cgi info` show it), raw ones as the percentage of the lens range they are.
double LensValue(int which, float wire) {
    if (which == 1) {
        double focus = wire != 0.0f ? 1.0 / double(wire) : 0.0;
        return wire < 0 ? -focus : focus;
    }
    return wire < 0 ? -double(wire) : double(wire);
}

std::string LensUnit(size_t calibrated, size_t total, const char* unit) {
    if (calibrated == total) return std::string(unit) + ", calibrated";
    if (calibrated == 0) return "% of range, raw";
    return std::string(unit) + " calibrated, % raw";
}

std::vector<Panel> Panels(const SCgiTake& take) {
    const size_t n = take.records.size();
    std::vector<Panel> panels = {
        {"Position", "m", {{"x", {}}, {"y", {}}, {"z", {}}}},
        {"Rotation", "degrees", {{"pan", {}}, {"tilt", {}}, {"roll", {}}}},
        {"Zoom", "", {{"zoom", {}}}},
        {"Focus", "", {{"focus", {}}}},
        {"Iris", "", {{"iris", {}}}},
        {"Track", "m", {{"track", {}}}},
    };
    for (Panel& p : panels)
        for (Series& s : p.series) s.values.reserve(n);
    size_t calibrated[3] = {0, 0, 0};
    for (const CgiRecord& r : take.records) {
        WireFields f = DecodeWireFields(r.data());
        panels[0].series[0].values.push_back(f.x);
        panels[0].series[1].values.push_back(f.y);
        panels[0].series[2].values.push_back(f.z);
        panels[1].series[0].values.push_back(f.pan);
        panels[1].series[1].values.push_back(f.tilt);
        panels[1].series[2].values.push_back(f.roll);
        const float lens[3] = {f.zoom, f.focus, f.iris};
        for (int c = 0; c < 3; ++c) {
            calibrated[c] += lens[c] < 0;
            panels[size_t(2 + c)].series[0].values.push_back(LensValue(c, lens[c]));
        }
        panels[5].series[0].values.push_back(f.track);
    }
    panels[2].unit = LensUnit(calibrated[0], n, "mm");
    panels[3].unit = LensUnit(calibrated[1], n, "m");
    panels[4].unit = LensUnit(calibrated[2], n, "f-number");
    return panels;
}

void Limits(const std::vector<double>& v, double& low, double& high) {
    bool any = false;
    for (double x : v) {
        if (!std::isfinite(x)) continue;
        low = any ? std::min(low, x) : x;
        high = any ? std::max(high, x) : x;
        any = true;
    }
    if (!any) low = 0, high = 1;
}

void Pad(double& low, double& high) {
    if (high - low < 1e-9 * std::max(1.0, std::fabs(low))) {
        low -= 1;
        high += 1;
        return;
    }
    const double margin = (high - low) * 0.05;
    low -= margin;
    high += margin;
}

// A series as lines between its finite values; a value that is not one
// breaks the line.
void Line(const std::vector<double>& x, const std::vector<double>& y) {
    size_t start = 0;
    while (start < y.size()) {
        while (start < y.size() && !std::isfinite(y[start])) ++start;
        size_t end = start;
        while (end < y.size() && std::isfinite(y[end])) ++end;
        if (end - start == 1)
            plpoin(1, &x[start], &y[start], 1);
        else if (end > start)
            plline(PLINT(end - start), &x[start], &y[start]);
        start = end;
    }
}

// Marks closer on the page than they can be told apart, drawn as one with
// their count beside it: the first mark's place, and how many.
struct MarkGroup {
    double at;
    size_t count;
};

// One pass over marks in time order: a group takes every mark within
// `spacing` of its first, and once it counts more than one, every mark
// that its count, written beside it, would cover.
std::vector<MarkGroup> GroupMarks(const std::vector<double>& at, double spacing, double digitWidth) {
    std::vector<MarkGroup> groups;
    for (double x : at) {
        if (!groups.empty()) {
            MarkGroup& g = groups.back();
            const double digits = g.count < 2 ? 0 : std::floor(std::log10(double(g.count))) + 1;
            if (x - g.at < spacing + (digits + 1) * digitWidth * (g.count < 2 ? 0 : 1)) {
                ++g.count;
                continue;
            }
        }
        groups.push_back({x, 1});
    }
    return groups;
}

// A group's mark runs from `from` to `to`, under the series.
void Marks(const std::vector<MarkGroup>& groups, Colour colour, int style, double from, double to) {
    plcol0(colour);
    pllsty(style);
    plwidth(2);
    for (const MarkGroup& g : groups) {
        const double xs[2] = {g.at, g.at}, ys[2] = {from, to};
        plline(2, xs, ys);
    }
    plwidth(1);
    pllsty(1);
}

// A group's count, where more than one, beside its mark at `labelAt`, over the series.
void MarkCounts(const std::vector<MarkGroup>& groups, Colour colour, double labelAt, double labelGap) {
    plcol0(colour);
    for (const MarkGroup& g : groups) {
        if (g.count < 2) continue;
        const std::string count = std::to_string(g.count);
        plptex(g.at + labelGap, labelAt, 1, 0, 0, count.c_str());
    }
}

bool HasCairo() {
    // PLplot fills arrays the caller holds, up to the count it is given.
    const char* menuTexts[128] = {};
    const char* nameTexts[128] = {};
    const char** menu = menuTexts;
    const char** names = nameTexts;
    int count = 128;
    plgDevs(&menu, &names, &count);
    for (int i = 0; i < count; ++i)
        if (names[i] && std::strcmp(names[i], "pngcairo") == 0) return true;
    return false;
}

// The time axis: the take clock's times, the records at --rate, or their
// numbers when the take does not tell its rate; its label beside it.
std::vector<double> TimeAxis(const SCgiTake& take, const TakeTiming& timing, double rate, std::string& xLabel) {
    const size_t n = take.records.size();
    std::vector<double> x(n);
    if (rate <= 0 && !timing.seconds.empty()) {
        // The take clock's times: packets sharing a frame already spread over it.
        x = timing.seconds;
        const std::string first = FrameText(LoadWireWord(take.records[0].data() + kWireFrame));
        xLabel = timing.fps ? "time code, seconds from " + first.substr(3) + " (" + RateText(timing) + " fps)"
                            : "seconds from " + first;
    } else if (rate > 0) {
        for (size_t i = 0; i < n; ++i) x[i] = double(i) / rate;
        char text[64];
        std::snprintf(text, sizeof text, "seconds at %g packets/s (--rate)", rate);
        xLabel = text;
    } else {
        for (size_t i = 0; i < n; ++i) x[i] = double(i);
        xLabel = "record (the take does not tell its rate)";
    }
    return x;
}

void StartPage(const std::string& draft) {
    plsdev("pngcairo");
    plsfnam(draft.c_str());
    plspage(0, 0, 1600, 1200, 0, 0);
    for (int c = 0; c < int(sizeof kColours / sizeof kColours[0]); ++c)
        plscol0(c, kColours[c][0], kColours[c][1], kColours[c][2]);
    plinit();
    pladv(0);
    plschr(0, kTextScale);
}

// The title across the top of the page.
void DrawTitle(const char* takeName, size_t records, const TakeFacts& facts) {
    const char* slash = std::strrchr(takeName, '/');
    char text[240];
    plvpor(kTitle.left, kTitle.right, kTitle.bottom, kTitle.top);
    plwind(0, 1, 0, 1);
    plcol0(kInk);
    plschr(0, kTitleScale);
    std::snprintf(text, sizeof text, "%.80s: %zu records", slash ? slash + 1 : takeName, records);
    plptex(0, 0.72, 1, 0, 0, text);
    plschr(0, kTextScale);
    std::snprintf(text, sizeof text,
                  "packet-number gaps %zu (red, top)    time-code jumps %zu (violet, dashed, bottom)    "
                  "a number by a mark: that many drawn as one",
                  facts.gaps.size(), facts.jumps.size());
    plptex(0, 0.3, 1, 0, 0, text);
}

// What every panel shares: the time axis, its span and the marks grouped on it.
struct PlotAxis {
    const std::vector<double>& x;
    const std::string& label;
    double low, high;
    double digit;  // a digit's width in the axis's units
    std::vector<MarkGroup> gapGroups, jumpGroups;
};

// Panel p of the two by three below the title.
void DrawPanel(const Panel& panel, size_t p, const PlotAxis& axis) {
    double yLow = 0, yHigh = 1;
    bool first = true;
    for (const Series& s : panel.series) {
        double lo, hi;
        Limits(s.values, lo, hi);
        yLow = first ? lo : std::min(yLow, lo);
        yHigh = first ? hi : std::max(yHigh, hi);
        first = false;
    }
    Pad(yLow, yHigh);
    const double left = p % 2 == 0 ? kLeftColumn : kRightColumn;
    const double rowTop = kTitle.bottom - double(p / 2) * kRowHeight;
    plvpor(left, left + kPanelWidth, rowTop - kRowHeight + kBelowPanel, rowTop - kAbovePanel);
    plwind(axis.low, axis.high, yLow, yHigh);
    plcol0(kGrid);
    plbox("g", 0, 0, "g", 0, 0);
    // A lost packet usually steps the time code too: gaps mark the top of
    // a panel, jumps the bottom, with room between them.
    const double range = yHigh - yLow, label = 1.2 * axis.digit;
    Marks(axis.gapGroups, kGapMark, 1, yHigh, yHigh - kMarkReach * range);
    Marks(axis.jumpGroups, kJumpMark, 2, yLow, yLow + kMarkReach * range);
    for (size_t s = 0; s < panel.series.size(); ++s) {
        plcol0(kFirst + int(s));
        plwidth(2);
        Line(axis.x, panel.series[s].values);
        plwidth(1);
        // The series' name in its colour, as the legend.
        plmtex("t", 1.0, 0.70 + 0.1 * double(s), 0.5, panel.series[s].name);
    }
    MarkCounts(axis.gapGroups, kGapMark, yHigh - 0.8 * kMarkReach * range, label);
    MarkCounts(axis.jumpGroups, kJumpMark, yLow + 0.8 * kMarkReach * range, label);
    plcol0(kInk);
    // Two pixels wide: a frame between pixel rows stays dark, not two grey rows.
    plwidth(2);
    plbox("bcnst", 0, 0, "bcnstv", 0, 0);
    plwidth(1);
    pllab(axis.label.c_str(), panel.unit.c_str(), "");
    plmtex("t", 1.0, 0.0, 0.0, panel.title.c_str());
}

}  // namespace

bool PlotTake(const SCgiTake& take, const TakeTiming& timing, double rate, const char* takeName, const char* outPath,
              std::string& error) {
    std::string xLabel;
    const std::vector<double> x = TimeAxis(take, timing, rate, xLabel);
    const TakeFacts facts = FindTakeFacts(take, timing);
    std::vector<double> gaps, jumps;
    for (const TakeGap& g : facts.gaps) gaps.push_back(x[g.record]);
    for (const TakeJump& j : facts.jumps) jumps.push_back(x[j.record]);

    if (!HasCairo()) {
        error = "cannot draw: PLplot's cairo driver (pngcairo) is not installed";
        return false;
    }
    // PLplot ends the process when it cannot open its output: the draft it
    // writes exists before it starts.
    std::string draft;
    if (!MakePictureDraft(outPath, draft, error)) return false;
    StartPage(draft);

    double xLow = x.empty() ? 0 : x.front(), xHigh = x.empty() ? 1 : x.back();
    Limits(x, xLow, xHigh);
    if (xHigh <= xLow) xHigh = xLow + 1;
    DrawTitle(takeName, take.records.size(), facts);

    // Marks grouped once for every panel: they share the time axis and its width on the page.
    double pageLeft, pageRight, pageBottom, pageTop, defaultHeight, charHeight;
    plgspa(&pageLeft, &pageRight, &pageBottom, &pageTop);
    plgchr(&defaultHeight, &charHeight);
    const double unitsPerMm = (xHigh - xLow) / ((kPanelWidth) * (pageRight - pageLeft));
    const double spacing = kMarkSpacingMm * unitsPerMm, digit = kDigitWidth * charHeight * unitsPerMm;
    const PlotAxis axis{x, xLabel, xLow, xHigh, digit, GroupMarks(gaps, spacing, digit),
                        GroupMarks(jumps, spacing, digit)};

    const std::vector<Panel> panels = Panels(take);
    for (size_t p = 0; p < panels.size(); ++p) DrawPanel(panels[p], p, axis);
    plend();
    return PlacePictureDraft(draft, outPath, error);
}

// Under LeakSanitizer: the plotting library's font lookup (fontconfig) and
// driver loader (ltdl) keep what they load until the process ends, which is
// no leak of ours.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libltdl.so\nleak:libcairo.so\nleak:libplplot.so\nleak:libpango\n";
}
#endif
