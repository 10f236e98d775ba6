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
    // With the default period of 20 s, t = 5 gives w = pi/2: ease is 0.5, so the track is at 1 m,
    // and the swing is at its full 40 degrees. At t = 10 the track is at its far end, 2 m, and the
    // swing is back at 0.
    double w = 2 * kPi * t / m.period;
    double ease = 0.5 * (1 - std::cos(w));  // 0 → 1 → 0 over a period
    double track = m.track * ease;
    double swing = Rad(m.swing) * std::sin(w);
    // Axes driven by half of w need two periods to repeat; with the 0.7 and 1.3 factors further
    // down, the whole move repeats only after ten.
    double armTilt = Rad(m.armTilt) * std::sin(0.5 * w + 0.4);
    // Tilting the arm shortens its horizontal reach, so x and y use the cosine and z the sine; the
    // head stays 3 m from the arm pivot.
    double reach = kArmLength * std::cos(armTilt);
    f.track = float(track);
    f.x = float(track + reach * std::cos(swing));
    f.y = float(reach * std::sin(swing));
    f.z = float(kColumnHeight + kArmLength * std::sin(armTilt));
    // The head rides on the arm: the swing is added to its own pan, and half the arm's tilt is
    // taken off, so 15 degrees of arm tilt contribute -7.5.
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
        // Calibrated zoom, focus and iris go out negative, while the raw branch above gives
        // positive values. Focus is the negative reciprocal of the distance: 2 m becomes -0.5.
        // RunSend has checked that both ends of the focus range are above zero, so no distance
        // between them can be zero.
        f.zoom = float(-(m.zoomMin + (m.zoomMax - m.zoomMin) * zoomPull));
        f.focus = float(-1.0 / (m.focusNear + (m.focusFar - m.focusNear) * focusPull));
        f.iris = float(-m.iris);
    }
}

constexpr size_t kOversizeDatagram = 400;

uint32_t StatusWord() { return 0x1u | 0x2u; }  // run, camera

// One packet, in two writes (two datagrams over UDP) when split.
bool Write(PacketOut& out, const uint8_t* bytes, size_t size, bool split) {
    // A split 64-byte packet goes out as 23 and 41 bytes, one with a stray byte as 23 and 42. If
    // the first write fails, the second is not tried.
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

// What a send runs with once its options are checked and its take read.
struct SendPlan {
    const char* from = nullptr;  // the take's file, or null for a made-up move
    SCgiTake take;
    STimeCode start;
    double rate = 0, tcRate = 0;
    long total = 0;  // below 0: until stopped
};

// Checks the options and reads the take; false with the exit status when the
// send cannot go on.
bool PlanSend(SendOptions& o, SendPlan& plan, int& status) {
    status = kExitUsage;
    const Move& move = o.move;
    plan.rate = o.rate;
    plan.tcRate = o.tcRate;
    plan.from = o.from.empty() ? nullptr : o.from.c_str();
    if (move.focusNear <= 0 || move.focusFar <= 0)
        return Fail("send", "--focus needs distances above 0 metres"), false;
    if (!o.udp.hasHost) {
        // A bare port is this machine's.
        o.udp.hasHost = true;
        o.udp.host = "127.0.0.1";
        ParseIPv4Address(o.udp.host.c_str(), o.udp.address);
    }
    if (!ParseTimeCode(o.startTc.c_str(), plan.start))
        return Fail("send", "--start-tc needs HH:MM:SS:FF (hours below 24), not '%s'", o.startTc.c_str()), false;

    if (plan.from) {
        if (!ReadTakeArgument("send", plan.from, plan.take)) return status = kExitFailure, false;
        // Said before a long send, not after; the exit status says it again.
        if (!plan.take.problem.empty())
            Fail("send", "%s: %s — sending the %s records before it", plan.from, plan.take.problem.c_str(),
                 std::to_string(plan.take.records.size()).c_str());
        // A take that cannot tell its pace plays at --rate or the default.
        if (plan.rate == 0) plan.rate = std::min(100000.0, TimeTake(plan.take.records).packetsPerSecond);
    }
    if (plan.rate == 0) plan.rate = 25;
    if (plan.tcRate == 0) plan.tcRate = std::min(30.0, std::max(1.0, std::round(plan.rate)));
    if (plan.start.frames >= unsigned(plan.tcRate))
        return Fail("send", "--start-tc frames %u do not exist at %g fps", plan.start.frames, plan.tcRate), false;
    if (o.pauseAfter >= 0 && (o.pauseAfter != std::floor(o.pauseAfter) || o.pauseAfter > 2147483647.0 ||
                              !(o.pauseSeconds > 0) || o.pauseSeconds > 1e6))
        return Fail("send", "--pause-after needs N:S, a whole number of packets and seconds above 0, e.g. 25:21"),
               false;
    if ((o.emptyBefore > 0 || o.oversizeEvery > 0) && (!o.serial.empty() || !o.file.empty()))
        return Fail("send", "--empty-before and --oversize-every are datagrams: UDP only"), false;
    const long count = o.count;
    plan.total = plan.from ? (count < 0 ? long(plan.take.records.size()) : std::min(count, long(plan.take.records.size())))
                           : count;
    return true;
}

std::unique_ptr<PacketOut> OpenSendOut(const SendOptions& o, std::string& target, std::string& error) {
    if (!o.serial.empty()) return OpenSerialOut(target = o.serial, error);
    if (!o.file.empty()) return OpenFileOut(target = o.file, error);
    return OpenUdpOut(o.udp.address, int(o.udp.port), target = EndpointText(o.udp), error);
}

// Packet k: the take's record with the sync word mended, or the move's.
void MakePacket(const SendOptions& o, const SendPlan& plan, long k, uint8_t* bytes) {
    if (plan.from) {
        std::memcpy(bytes, plan.take.records[size_t(k)].data(), 64);
        std::memcpy(bytes, kSync, sizeof kSync);
        return;
    }
    WireFields f;
    f.packetNumber = uint32_t(k + 1);
    double t = double(k) / plan.rate;
    if (o.frames) {
        f.frameWord = uint32_t(k) & ~kTimeCodeFlag;
        f.timeWord = FloatBits(float(t));
    } else {
        f.frameWord = EncodeTimeCode(
            AddFrames(plan.start, uint64_t(std::floor(t * plan.tcRate + 1e-9)), unsigned(plan.tcRate)));
    }
    f.status = StatusWord();
    MoveAt(o.move, t, f);
    EncodeWirePacket(f, bytes);
}

void WaitUntil(double when) {
    double wait = when - NowSeconds();
    while (wait > 0 && !StopRequested()) {
        SleepSeconds(std::min(wait, 0.1));
        wait = when - NowSeconds();
    }
}

// What went out so far, and a packet held back to be swapped with the next.
struct SendRun {
    PacketOut* out = nullptr;
    std::string target;
    long sent = 0;
    uint32_t firstFrame = 0, lastFrame = 0;
    uint8_t held[65];
    size_t heldSize = 0;
};

int WriteFailure(const SendRun& run) {
    return Fail("send", "%s: %s (after %s)", run.target.c_str(), run.out->Error().c_str(), Packets(run.sent).c_str());
}

// The span told at the end is of what went out, in the order it went.
bool SendCounted(SendRun& run, const uint8_t* b, size_t n, bool split) {
    if (!Write(*run.out, b, n, split)) return false;
    const uint32_t frameWord = LoadWireWord(b + kWireFrame);
    if (run.sent++ == 0) run.firstFrame = frameWord;
    run.lastFrame = frameWord;
    return true;
}

// Sends packet k with the faults the options ask for; false when the output fails.
bool SendWithFaults(const SendOptions& o, long k, long total, uint8_t* bytes, SendRun& run) {
    if (Every(o.badEvery, k)) bytes[kWireChecksum] ^= 1;
    size_t size = 64;
    if (Every(o.garbageEvery, k)) bytes[size++] = 0x55;
    // A lost packet: its number and time pass unsent.
    if (Every(o.skipEvery, k)) return true;
    // A swapped packet waits for the next one; the last one has none.
    if (Every(o.swapEvery, k) && (total < 0 || k + 1 < total) && run.heldSize == 0) {
        std::memcpy(run.held, bytes, size);
        run.heldSize = size;
        return true;
    }
    for (long e = 0; e < o.emptyBefore; ++e)
        if (!run.out->Write(bytes, 0)) return false;
    const int times = Every(o.repeatEvery, k) ? 2 : 1;
    for (int r = 0; r < times; ++r)
        if (!SendCounted(run, bytes, size, o.split)) return false;
    if (run.heldSize > 0) {
        if (!SendCounted(run, run.held, run.heldSize, o.split)) return false;
        run.heldSize = 0;
    }
    if (Every(o.oversizeEvery, k)) {
        // Larger than any receive of the crane's stream: junk from elsewhere.
        static const std::vector<uint8_t> oversize(kOversizeDatagram, 0x55);
        if (!run.out->Write(oversize.data(), oversize.size())) return false;
    }
    return true;
}

// In place on a terminal; a log or a pipe gets a line each time.
void ShowProgress(long sent, bool inPlace) {
    if (inPlace)
        std::fprintf(stderr, "\rsent %s", Packets(sent).c_str());
    else
        std::fprintf(stderr, "sent %s\n", Packets(sent).c_str());
    std::fflush(stderr);
}

int RunSend(SendOptions& o) {
    SendPlan plan;
    int status = 0;
    if (!PlanSend(o, plan, status)) return status;
    SendRun run;
    std::string error;
    std::unique_ptr<PacketOut> out = OpenSendOut(o, run.target, error);
    if (!out) return Fail("send", "%s", error.c_str());
    run.out = out.get();

    InstallStopSignals();
    const double t0 = NowSeconds();
    double lastProgress = t0;
    const bool progressInPlace = IsTerminal(stderr);
    for (long k = 0; plan.total < 0 || k < plan.total; ++k) {
        double due = double(k - k % o.burst) / plan.rate;
        if (o.seconds > 0 && due >= o.seconds) break;
        // A crane that stops for a while: the packets after the pause carry on
        // where it stopped, later by the pause.
        if (o.pauseAfter >= 0 && double(k) >= o.pauseAfter) due += o.pauseSeconds;
        if (o.file.empty()) WaitUntil(t0 + due);
        if (StopRequested()) break;
        uint8_t bytes[65];
        MakePacket(o, plan, k, bytes);
        if (!SendWithFaults(o, k, plan.total, bytes, run)) return WriteFailure(run);
        if (!o.quiet && NowSeconds() - lastProgress >= 1.0) {
            lastProgress = NowSeconds();
            ShowProgress(run.sent, progressInPlace);
        }
    }
    if (!o.quiet && progressInPlace && lastProgress != t0) std::fputc('\n', stderr);
    std::printf("sent %s to %s", Packets(run.sent).c_str(), run.target.c_str());
    if (run.sent) std::printf(", %s to %s", FrameText(run.firstFrame).c_str(), FrameText(run.lastFrame).c_str());
    std::printf(", %.3g packets/s\n", plan.rate);
    return plan.take.problem.empty() ? 0 : kExitFailure;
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
