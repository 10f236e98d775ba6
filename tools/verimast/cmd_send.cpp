#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "packet_out.h"
#include "take_input.h"
#include "timecode.h"
#include "verimast/cgi_take.h"
#include "wire_encoder.h"

using namespace NVerimast;
using namespace VerimastWire;

namespace {

const char kHelp[] =
    "usage: verimast send [--udp HOST:PORT | --serial PATH | --file PATH] [options]\n"
    "  The crane simulator: sends wire packets of a scripted smooth crane move (or the\n"
    "  records of a take) at a steady rate, until Ctrl-C, --seconds or --count.\n"
    "where to:\n"
    "  --udp HOST:PORT      UDP datagrams, one packet each (default 127.0.0.1:" VERIMAST_TOOL_TEXT(VERIMAST_TOOL_UDP_PORT) ")\n"
    "  --serial PATH        a serial line (tty), set to 115200 baud 8N1\n"
    "  --file PATH          the byte stream into a file, as fast as it goes\n"
    "how long:\n"
    "  --rate HZ            packets per second (default 25; with --from, the take's time-code rate)\n"
    "  --seconds S          stop after S seconds\n"
    "  --count N            stop after N packets\n"
    "the move (set an amplitude to 0 to hold that axis still):\n"
    "  --period S           one cycle of the move in seconds (default 20)\n"
    "  --track M            travel along the track, metres (default 2)\n"
    "  --swing DEG          column swing (default 40)\n"
    "  --arm-tilt DEG       arm tilt (default 15)\n"
    "  --pan DEG, --tilt DEG, --roll DEG   head moves on top of the arm (default 20, 10, 2)\n"
    "  --zoom MIN:MAX       zoom pull in mm of focal length (default 24:70)\n"
    "  --focus NEAR:FAR     focus pull in metres (default 1.5:6)\n"
    "  --iris F             iris f-number (default 2.8)\n"
    "  --raw-lens           raw lens readings (percent of range) instead of calibrated values\n"
    "  --frames             plain frame numbers instead of a time code\n"
    "  --start-tc HH:MM:SS:FF  time code of the first packet (default 10:00:00:00)\n"
    "  --tc-rate FPS        time-code frames per second (default: the rate, at most 30)\n"
    "a take instead of the move:\n"
    "  --from FILE          send the records of a CGI take (binary or text form) in order\n"
    "faults, for testing receivers:\n"
    "  --garbage-every N    a stray byte after every Nth packet\n"
    "  --bad-checksum-every N  a wrong checksum in every Nth packet\n"
    "  --split              each packet in two writes (two datagrams over UDP)\n"
    "  --burst N            N packets at once every N periods (the same mean rate)\n"
    "  --quiet              no progress line on stderr\n"
    "exit status: 0 sent; 1 the target could not be opened or written, or --from names\n"
    "a file that is no CGI take or was not read in full (what was read is sent); 2 bad usage\n";

constexpr double kPi = 3.14159265358979323846;
constexpr double kArmLength = 3.0;     // metres, column pivot to head
constexpr double kColumnHeight = 1.5;  // metres, track to arm pivot

struct Move {
    double period = 20, track = 2, swing = 40, armTilt = 15, pan = 20, tilt = 10, roll = 2;
    double zoomMin = 24, zoomMax = 70, focusNear = 1.5, focusFar = 6, iris = 2.8;
    bool rawLens = false;
};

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

uint32_t StatusWord() { return 0x1u | 0x2u; }  // run, camera

}  // namespace

int CmdSend(int argc, char** argv) {
    OptionReader args("send", argc, argv);
    const char* udp = nullptr;
    const char* serial = nullptr;
    const char* file = nullptr;
    const char* from = nullptr;
    const char* startTc = "10:00:00:00";
    double rate = 0, seconds = 0, tcRate = 0;
    long count = -1, garbageEvery = 0, badEvery = 0, burst = 1;
    bool frames = false, split = false, quiet = false;
    Move move;
    while (args.Next()) {
        bool ok = true;
        if (args.Is("--help")) return ShowHelp({kHelp});
        if (args.Is("--udp")) ok = args.Text(udp);
        else if (args.Is("--serial")) ok = args.Text(serial);
        else if (args.Is("--file")) ok = args.Text(file);
        else if (args.Is("--from")) ok = args.Text(from);
        else if (args.Is("--rate")) ok = args.Number(rate, 0.01, 100000);
        else if (args.Is("--seconds")) ok = args.Number(seconds, 0, 1e9);
        else if (args.Is("--count")) ok = args.Whole(count, 0, 2147483647);
        else if (args.Is("--period")) ok = args.Number(move.period, 0.1, 1e6);
        else if (args.Is("--track")) ok = args.Number(move.track, -1000, 1000);
        else if (args.Is("--swing")) ok = args.Number(move.swing, -180, 180);
        else if (args.Is("--arm-tilt")) ok = args.Number(move.armTilt, -90, 90);
        else if (args.Is("--pan")) ok = args.Number(move.pan, -180, 180);
        else if (args.Is("--tilt")) ok = args.Number(move.tilt, -90, 90);
        else if (args.Is("--roll")) ok = args.Number(move.roll, -180, 180);
        else if (args.Is("--zoom")) ok = args.Range(move.zoomMin, move.zoomMax);
        else if (args.Is("--focus")) ok = args.Range(move.focusNear, move.focusFar);
        else if (args.Is("--iris")) ok = args.Number(move.iris, 0.5, 64);
        else if (args.Is("--raw-lens")) move.rawLens = true;
        else if (args.Is("--frames")) frames = true;
        else if (args.Is("--start-tc")) ok = args.Text(startTc);
        else if (args.Is("--tc-rate")) ok = args.Number(tcRate, 1, 32);
        else if (args.Is("--garbage-every")) ok = args.Whole(garbageEvery, 1, 2147483647);
        else if (args.Is("--bad-checksum-every")) ok = args.Whole(badEvery, 1, 2147483647);
        else if (args.Is("--split")) split = true;
        else if (args.Is("--burst")) ok = args.Whole(burst, 1, 1000);
        else if (args.Is("--quiet")) quiet = true;
        else return args.Unknown();
        if (!ok) return kExitUsage;
    }
    if ((udp != nullptr) + (serial != nullptr) + (file != nullptr) > 1)
        return Fail("send", "give one of --udp, --serial and --file"), kExitUsage;
    std::string udpError;
    if (udp && !IsUdpTarget(udp, udpError)) return Fail("send", "%s", udpError.c_str()), kExitUsage;
    if (move.focusNear <= 0 || move.focusFar <= 0)
        return Fail("send", "--focus needs distances above 0 metres"), kExitUsage;
    TimeCode start;
    if (!ParseTimeCode(startTc, start))
        return Fail("send", "--start-tc needs HH:MM:SS:FF (hours below 24), not '%s'", startTc), kExitUsage;

    SCgiTake take;
    if (from) {
        if (!ReadTakeArgument("send", from, take)) return kExitFailure;
        // Said before a long send, not after; the exit status says it again.
        if (!take.problem.empty())
            Fail("send", "%s: %s — sending the %s records before it", from, take.problem.c_str(),
                 std::to_string(take.records.size()).c_str());
        if (rate == 0) rate = TakeRate(take.records);
    }
    if (rate == 0) rate = 25;
    if (tcRate == 0) tcRate = std::min(30.0, std::max(1.0, std::round(rate)));
    if (start.frames >= unsigned(tcRate))
        return Fail("send", "--start-tc frames %u do not exist at %g fps", start.frames, tcRate), kExitUsage;

    std::string error, target;
    std::unique_ptr<PacketOut> out;
    if (serial) out = OpenSerialOut(target = serial, error);
    else if (file) out = OpenFileOut(target = file, error);
    else out = OpenUdpOut(target = udp ? udp : "127.0.0.1:" VERIMAST_TOOL_TEXT(VERIMAST_TOOL_UDP_PORT), error);
    if (!out) return Fail("send", "%s", error.c_str());

    InstallStopSignals();
    const long total = from ? (count < 0 ? long(take.records.size()) : std::min(count, long(take.records.size())))
                            : count;
    const double t0 = NowSeconds();
    long sent = 0;
    uint32_t firstFrame = 0, lastFrame = 0;
    double lastProgress = t0;
    for (long k = 0; total < 0 || k < total; ++k) {
        double due = double(k - k % burst) / rate;
        if (seconds > 0 && due >= seconds) break;
        if (!file) {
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
                TimeCode tc = AddFrames(start, uint64_t(std::floor(t * tcRate + 1e-9)), unsigned(tcRate));
                f.frameWord = TimeCodeWord(tc.hours, tc.minutes, tc.seconds, tc.frames);
            }
            f.status = StatusWord();
            MoveAt(move, t, f);
            EncodeWirePacket(f, bytes);
        }
        uint32_t frameWord = LoadWireWord(bytes + kWireFrame);
        if (k == 0) firstFrame = frameWord;
        lastFrame = frameWord;
        if (badEvery && (k + 1) % badEvery == 0) bytes[kWireChecksum] ^= 1;
        size_t size = 64;
        if (garbageEvery && (k + 1) % garbageEvery == 0) bytes[size++] = 0x55;
        const size_t cut = split ? 23 : size;
        if (!out->Write(bytes, cut) || (cut < size && !out->Write(bytes + cut, size - cut)))
            return Fail("send", "%s: %s (after %ld packets)", target.c_str(), out->Error().c_str(), sent);
        ++sent;
        if (!quiet && NowSeconds() - lastProgress >= 1.0) {
            lastProgress = NowSeconds();
            std::fprintf(stderr, "\rsent %ld packets", sent);
            std::fflush(stderr);
        }
    }
    if (!quiet && lastProgress != t0) std::fputc('\n', stderr);
    std::printf("sent %ld packets to %s", sent, target.c_str());
    if (sent) std::printf(", %s to %s", FrameText(firstFrame).c_str(), FrameText(lastFrame).c_str());
    std::printf(", %.3g packets/s\n", rate);
    return take.problem.empty() ? 0 : kExitFailure;
}
