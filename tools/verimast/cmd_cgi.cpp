#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "commands.h"
#include "options.h"
#include "take_facts.h"
#include "take_input.h"
#include "take_plot.h"
#include "take_timing.h"
#include "verimast/cgi_take.h"
#include "wire_encoder.h"

using namespace NVerimast;
using VerimastWire::DecodeWireFields;
using VerimastWire::WireFields;

namespace {

constexpr size_t kListed = 5;  // gaps and jumps named one by one

const char* const kChannels[] = {"x", "y", "z", "pan", "tilt", "roll", "track"};

void Channels(const WireFields& f, float out[7]) {
    const float v[7] = {f.x, f.y, f.z, f.pan, f.tilt, f.roll, f.track};
    std::memcpy(out, v, sizeof v);
}

// One lens channel's readings, the calibrated ones (negative on the wire)
// apart from the raw percentages, as `monitor` tells them apart.
struct LensSpan {
    size_t count = 0;
    double low = 0, high = 0;        // shown value
    double rawLow = 0, rawHigh = 0;  // wire value
    void Add(double value, double raw) {
        if (count++ == 0) {
            low = high = value;
            rawLow = rawHigh = raw;
            return;
        }
        low = std::fmin(low, value);
        high = std::fmax(high, value);
        rawLow = std::fmin(rawLow, raw);
        rawHigh = std::fmax(rawHigh, raw);
    }
};

struct Lens {
    const char* name;
    const char* unit;  // of a calibrated value
    LensSpan calibrated, raw;
};

// The lens value a receiver shows: zoom and iris as sent, focus the
// reciprocal of its wire word (a calibrated distance in metres, or a raw
// percentage); calibrated readings by their magnitude.
double ShownLens(int which, float wire) {
    double v = which == 1 ? (wire != 0.0f ? 1.0 / double(wire) : 0.0) : double(wire);
    return wire < 0 ? -v : v;
}

void PrintLens(const Lens& lens) {
    if (lens.calibrated.count)
        std::printf("%-10s %12.4f %12.4f  %s (calibrated; raw %.4f to %.4f)\n", lens.name, lens.calibrated.low,
                    lens.calibrated.high, lens.unit, lens.calibrated.rawLow, lens.calibrated.rawHigh);
    if (lens.raw.count)
        std::printf("%-10s %12.4f %12.4f  %% of the lens range (raw; wire %.4f to %.4f)\n", lens.name, lens.raw.low,
                    lens.raw.high, lens.raw.rawLow, lens.raw.rawHigh);
}

// The time code of record i, or its frame word's words.
std::string At(const SCgiTake& take, size_t i) { return FrameText(LoadWireWord(take.records[i].data() + kWireFrame)); }

void PrintSequence(const SCgiTake& take, const TakeFacts& facts) {
    const SPacketSequenceStatus& s = facts.sequence;
    std::printf("sequence   %llu lost in %zu gaps, %llu duplicated, %llu out of order, %u run%s\n",
                (unsigned long long)s.lost, facts.gaps.size(), (unsigned long long)s.duplicated,
                (unsigned long long)s.outOfOrder, s.runs, s.runs == 1 ? "" : "s (the sender started again)");
    for (size_t k = 0; k < facts.gaps.size() && k < kListed; ++k) {
        const TakeGap& g = facts.gaps[k];
        std::printf("gap        #%u to #%u: %u lost before %s\n", g.fromNumber, g.toNumber, g.lost,
                    At(take, g.record).c_str());
    }
    if (facts.gaps.size() > kListed) std::printf("gap        … and %zu more\n", facts.gaps.size() - kListed);
    for (size_t r : facts.restarts)
        std::printf("restart    at #%u, %s\n", LoadWireWord(take.records[r].data() + kWirePacketNumber),
                    At(take, r).c_str());
}

void PrintJumps(const TakeFacts& facts, bool timeCode) {
    if (!timeCode) return;
    if (!facts.jumpsKnown) {
        std::printf("tc jumps   not told: the time code does not tell its rate\n");
        return;
    }
    std::printf("tc jumps   %zu\n", facts.jumps.size());
    for (size_t k = 0; k < facts.jumps.size() && k < kListed; ++k) {
        const TakeJump& j = facts.jumps[k];
        std::printf("jump       %s to %s (%+lld frames)\n", FrameText(j.fromWord).c_str(), FrameText(j.toWord).c_str(),
                    j.frames);
    }
    if (facts.jumps.size() > kListed) std::printf("jump       … and %zu more\n", facts.jumps.size() - kListed);
}

// "2 records hold a time code that cannot be, the first record 7 (TC 31:63:63:31); ...".
std::string ImpossibleTimeCodes(const SCgiTake& take, const TakeTiming& timing) {
    return std::to_string(timing.impossible) + (timing.impossible == 1 ? " record holds" : " records hold") +
           " a time code that cannot be, the first record " + std::to_string(timing.firstImpossible) + " (" +
           At(take, timing.firstImpossible) + "); left out of the take's timing";
}

void Info(const char* path, const SCgiTake& take, double rate, double fps, const TakeTiming& timing) {
    const auto& recs = take.records;
    bool binary = take.form == ECgiForm::kBinary;
    std::printf("file       %s\n", path);
    std::printf("form       %s, %zu records\n", binary ? "binary" : "text", recs.size());
    bool timeCode = false;
    if (!recs.empty()) {
        uint32_t first = LoadWireWord(recs.front().data() + kWireFrame);
        uint32_t last = LoadWireWord(recs.back().data() + kWireFrame);
        timeCode = IsTimeCodeWord(first) && IsTimeCodeWord(last);
        std::printf("span       %s to %s\n", FrameText(first).c_str(), FrameText(last).c_str());
        if (rate > 0)
            std::printf("duration   %.3f s at %g packets/s (--rate)\n", double(recs.size()) / rate, rate);
        else if (timing.fps > 0)
            std::printf("duration   %.3f s of time code at %s fps, %.4g packets/s\n", timing.span,
                        RateText(timing).c_str(), timing.packetsPerSecond);
        else if (!timing.seconds.empty())
            std::printf("duration   %.3f s of frame numbers at %g fps (--fps), %.4g packets/s\n", timing.span, fps,
                        timing.packetsPerSecond);
        else
            std::printf("duration   unknown: %s (give --rate HZ)\n",
                        timeCode ? "the time code does not turn over a second, so it does not tell its rate"
                                 : "frame numbers carry no rate");
        if (timing.standsStill) std::printf("note       time code stands still: keys at the packet rate\n");
    }
    const TakeFacts facts = FindTakeFacts(take, timing);
    if (binary) {
        size_t badSum = 0, badSync = 0;
        for (const CgiRecord& r : recs) {
            badSum += LoadWireWord(r.data() + kWireChecksum) != ComputeChecksum(r.data());
            badSync += LoadWireWord(r.data()) != 0;
        }
        std::printf("checksums  %zu good, %zu bad\n", recs.size() - badSum, badSum);
        std::printf("sync words %zu zero, %zu not zero\n", recs.size() - badSync, badSync);
        if (!recs.empty()) {
            std::printf("packets    #%u to #%u\n", LoadWireWord(recs.front().data() + kWirePacketNumber),
                        LoadWireWord(recs.back().data() + kWirePacketNumber));
            PrintSequence(take, facts);
        }
    }
    PrintJumps(facts, timeCode);
    if (!recs.empty()) {
        float lo[7], hi[7], v[7];
        Channels(DecodeWireFields(recs[0].data()), lo);
        std::memcpy(hi, lo, sizeof lo);
        Lens lens[3] = {{"zoom", "mm", {}, {}}, {"focus", "m", {}, {}}, {"iris", "f", {}, {}}};
        for (const CgiRecord& r : recs) {
            WireFields f = DecodeWireFields(r.data());
            Channels(f, v);
            for (int c = 0; c < 7; ++c) {
                lo[c] = std::fmin(lo[c], v[c]);
                hi[c] = std::fmax(hi[c], v[c]);
            }
            const float wire[3] = {f.zoom, f.focus, f.iris};
            for (int c = 0; c < 3; ++c)
                (wire[c] < 0 ? lens[c].calibrated : lens[c].raw).Add(ShownLens(c, wire[c]), wire[c]);
        }
        std::printf("channel    %12s %12s\n", "min", "max");
        for (int c = 0; c < 6; ++c) std::printf("%-10s %12.4f %12.4f\n", kChannels[c], lo[c], hi[c]);
        for (const Lens& l : lens) PrintLens(l);
        std::printf("%-10s %12.4f %12.4f\n", kChannels[6], lo[6], hi[6]);
    }
    if (timing.impossible) std::printf("bad tc     %s\n", ImpossibleTimeCodes(take, timing).c_str());
    if (take.lastLineUnterminated)
        std::printf("note       the last line has no line feed (the host importer skips such a line)\n");
    if (!take.problem.empty()) std::printf("not read   %s\n", take.problem.c_str());
}

bool WriteText(FILE* out, const SCgiTake& take) {
    char line[kCgiMaxLine + 2];
    for (const CgiRecord& r : take.records) {
        size_t n = FormatCgiTextLine(r.data(), line);
        line[n++] = '\n';
        if (std::fwrite(line, 1, n, out) != n) return false;
    }
    return true;
}

// The seconds column: at --rate, else each record's key since the first as
// the importer keys it, else empty.
bool WriteCsv(FILE* out, const SCgiTake& take, double rate, const TakeTiming& timing) {
    // The lens as `info` shows it: a calibrated reading in its unit (empty
    // for a raw one), and beside it the value as the wire carries it.
    if (std::fputs("record,seconds,packet,timecode,frame,x,y,z,pan,tilt,roll,zoom_mm,focus_m,iris_f,track,"
                   "zoom_raw,focus_raw,iris_raw\n",
                   out) < 0)
        return false;
    for (size_t i = 0; i < take.records.size(); ++i) {
        WireFields f = DecodeWireFields(take.records[i].data());
        char when[48];
        STimeCode tc;
        if (DecodeTimeCode(f.frameWord, tc))
            std::snprintf(when, sizeof when, "%s,", TimeCodeText(tc).c_str());
        else
            std::snprintf(when, sizeof when, ",%u", f.frameWord);
        char seconds[32] = "";
        if (rate > 0)
            std::snprintf(seconds, sizeof seconds, "%.6f", double(i) / rate);
        else if (!timing.seconds.empty())
            std::snprintf(seconds, sizeof seconds, "%.6f", timing.seconds[i]);
        const float wire[3] = {f.zoom, f.focus, f.iris};
        char lens[3][32];
        for (int c = 0; c < 3; ++c) {
            lens[c][0] = '\0';
            if (wire[c] < 0) std::snprintf(lens[c], sizeof lens[c], "%.9g", ShownLens(c, wire[c]));
        }
        if (std::fprintf(out, "%zu,%s,%u,%s,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%s,%s,%s,%.9g,%.9g,%.9g,%.9g\n", i, seconds,
                         f.packetNumber, when, f.x, f.y, f.z, f.pan, f.tilt, f.roll, lens[0], lens[1], lens[2], f.track,
                         f.zoom, f.focus, f.iris) < 0)
            return false;
    }
    return true;
}

struct CgiOptions {
    std::string action, path, outPath;
    double rate = 0, fps = 0;
};

int RunCgi(const CgiOptions& o) {
    const char* path = o.path.c_str();
    const char* outPath = o.outPath.empty() ? nullptr : o.outPath.c_str();
    const bool info = o.action == "info", text = o.action == "text", plot = o.action == "plot";
    if (info && outPath) return Fail("cgi", "-o goes with text, csv or plot, not info"), kExitUsage;
    if (plot && !outPath) return Fail("cgi", "plot needs -o OUT.png, the picture to write"), kExitUsage;

    SCgiTake take;
    if (!ReadTakeArgument("cgi", path, take)) return kExitFailure;
    const double rate = o.rate;
    const TakeTiming timing = TimeTake(take.records, o.fps);
    if (info) {
        Info(path, take, rate, o.fps, timing);
        std::fflush(stdout);
        if (!take.problem.empty()) Fail("cgi", "%s: %s", path, take.problem.c_str());
        if (timing.impossible) Fail("cgi", "%s: %s", path, ImpossibleTimeCodes(take, timing).c_str());
        return take.problem.empty() && !timing.impossible ? 0 : kExitFailure;
    }
    if (plot) {
        std::string error;
        if (!PlotTake(take, timing, rate, path, outPath, error)) return Fail("cgi", "%s", error.c_str());
        std::printf("plotted %zu records of %s to %s\n", take.records.size(), path, outPath);
        if (!take.problem.empty()) return Fail("cgi", "%s: %s", path, take.problem.c_str());
        return 0;
    }

    FILE* out = outPath ? std::fopen(outPath, "wb") : stdout;
    if (!out) return Fail("cgi", "cannot create '%s': %s", outPath, std::strerror(errno));
    bool ok = text ? WriteText(out, take) : WriteCsv(out, take, rate, timing);
    ok = std::fflush(out) == 0 && ok;
    int writeError = errno;
    if (outPath) ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        if (outPath) std::remove(outPath);
        return Fail("cgi", "writing %s failed: %s", outPath ? outPath : "to stdout", std::strerror(writeError));
    }
    if (!take.problem.empty()) return Fail("cgi", "%s: %s", path, take.problem.c_str());
    if (!text && rate == 0 && timing.seconds.empty() && !take.records.empty())
        std::fprintf(stderr,
                     "verimast cgi: the take does not tell its rate, so the seconds column is empty "
                     "(give --rate HZ)\n");
    return 0;
}

}  // namespace

void AddCgi(CLI::App& tool) {
    auto o = std::make_shared<CgiOptions>();
    CLI::App* app =
        AddCommand(tool, "cgi", "inspect a CGI take (info), convert it (text, csv) or draw it (plot)",
                   "info|text|csv|plot FILE [-o OUT] [--rate HZ] [--fps RATE]",
                   "  info   a take's summary: records, form, time-code span, duration, checksum and\n"
                   "         sync validity of binary records, lost, repeated and reordered packets,\n"
                   "         time-code jumps, min/max of every channel (lens values as a receiver shows them)\n"
                   "  text   the take in the text form (one 'R...' line per record)\n"
                   "  csv    the take as CSV with a header row, for spreadsheets and plotting; the\n"
                   "         lens calibrated in mm, m and f-number (empty when raw), the wire's values\n"
                   "         in columns of their own (zoom_raw, focus_raw, iris_raw)\n"
                   "  plot   one picture of the take over its time code (-o OUT.png): position,\n"
                   "         rotation, zoom, focus, iris and track, gaps and time-code jumps marked\n",
                   "exit status: 0 done; 1 the file could not be read, is not a CGI take (no valid\n"
                   "record), or holds lines or records that could not be read (what could be read is\n"
                   "shown or written and the reason is printed); 2 bad usage",
                   [o] { return RunCgi(*o); });
    app->add_option_function<std::string>(
           "ACTION",
           [o](const std::string& a) {
               if (a != "info" && a != "text" && a != "csv" && a != "plot")
                   throw CLI::ValidationError("unknown action '" + a + "' — use info, text, csv or plot",
                                              CLI::ExitCodes::ValidationError);
               o->action = a;
           },
           "info, text, csv or plot")
        ->required();
    app->add_option("FILE", o->path, "the take, in binary or text form")->required();
    app->add_option("-o", o->outPath, "write text, csv or the picture to OUT instead of stdout")->type_name("OUT");
    AddNumber(app, "--rate", o->rate, 0.01, 100000,
              "packets per second for durations and the csv time column\n"
              "(default: what the take's time code tells; a take that does not tell has none)",
              "HZ");
    AddNumber(app, "--fps", o->fps, 1, 1000,
              "the camera's frame rate the take was recorded at, as the importing scene's:\n"
              "23.976 or 29.97 run a 24 or 30 fps time code 1000/1001 slow, and frame\n"
              "numbers count frames of it (default: the time code's own count)",
              "RATE");
}
