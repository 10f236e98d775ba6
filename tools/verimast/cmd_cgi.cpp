#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli.h"
#include "commands.h"
#include "take_input.h"
#include "timecode.h"
#include "verimast/cgi_take.h"
#include "wire_encoder.h"

using namespace NVerimast;
using VerimastWire::DecodeWireFields;
using VerimastWire::WireFields;

namespace {

const char kHelp[] =
    "usage: verimast cgi info|text|csv FILE [-o OUT] [--rate HZ]\n"
    "  info   a take's summary: records, form, time-code span, duration, checksum and\n"
    "         sync validity of binary records, min/max of every channel\n"
    "  text   the take in the text form (one 'R...' line per record)\n"
    "  csv    the take as CSV with a header row, for spreadsheets and plotting\n"
    "  -o OUT       write text or csv to OUT instead of stdout\n"
    "  --rate HZ    packets per second for durations and the csv time column\n"
    "               (default: the take's time-code rate, else 25)\n"
    "exit status: 0 done; 1 the file could not be read, is not a CGI take (no valid\n"
    "record), or holds lines or records that could not be read (what could be read is\n"
    "shown or written and the reason is printed); 2 bad usage\n";

const char* const kChannels[] = {"x", "y", "z", "pan", "tilt", "roll", "zoom", "focus", "iris", "track"};

void Channels(const WireFields& f, float out[10]) {
    const float v[10] = {f.x, f.y, f.z, f.pan, f.tilt, f.roll, f.zoom, f.focus, f.iris, f.track};
    std::memcpy(out, v, sizeof v);
}

void Info(const char* path, const SCgiTake& take, double rate) {
    const auto& recs = take.records;
    bool binary = take.form == ECgiForm::kBinary;
    std::printf("file       %s\n", path);
    std::printf("form       %s, %zu records\n", binary ? "binary" : "text", recs.size());
    if (!recs.empty()) {
        uint32_t first = LoadWireWord(recs.front().data() + kWireFrame);
        uint32_t last = LoadWireWord(recs.back().data() + kWireFrame);
        std::printf("span       %s to %s\n", FrameText(first).c_str(), FrameText(last).c_str());
        std::printf("duration   %.3f s at %g packets/s\n", double(recs.size()) / rate, rate);
        if ((first & last & kTimeCodeFlag) && last >= first) {
            // The time code's own account, at its rate: a wrong --rate shows.
            double fps = TakeRate(recs);
            auto frames = [fps](uint32_t w) {
                return ((((w >> 17) & 0x1Fu) * 60.0 + ((w >> 11) & 0x3Fu)) * 60.0 + ((w >> 5) & 0x3Fu)) * fps + (w & 0x1Fu);
            };
            std::printf("tc span    %.3f s at %g fps\n", (frames(last) - frames(first) + 1) / fps, fps);
        }
    }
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
        }
    }
    if (!recs.empty()) {
        float lo[10], hi[10], v[10];
        Channels(DecodeWireFields(recs[0].data()), lo);
        std::memcpy(hi, lo, sizeof lo);
        for (const CgiRecord& r : recs) {
            Channels(DecodeWireFields(r.data()), v);
            for (int c = 0; c < 10; ++c) {
                lo[c] = std::fmin(lo[c], v[c]);
                hi[c] = std::fmax(hi[c], v[c]);
            }
        }
        std::printf("channel    %12s %12s\n", "min", "max");
        for (int c = 0; c < 10; ++c) std::printf("%-10s %12.4f %12.4f\n", kChannels[c], lo[c], hi[c]);
    }
    if (take.lastLineUnterminated) std::printf("note       the last line has no line feed (the host importer skips such a line)\n");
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

bool WriteCsv(FILE* out, const SCgiTake& take, double rate) {
    if (std::fputs("record,seconds,packet,timecode,frame,x,y,z,pan,tilt,roll,zoom,focus,iris,track\n", out) < 0)
        return false;
    for (size_t i = 0; i < take.records.size(); ++i) {
        WireFields f = DecodeWireFields(take.records[i].data());
        char when[32];
        uint32_t w = f.frameWord;
        if (w & kTimeCodeFlag)
            std::snprintf(when, sizeof when, "%02u:%02u:%02u:%02u,", (w >> 17) & 0x1Fu, (w >> 11) & 0x3Fu,
                          (w >> 5) & 0x3Fu, w & 0x1Fu);
        else
            std::snprintf(when, sizeof when, ",%u", w);
        if (std::fprintf(out, "%zu,%.6f,%u,%s,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g,%.9g\n", i,
                         double(i) / rate, f.packetNumber, when, f.x, f.y, f.z, f.pan,
                         f.tilt, f.roll, f.zoom, f.focus, f.iris, f.track) < 0)
            return false;
    }
    return true;
}

}  // namespace

int CmdCgi(int argc, char** argv) {
    OptionReader args("cgi", argc, argv);
    const char* action = nullptr;
    const char* path = nullptr;
    const char* outPath = nullptr;
    double rate = 0;
    while (args.Next()) {
        bool ok = true;
        if (args.Is("--help")) return ShowHelp({kHelp});
        if (args.Is("-o")) ok = args.Text(outPath);
        else if (args.Is("--rate")) ok = args.Number(rate, 0.01, 100000);
        else if (!args.IsOption() && !action) action = args.Arg();
        else if (!args.IsOption() && !path) path = args.Arg();
        else return args.Unknown();
        if (!ok) return kExitUsage;
    }
    if (!action) return Fail("cgi", "say what to do: info, text or csv (try --help)"), kExitUsage;
    bool info = !std::strcmp(action, "info"), text = !std::strcmp(action, "text"), csv = !std::strcmp(action, "csv");
    if (!info && !text && !csv)
        return Fail("cgi", "unknown action '%s' — use info, text or csv", action), kExitUsage;
    if (!path) return Fail("cgi", "no FILE given (try --help)"), kExitUsage;
    if (info && outPath) return Fail("cgi", "-o goes with text or csv, not info"), kExitUsage;

    SCgiTake take;
    if (!ReadTakeArgument("cgi", path, take)) return kExitFailure;
    if (rate == 0) rate = TakeRate(take.records);
    if (info) {
        Info(path, take, rate);
        std::fflush(stdout);
        return take.problem.empty() ? 0 : Fail("cgi", "%s: %s", path, take.problem.c_str());
    }

    FILE* out = outPath ? std::fopen(outPath, "wb") : stdout;
    if (!out) return Fail("cgi", "cannot create '%s': %s", outPath, std::strerror(errno));
    bool ok = text ? WriteText(out, take) : WriteCsv(out, take, rate);
    ok = std::fflush(out) == 0 && ok;
    int writeError = errno;
    if (outPath) ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        if (outPath) std::remove(outPath);
        return Fail("cgi", "writing %s failed: %s", outPath ? outPath : "to stdout", std::strerror(writeError));
    }
    if (!take.problem.empty()) return Fail("cgi", "%s: %s", path, take.problem.c_str());
    return 0;
}
