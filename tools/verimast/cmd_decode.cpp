/*
 * Adds the 'decode' subcommand, which runs a saved byte stream through the same kind of framing
 * and unpacking a link needs. RunDecode loads the file and feeds it to a CByteStreamFramer; the
 * framer hands packets to DecodeOne, which unpacks, counts and, unless quiet, prints them. A
 * Decoding passed as the callback's context carries the settings in and the sample count out.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "options.h"
#include "verimast/byte_stream.h"
#include "verimast/datalink.h"

using namespace NVerimast;

namespace {

void PrintLog(const char* text, int level) { std::fprintf(stderr, "  log[%d] %s\n", level, text); }

// A "c" after zoom, focus or iris marks a calibrated value; a blank keeps the columns aligned for
// the others. Without time code, s.frames is printed as a plain frame number.
void PrintSample(const SVerimast_Packet& s) {
    if (s.HasTimeCode())
        std::printf("#%-8.0f TC %02u:%02u:%02u:%02u", s.packetNumber, s.hours, s.minutes, s.seconds, s.frames);
    else
        std::printf("#%-8.0f frame %-10u", s.packetNumber, s.frames);
    std::printf("  pos %9.3f %9.3f %9.3f  rot %8.3f %8.3f %8.3f  zoom %8.3f%s focus %8.4f%s iris %6.3f%s track %8.3f\n",
                s.position[0], s.position[1], s.position[2], s.rotation[0], s.rotation[1], s.rotation[2], s.zoom,
                s.zoomCalibrated ? "c" : " ", s.focus, s.focusCalibrated ? "c" : " ", s.iris,
                s.irisCalibrated ? "c" : " ", s.trackPosition);
}

struct Decoding {
    bool packed = false, convert = false, quiet = false;
    unsigned long samples = 0;
    SVerimast_Packet sample;
};

// A plain function with a void pointer, as Feed takes it, so context must point to a Decoding. One
// sample is reused from packet to packet.
void DecodeOne(void* context, const uint8_t* packet) {
    Decoding& d = *static_cast<Decoding*>(context);
    UnPackData(d.sample, 0.0, packet, d.packed, d.convert);
    ++d.samples;
    if (!d.quiet) PrintSample(d.sample);
}

struct DecodeOptions {
    std::string path;
    bool convert = false, packed = false, quiet = false, log = false;
};

int RunDecode(const DecodeOptions& o) {
    const char* path = o.path.c_str();
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("decode", "cannot open '%s': %s — check the path", path, std::strerror(errno));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The whole file is held in memory.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (o.log) SetLogCallback(PrintLog);

    // The settings must be in place before Feed, since DecodeOne reads them through the context.
    Decoding decoding;
    decoding.packed = o.packed;
    decoding.convert = o.convert;
    decoding.quiet = o.quiet;
    CByteStreamFramer framer;
    framer.Feed(bytes.data(), bytes.size(), DecodeOne, &decoding);
    SetLogCallback(nullptr);

    // The counters are read after Feed has had all the bytes. They do not affect the exit status:
    // a file without a single good packet still returns 0.
    const dataReceptionStatus& st = framer.GetReceptionStatus();
    std::printf("bytes %u  packets %u  checksum errors %u  missed syncs %u  samples decoded %lu\n", st.totalCharsRead,
                st.completePackets, st.checkSumErrors, st.missedSyncs, decoding.samples);
    return 0;
}

}  // namespace

void AddDecode(CLI::App& tool) {
    // Shared with the run callback, which keeps the bound fields alive until parsing and the run
    // are over.
    auto o = std::make_shared<DecodeOptions>();
    CLI::App* app =
        AddCommand(tool, "decode", "frame and decode a file of raw wire bytes; print samples and counters",
                   "FILE [--convert] [--packed] [--quiet] [--log]",
                   "  Frames FILE as a byte stream from the crane and prints every decoded sample\n"
                   "  and the reception counters.\n",
                   "exit status: 0 decoded, 1 the file could not be read, 2 bad usage", [o] { return RunDecode(*o); });
    app->add_option("FILE", o->path, "the raw bytes, as a serial line or a stream saved them")->required();
    app->add_flag("--convert", o->convert, "position and rotation in host space (cm, Y up)");
    app->add_flag("--packed", o->packed, "the sender's packed raw lens mode");
    app->add_flag("--quiet", o->quiet, "counters only");
    app->add_flag("--log", o->log, "show the link's log lines on stderr");
}
