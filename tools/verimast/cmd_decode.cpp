#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "verimast/byte_stream.h"
#include "verimast/datalink.h"

using namespace NVerimast;

namespace {

void PrintLog(const char* text, int level) {
    std::fprintf(stderr, "  log[%d] %s\n", level, text);
}

void PrintSample(const SVerimast_Packet& s) {
    if (s.HasTimeCode())
        std::printf("#%-8.0f TC %02u:%02u:%02u:%02u", s.packetNumber, s.hours, s.minutes, s.seconds, s.frames);
    else
        std::printf("#%-8.0f frame %-10u", s.packetNumber, s.frames);
    std::printf("  pos %9.3f %9.3f %9.3f  rot %8.3f %8.3f %8.3f  zoom %8.3f%s focus %8.4f%s iris %6.3f%s track %8.3f\n",
                s.position[0], s.position[1], s.position[2], s.rotation[0], s.rotation[1], s.rotation[2],
                s.zoom, s.zoomCalibrated ? "c" : " ", s.focus, s.focusCalibrated ? "c" : " ", s.iris,
                s.irisCalibrated ? "c" : " ", s.trackPosition);
}

struct Decoding {
    bool packed = false, convert = false, quiet = false;
    unsigned long samples = 0;
    SVerimast_Packet sample;
};

void DecodeOne(void* context, const uint8_t* packet) {
    Decoding& d = *static_cast<Decoding*>(context);
    UnPackData(d.sample, 0.0, packet, d.packed, d.convert);
    ++d.samples;
    if (!d.quiet) PrintSample(d.sample);
}

}  // namespace

int CmdDecode(int argc, char** argv) {
    const char* path = nullptr;
    bool convert = false, packed = false, quiet = false, log = false;
    OptionReader args("decode", argc, argv);
    while (args.Next()) {
        if (args.Is("--help")) {
            return ShowHelp({"usage: verimast decode FILE [--convert] [--packed] [--quiet] [--log]\n"
                             "  Frames FILE as a byte stream from the crane and prints every decoded sample\n"
                             "  and the reception counters.\n"
                             "  --convert  position and rotation in host space (cm, Y up)\n"
                             "  --packed   the sender's packed raw lens mode\n"
                             "  --quiet    counters only\n"
                             "  --log      show the link's log lines on stderr\n"
                             "exit status: 0 decoded, 1 the file could not be read, 2 bad usage\n"});
        }
        if (args.Is("--convert")) convert = true;
        else if (args.Is("--packed")) packed = true;
        else if (args.Is("--quiet")) quiet = true;
        else if (args.Is("--log")) log = true;
        else if (args.IsOption() || path) return args.Unknown();
        else path = args.Arg();
    }
    if (!path) {
        Fail("decode", "no FILE given (try --help)");
        return kExitUsage;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("decode", "cannot open '%s': %s — check the path", path, std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (log) SetLogCallback(PrintLog);

    Decoding decoding;
    decoding.packed = packed;
    decoding.convert = convert;
    decoding.quiet = quiet;
    CByteStreamFramer framer;
    framer.Feed(bytes.data(), bytes.size(), DecodeOne, &decoding);
    SetLogCallback(nullptr);

    const dataReceptionStatus& st = framer.GetReceptionStatus();
    std::printf("bytes %u  packets %u  checksum errors %u  missed syncs %u  samples decoded %lu\n",
                st.totalCharsRead, st.completePackets, st.checkSumErrors, st.missedSyncs, decoding.samples);
    return 0;
}
