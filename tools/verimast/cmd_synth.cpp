/*
 * Writes a file of 64-byte wire packets that follow a fixed crane move sampled at 25 packets per
 * second. CmdSynth reads its arguments by hand, opens the file, and derives each packet's moving
 * values from its index, so the same arguments give the same move. Bad usage returns 2 before the
 * file is touched, and a failed open, write or close returns 1.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "wire_encoder.h"

using namespace VerimastWire;

namespace {

bool ParseCount(const char* text, long& out) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // Rejects a number out of range for long, empty text, trailing characters as in 12x, and
    // anything negative; out then keeps its old value.
    if (errno || end == text || *end || v < 0) return false;
    out = v;
    return true;
}

}  // namespace

int CmdSynth(int argc, char** argv) {
    const char* path = nullptr;
    long count = 100, garbageEvery = 0, badEvery = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--help")) {
            std::printf(
                "usage: verimast synth FILE [--count N] [--garbage-every N] [--bad-checksum-every N]\n"
                "  Writes N wire packets (default 100) of a smooth crane move with a 25 fps\n"
                "  time code, optionally with a garbage byte or a wrong checksum every N packets.\n");
            return 0;
        }
        // Each option that takes a number maps to its variable, so one branch below parses all
        // three and steps over the value.
        long* target = !std::strcmp(a, "--count")               ? &count
                       : !std::strcmp(a, "--garbage-every")      ? &garbageEvery
                       : !std::strcmp(a, "--bad-checksum-every") ? &badEvery
                                                                 : nullptr;
        if (target) {
            if (i + 1 >= argc || !ParseCount(argv[i + 1], *target)) {
                std::fprintf(stderr, "verimast synth: %s needs a whole number >= 0\n", a);
                return 2;
            }
            ++i;
        } else if (a[0] == '-') {
            std::fprintf(stderr, "verimast synth: unknown option '%s' (try --help)\n", a);
            return 2;
        } else if (!path) {
            path = a;
        } else {
            std::fprintf(stderr, "verimast synth: only one FILE, got '%s' too\n", a);
            return 2;
        }
    }
    if (!path) {
        std::fprintf(stderr, "verimast synth: no FILE given (try --help)\n");
        return 2;
    }
    FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::fprintf(stderr, "verimast synth: cannot create '%s': %s\n", path, std::strerror(errno));
        return 1;
    }
    bool ok = true;
    for (long n = 0; n < count && ok; ++n) {
        double t = n / 25.0;
        WireFields f;
        f.packetNumber = uint32_t(n + 1);
        // n / 1500 counts minutes (60 * 25 frames): n = 1525 gives 10:01:01:00.
        f.frameWord = TimeCodeWord(10, unsigned(n / 1500) % 60, unsigned(n / 25) % 60, unsigned(n % 25));
        f.x = float(1.5 * std::sin(0.2 * t));
        f.y = float(0.5 * t);
        f.z = float(1.8 + 0.3 * std::sin(0.5 * t));
        f.pan = float(30 * std::sin(0.3 * t));
        f.tilt = float(-10 + 5 * std::sin(0.4 * t));
        f.roll = 0.0f;
        // Zoom runs from 24 to 64, and the focus divisor stays between 1 and 3, never zero.
        f.zoom = float(-(24 + 20 * (1 - std::cos(0.2 * t))));
        f.focus = float(-1.0 / (2.0 + std::sin(0.1 * t)));
        f.iris = -2.8f;
        f.track = float(0.5 * t);
        uint8_t packet[64];
        EncodeWirePacket(f, packet);
        // A setting of 0 turns the fault off, and testing it first also keeps the remainder from
        // dividing by zero.
        if (badEvery && (n + 1) % badEvery == 0) packet[60] ^= 1;
        ok = std::fwrite(packet, sizeof packet, 1, out) == 1;
        if (ok && garbageEvery && (n + 1) % garbageEvery == 0) ok = std::fputc(0x55, out) != EOF;
    }
    // Buffered bytes may be written only at the close, so a full disk can show up here first.
    if (std::fclose(out) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "verimast synth: writing '%s' failed: %s\n", path, std::strerror(errno));
        return 1;
    }
    return 0;
}
