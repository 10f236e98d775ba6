#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "commands.h"
#include "options.h"
#include "packet_out.h"
#include "run_control.h"
#include "take_input.h"
#include "take_timing.h"
#include "verimast/address.h"
#include "verimast/cgi_take.h"
#include "wire_encoder.h"

using namespace NVerimast;
using namespace VerimastWire;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kArmLength = 3.0;     // metres, column pivot to head
constexpr double kColumnHeight = 1.5;  // metres, track to arm pivot

struct Move {
    double period = 20, track = 2, swing = 40, armTilt = 15, pan = 20, tilt = 10, roll = 2;
    double zoomMin = 24, zoomMax = 70, focusNear = 1.5, focusFar = 6, iris = 2.8;
    bool rawLens = false;
};

// "1 packet", "2 packets".
std::string Packets(long n) { return std::to_string(n) + (n == 1 ? " packet" : " packets"); }

double Deg(double radians) { return radians * 180.0 / kPi; }
double Rad(double degrees) { return degrees * kPi / 180.0; }

// A smooth, repeating move: every axis eases through its range on its own
// beat, so the samples never sit still and never jump.
void MoveAt(const Move& m, double t, WireFields& f) {
    double w = 2 * kPi * t / m.period;
    double ease = 0.5 * (1 - std::cos(w));  // 0 → 1 → 0 over a period
    double track = m.track * ease;
    double swing = Rad(m.swing) * std::sin(w);
    double armTilt = Rad(m.armTilt) * std::sin(0.5 * w + 0.4);
    double reach = kArmLength * std::cos(armTilt);
    f.track = float(track);
    f.x = float(track + reach * std::cos(swing));
    f.y = float(reach * std::sin(swing));
    f.z = float(kColumnHeight + kArmLength * std::sin(armTilt));
    f.pan = float(Deg(swing) + m.pan * std::sin(0.7 * w));
    f.tilt = float(-0.5 * Deg(armTilt) + m.tilt * std::sin(1.3 * w));
    f.roll = float(m.roll * std::sin(0.5 * w));
    double zoomPull = 0.5 * (1 - std::cos(0.5 * w));
    double focusPull = 0.5 * (1 - std::cos(0.5 * w + 1.0));
    if (m.rawLens) {
        // Raw readings are percent of the lens range; the link's sample focus
        // is the reciprocal of the wire word.
        f.zoom = float(100 * zoomPull);
        f.focus = float(1.0 / (5 + 90 * focusPull));
        f.iris = 50.0f;
    } else {
        f.zoom = float(-(m.zoomMin + (m.zoomMax - m.zoomMin) * zoomPull));
        f.focus = float(-1.0 / (m.focusNear + (m.focusFar - m.focusNear) * focusPull));
        f.iris = float(-m.iris);
    }
}

constexpr size_t kOversizeDatagram = 400;

uint32_t StatusWord() { return 0x1u | 0x2u; }  // run, camera

// One packet, in two writes (two datagrams over UDP) when split.
bool Write(PacketOut& out, const uint8_t* bytes, size_t size, bool split) {
    const size_t cut = split ? 23 : size;
    return out.Write(bytes, cut) && (cut == size || out.Write(bytes + cut, size - cut));
}

struct SendOptions {
    UdpEndpoint udp = {false, 0, kDefaultUdpPort, ""};
    std::string serial, file, from, startTc = "10:00:00:00";
    double rate = 0, seconds = 0, tcRate = 0;
    long count = -1, garbageEvery = 0, badEvery = 0, burst = 1, skipEvery = 0, repeatEvery = 0, swapEvery = 0;
    // --pause-after N:S; N below 0 means no pause.
    double pauseAfter = -1, pauseSeconds = 0;
    long emptyBefore = 0, oversizeEvery = 0;
    bool frames = false, split = false, quiet = false;
    Move move;
};

// Every Nth of a count, N of 0 meaning never.
bool Every(long n, long k) { return n > 0 && (k + 1) % n == 0; }

int RunSend(SendOptions& o) {
    Move& move = o.move;
    double rate = o.rate;
    const double seconds = o.seconds;
    double tcRate = o.tcRate;
    const long count = o.count, garbageEvery = o.garbageEvery, badEvery = o.badEvery, burst = o.burst;
    const bool frames = o.frames, split = o.split, quiet = o.quiet;
    const char* from = o.from.empty() ? nullptr : o.from.c_str();
    if (move.focusNear <= 0 || move.focusFar <= 0)
        return Fail("send", "--focus needs distances above 0 metres"), kExitUsage;
    if (!o.udp.hasHost) {
        // A bare port is this machine's.
        o.udp.hasHost = true;
        o.udp.host = "127.0.0.1";
        ParseIPv4Address(o.udp.host.c_str(), o.udp.address);
    }
    STimeCode start;
    if (!ParseTimeCode(o.startTc.c_str(), start))
        return Fail("send", "--start-tc needs HH:MM:SS:FF (hours below 24), not '%s'", o.startTc.c_str()), kExitUsage;

    SCgiTake take;
    if (from) {
        if (!ReadTakeArgument("send", from, take)) return kExitFailure;
        // Said before a long send, not after; the exit status says it again.
        if (!take.problem.empty())
            Fail("send", "%s: %s — sending the %s records before it", from, take.problem.c_str(),
                 std::to_string(take.records.size()).c_str());
        // A take that cannot tell its pace plays at --rate or the default.
        if (rate == 0) rate = std::min(100000.0, TimeTake(take.records).packetsPerSecond);
    }
    if (rate == 0) rate = 25;
    if (tcRate == 0) tcRate = std::min(30.0, std::max(1.0, std::round(rate)));
    if (start.frames >= unsigned(tcRate))
        return Fail("send", "--start-tc frames %u do not exist at %g fps", start.frames, tcRate), kExitUsage;
    const bool pauses = o.pauseAfter >= 0;
    if (pauses && (o.pauseAfter != std::floor(o.pauseAfter) || o.pauseAfter > 2147483647.0 || !(o.pauseSeconds > 0) ||
                   o.pauseSeconds > 1e6))
        return Fail("send", "--pause-after needs N:S, a whole number of packets and seconds above 0, e.g. 25:21"),
               kExitUsage;
    if ((o.emptyBefore > 0 || o.oversizeEvery > 0) && (!o.serial.empty() || !o.file.empty()))
        return Fail("send", "--empty-before and --oversize-every are datagrams: UDP only"), kExitUsage;

    std::string error, target;
    std::unique_ptr<PacketOut> out;
    if (!o.serial.empty())
        out = OpenSerialOut(target = o.serial, error);
    else if (!o.file.empty())
        out = OpenFileOut(target = o.file, error);
    else
        out = OpenUdpOut(o.udp.address, int(o.udp.port), target = EndpointText(o.udp), error);
    if (!out) return Fail("send", "%s", error.c_str());

    InstallStopSignals();
    const long total =
        from ? (count < 0 ? long(take.records.size()) : std::min(count, long(take.records.size()))) : count;
    const double t0 = NowSeconds();
    long sent = 0;
    uint8_t held[65];
    size_t heldSize = 0;
    uint32_t firstFrame = 0, lastFrame = 0;
    double lastProgress = t0;
    const bool progressInPlace = IsTerminal(stderr);
    for (long k = 0; total < 0 || k < total; ++k) {
        double due = double(k - k % burst) / rate;
        if (seconds > 0 && due >= seconds) break;
        // A crane that stops for a while: the packets after the pause carry on
        // where it stopped, later by the pause.
        if (pauses && double(k) >= o.pauseAfter) due += o.pauseSeconds;
        if (o.file.empty()) {
            double wait = t0 + due - NowSeconds();
            while (wait > 0 && !StopRequested()) {
                SleepSeconds(std::min(wait, 0.1));
                wait = t0 + due - NowSeconds();
            }
        }
        if (StopRequested()) break;

        uint8_t bytes[65];
        if (from) {
            std::memcpy(bytes, take.records[size_t(k)].data(), 64);
            std::memcpy(bytes, kSync, sizeof kSync);
        } else {
            WireFields f;
            f.packetNumber = uint32_t(k + 1);
            double t = double(k) / rate;
            if (frames) {
                f.frameWord = uint32_t(k) & ~kTimeCodeFlag;
                f.timeWord = FloatBits(float(t));
            } else {
                f.frameWord =
                    EncodeTimeCode(AddFrames(start, uint64_t(std::floor(t * tcRate + 1e-9)), unsigned(tcRate)));
            }
            f.status = StatusWord();
            MoveAt(move, t, f);
            EncodeWirePacket(f, bytes);
        }
        if (Every(badEvery, k)) bytes[kWireChecksum] ^= 1;
        size_t size = 64;
        if (Every(garbageEvery, k)) bytes[size++] = 0x55;
        // A lost packet: its number and time pass unsent.
        if (Every(o.skipEvery, k)) continue;
        // A swapped packet waits for the next one; the last one has none.
        if (Every(o.swapEvery, k) && (total < 0 || k + 1 < total) && heldSize == 0) {
            std::memcpy(held, bytes, size);
            heldSize = size;
            continue;
        }
        for (long e = 0; e < o.emptyBefore; ++e)
            if (!out->Write(bytes, 0))
                return Fail("send", "%s: %s (after %s)", target.c_str(), out->Error().c_str(), Packets(sent).c_str());
        // The span told at the end is of what went out, in the order it went.
        auto send = [&](const uint8_t* b, size_t n) {
            if (!Write(*out, b, n, split)) return false;
            const uint32_t frameWord = LoadWireWord(b + kWireFrame);
            if (sent++ == 0) firstFrame = frameWord;
            lastFrame = frameWord;
            return true;
        };
        const int times = Every(o.repeatEvery, k) ? 2 : 1;
        for (int r = 0; r < times; ++r)
            if (!send(bytes, size))
                return Fail("send", "%s: %s (after %s)", target.c_str(), out->Error().c_str(), Packets(sent).c_str());
        if (heldSize > 0) {
            if (!send(held, heldSize))
                return Fail("send", "%s: %s (after %s)", target.c_str(), out->Error().c_str(), Packets(sent).c_str());
            heldSize = 0;
        }
        if (Every(o.oversizeEvery, k)) {
            // Larger than any receive of the crane's stream: junk from elsewhere.
            static const std::vector<uint8_t> oversize(kOversizeDatagram, 0x55);
            if (!out->Write(oversize.data(), oversize.size()))
                return Fail("send", "%s: %s (after %s)", target.c_str(), out->Error().c_str(), Packets(sent).c_str());
        }
        if (!quiet && NowSeconds() - lastProgress >= 1.0) {
            lastProgress = NowSeconds();
            // In place on a terminal; a log or a pipe gets a line each time.
            if (progressInPlace)
                std::fprintf(stderr, "\rsent %s", Packets(sent).c_str());
            else
                std::fprintf(stderr, "sent %s\n", Packets(sent).c_str());
            std::fflush(stderr);
        }
    }
    if (!quiet && progressInPlace && lastProgress != t0) std::fputc('\n', stderr);
    std::printf("sent %s to %s", Packets(sent).c_str(), target.c_str());
    if (sent) std::printf(", %s to %s", FrameText(firstFrame).c_str(), FrameText(lastFrame).c_str());
    std::printf(", %.3g packets/s\n", rate);
    return take.problem.empty() ? 0 : kExitFailure;
}

}  // namespace

void AddSend(CLI::App& tool) {
    auto o = std::make_shared<SendOptions>();
    CLI::App* app =
        AddCommand(tool, "send", "simulate a crane: send wire packets over UDP or a serial line (or into a file)",
                   "[--udp [HOST:]PORT | --serial PATH | --file PATH] [options]",
                   "  The crane simulator: sends wire packets of a scripted smooth crane move (or the\n"
                   "  records of a take) at a steady rate, until Ctrl-C, --seconds or --count.\n",
                   "exit status: 0 sent; 1 the target could not be opened or written, or --from names\n"
                   "a file that is no CGI take or was not read in full (what was read is sent); 2 bad usage",
                   [o] { return RunSend(*o); });
    Move& m = o->move;
    std::vector<CLI::Option*> to = {
        AddUdp(app, o->udp, 1,
               "UDP datagrams, one packet each, to HOST:PORT, or to PORT of this machine\n"
               "(default 127.0.0.1:" VERIMAST_TOOL_TEXT(VERIMAST_TOOL_UDP_PORT) ")"),
        app->add_option("--serial", o->serial, "a serial line (tty), set to 115200 baud 8N1")->type_name("PATH"),
        app->add_option("--file", o->file, "the byte stream into a file, as fast as it goes")->type_name("PATH"),
    };
    for (CLI::Option* a : to) {
        a->group("where to");
        for (CLI::Option* b : to)
            if (a != b) a->excludes(b);
    }
    const char* howLong = "how long";
    AddNumber(app, "--rate", o->rate, 0.01, 100000,
              "packets per second (default 25; with --from, the take's own pace\nwhere its time code tells it)", "HZ")
        ->group(howLong);
    AddNumber(app, "--seconds", o->seconds, 0, 1e9, "stop after S seconds", "S")->group(howLong);
    AddWhole(app, "--count", o->count, 0, 2147483647, "stop after N packets")->group(howLong);
    const char* move = "the move (an amplitude of 0 holds that axis still)";
    AddNumber(app, "--period", m.period, 0.1, 1e6, "one cycle of the move in seconds (default 20)", "S")->group(move);
    AddNumber(app, "--track", m.track, -1000, 1000, "travel along the track, metres (default 2)", "M")->group(move);
    AddNumber(app, "--swing", m.swing, -180, 180, "column swing (default 40)", "DEG")->group(move);
    AddNumber(app, "--arm-tilt", m.armTilt, -90, 90, "arm tilt (default 15)", "DEG")->group(move);
    AddNumber(app, "--pan", m.pan, -180, 180, "head pan on top of the arm (default 20)", "DEG")->group(move);
    AddNumber(app, "--tilt", m.tilt, -90, 90, "head tilt (default 10)", "DEG")->group(move);
    AddNumber(app, "--roll", m.roll, -180, 180, "head roll (default 2)", "DEG")->group(move);
    AddRange(app, "--zoom", m.zoomMin, m.zoomMax, "zoom pull in mm of focal length (default 24:70)", "MIN:MAX")
        ->group(move);
    AddRange(app, "--focus", m.focusNear, m.focusFar, "focus pull in metres (default 1.5:6)", "NEAR:FAR")->group(move);
    AddNumber(app, "--iris", m.iris, 0.5, 64, "iris f-number (default 2.8)", "F")->group(move);
    app->add_flag("--raw-lens", m.rawLens, "raw lens readings (percent of range) instead of calibrated values")
        ->group(move);
    app->add_flag("--frames", o->frames, "plain frame numbers instead of a time code")->group(move);
    app->add_option("--start-tc", o->startTc, "time code of the first packet (default 10:00:00:00)")
        ->type_name("HH:MM:SS:FF")
        ->group(move);
    AddNumber(app, "--tc-rate", o->tcRate, 1, 32, "time-code frames per second (default: the rate, at most 30)", "FPS")
        ->group(move);
    app->add_option("--from", o->from, "send the records of a CGI take (binary or text form) in order")
        ->type_name("FILE")
        ->group("a take instead of the move");
    const char* faults = "faults, for testing receivers";
    AddWhole(app, "--garbage-every", o->garbageEvery, 1, 2147483647, "a stray byte after every Nth packet")
        ->group(faults);
    AddWhole(app, "--bad-checksum-every", o->badEvery, 1, 2147483647, "a wrong checksum in every Nth packet")
        ->group(faults);
    AddWhole(app, "--skip-every", o->skipEvery, 1, 2147483647,
             "every Nth packet is not sent, as if the network lost it\n(its packet number and time code pass unsent)")
        ->group(faults);
    AddWhole(app, "--repeat-every", o->repeatEvery, 1, 2147483647, "every Nth packet is sent twice")->group(faults);
    AddWhole(app, "--swap-every", o->swapEvery, 1, 2147483647, "every Nth packet is sent after the one that follows it")
        ->group(faults);
    AddWhole(app, "--empty-before", o->emptyBefore, 1, 1000, "N empty datagrams before each packet (UDP)")
        ->group(faults);
    AddWhole(app, "--oversize-every", o->oversizeEvery, 1, 2147483647,
             "a 400-byte datagram of junk after every Nth packet (UDP)")
        ->group(faults);
    AddRange(app, "--pause-after", o->pauseAfter, o->pauseSeconds,
             "after the Nth packet send nothing for S seconds; the packets that\nfollow carry on where it stopped",
             "N:S")
        ->group(faults);
    app->add_flag("--split", o->split, "each packet in two writes (two datagrams over UDP)")->group(faults);
    AddWhole(app, "--burst", o->burst, 1, 1000, "N packets at once every N periods (the same mean rate)")
        ->group(faults);
    app->add_flag("--quiet", o->quiet, "no progress line on stderr");
}
