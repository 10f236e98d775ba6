/*
 * Adds the 'monitor' subcommand, which opens a link and polls it about once a millisecond until a
 * signal, a time limit or, with --once, the first packet. Each pass feeds the fetched count to
 * RateMeter and ArrivalMeter, and Show prints a block from their figures, the link's counters and
 * the latest sample. On a terminal the block is redrawn in place, which works only while Show
 * prints exactly kLines lines. A last block is shown after the loop, so even a short run prints
 * its final state.
 */
#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <utility>

#include "arrival_meter.h"
#include "commands.h"
#include "link_open.h"
#include "options.h"
#include "run_control.h"
#include "verimast/timecode.h"

using namespace NVerimast;

namespace {

// Arrival intervals are measured to one fetch: a millisecond, well inside the
// 30-packet cache at any crane rate.
constexpr double kFetchPeriod = 0.001;
// Seconds between redraws on a terminal; other output gets a block once a second.
constexpr double kRefreshPeriod = 0.25;
// Lines in one block. Show moves the cursor up by this many, so a line added to or removed from
// either of its paths must change this number too.
constexpr int kLines = 6;

struct Ranges {
    double zoom[2] = {24, 70}, focus[2] = {0.5, 10}, iris[2] = {1.4, 22};
};

// Packets per second over the last second of fetches.
class RateMeter {
public:
    // Called on every pass, with or without a new packet, so that the rate falls when packets
    // stop. Points older than a second are dropped, but two are kept whatever their age, as Rate
    // needs a pair.
    void Add(double now, long total) {
        m_points.emplace_back(now, total);
        while (m_points.size() > 2 && now - m_points.front().first > 1.0) m_points.pop_front();
    }
    // Totals of 500 at 10.0 s and 550 at 11.0 s give 50 packets/s. Fewer than two points, or two
    // at the same instant, give 0 instead of a division by zero.
    double Rate() const {
        if (m_points.size() < 2) return 0;
        double dt = m_points.back().first - m_points.front().first;
        return dt > 0 ? double(m_points.back().second - m_points.front().second) / dt : 0;
    }

private:
    std::deque<std::pair<double, long>> m_points;
};

// The flag is what the link's getter returned: true for a calibrated reading, false for a raw one
// mapped onto the range given on the command line.
std::string Lens(const char* name, bool calibrated, float value, const char* unit) {
    char text[80];
    std::snprintf(text, sizeof text, "%s %8.3f %-2s %s", name, value, unit,
                  calibrated ? "(calibrated)" : "(raw, mapped)");
    return text;
}

// NaN stands for a figure that could not be told and prints as a dash; 0.02 prints as "20.0 ms".
std::string Milliseconds(double seconds) {
    if (std::isnan(seconds)) return "—";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000.0);
    return text;
}

// A NaN median means too few intervals, and the line then gives their number instead. The
// time-code and drift clauses are added independently, each only when its own figures exist.
std::string ArrivalLine(const ArrivalFigures& f, bool once) {
    if (once) return "arrivals   one packet tells no interval";
    if (std::isnan(f.median)) {
        char text[96];
        std::snprintf(text, sizeof text, "arrivals   too few in the last %g s to tell (%zu intervals)",
                      ArrivalMeter::kWindow, f.intervals);
        return text;
    }
    std::string line = "arrivals   every " + Milliseconds(f.median) + " (median), p99 " + Milliseconds(f.p99) +
                       ", max " + Milliseconds(f.max) + " over the last " + std::to_string(int(ArrivalMeter::kWindow)) +
                       " s";
    if (f.fps > 0 && !std::isnan(f.implied)) {
        char text[96];
        std::snprintf(text, sizeof text, "; time code %s a packet at %g fps", Milliseconds(f.implied).c_str(), f.fps);
        line += text;
    }
    if (!std::isnan(f.drift)) {
        char text[96];
        std::snprintf(text, sizeof text, "; drift %+.1f ms in %.0f s", f.drift * 1000.0, f.driftOver);
        line += text;
    }
    return line;
}

// `rate` below 0: no rate to show.
void Show(CVerimast_Hardware& link, const SVerimast_Packet& s, long total, double rate, const ArrivalMeter& arrivals,
          const Ranges& r, const LinkChoice& choice, bool inPlace) {
    const dataReceptionStatus& st = link.GetDataReceptionStatus();
    const SPacketSequenceStatus seq = link.GetPacketSequenceStatus();
    const ArrivalFigures f = arrivals.Figures();
    // Moves up to the first line of the previous block. Each line then begins with an erase-to-end
    // code, as a shorter text would otherwise leave the tail of the old one behind.
    if (inPlace) std::printf("\x1b[%dF", kLines);
    const char* clear = inPlace ? "\x1b[K" : "";
    char rates[64] = "";
    if (rate >= 0) {
        char tc[32] = "—";
        if (f.fps > 0) std::snprintf(tc, sizeof tc, "%g fps", f.fps);
        std::snprintf(rates, sizeof rates, "  %6.2f packets/s  tc rate %s", rate, tc);
    }
    std::printf("%s%s%s  packets %ld  (complete %u, checksum errors %u, missed syncs %u, bytes %u)\n", clear,
                LinkName(choice).c_str(), rates, total, st.completePackets, st.checkSumErrors, st.missedSyncs,
                st.totalCharsRead);
    if (total == 0) {
        std::printf("%swaiting for packets%s\n", clear, link.IsReady() ? "" : " (reopening the link)");
        // Pads the two lines already printed with four empty ones, so this block is as tall as a
        // full one and clears whatever stood there.
        for (int i = 2; i < kLines; ++i) std::printf("%s\n", clear);
        std::fflush(stdout);
        return;
    }
    // The first run is not a restart: three runs show 2 restarts. The test for 0 keeps the
    // unsigned subtraction from wrapping around before a run is counted.
    std::printf("%ssequence   lost %llu, duplicated %llu, out of order %llu, sender restarts %u\n", clear,
                (unsigned long long)seq.lost, (unsigned long long)seq.duplicated, (unsigned long long)seq.outOfOrder,
                seq.runs > 0 ? seq.runs - 1 : 0);
    std::printf("%s%s\n", clear, ArrivalLine(f, rate < 0).c_str());
    if (s.HasTimeCode())
        std::printf("%sTC %02u:%02u:%02u:%02u   packet #%u\n", clear, s.hours, s.minutes, s.seconds, s.frames,
                    seq.lastNumber);
    else
        std::printf("%sframe %u   packet #%u\n", clear, s.frames, seq.lastNumber);
    // The getters fill in the value and return whether it is calibrated; the range passed in
    // serves the raw readings.
    float zoom, focus, iris;
    bool zc = link.GetZoom(zoom, float(r.zoom[0]), float(r.zoom[1]));
    bool fc = link.GetFocus(focus, float(r.focus[0]), float(r.focus[1]));
    bool ic = link.GetIris(iris, float(r.iris[0]), float(r.iris[1]));
    std::printf("%s%s   %s   %s\n", clear, Lens("zoom", zc, zoom, "mm").c_str(), Lens("focus", fc, focus, "m").c_str(),
                Lens("iris", ic, iris, "f").c_str());
    // The sample holds the wire's (y, z, x), or host X, Y, Z when converted.
    if (choice.convert)
        std::printf("%sposition  X %9.3f  Y %9.3f  Z %9.3f cm (host)", clear, s.position[0], s.position[1],
                    s.position[2]);
    else
        std::printf("%sposition  x %9.3f  y %9.3f  z %9.3f m", clear, s.position[2], s.position[0], s.position[1]);
    // Completes the sixth line, which the position printf above left open. The angles come from
    // the raw fields, so they are taken from the same place with or without --convert.
    std::printf("   pan %8.3f  tilt %8.3f  roll %8.3f   track %8.3f\n", s.rawPan, s.rawTilt, s.rawRoll,
                s.trackPosition);
    std::fflush(stdout);
}

struct MonitorOptions {
    LinkChoice choice;
    Ranges ranges;
    bool once = false;
    double seconds = 0;
};

// Takes the options by non-const reference because OpenLink writes the bound port into choice.
int RunMonitor(MonitorOptions& o) {
    LinkChoice& choice = o.choice;
    const Ranges& ranges = o.ranges;
    const bool once = o.once;
    double seconds = o.seconds;
    // Zero means no limit, but --once would then wait forever on a silent link, so it gets 3
    // seconds.
    if (once && seconds == 0) seconds = 3;

    CVerimast_Hardware link;
    // Must be read before OpenLink, which replaces port 0 with the port the system picked.
    const bool anyPort = choice.udp && choice.endpoint.port == 0;
    if (!OpenLink(link, choice, "monitor")) return kExitFailure;
    // The sender needs to know where to send before the first refresh.
    if (anyPort) std::fprintf(stderr, "verimast monitor: listening on %s\n", LinkName(choice).c_str());
    InstallStopSignals();
    const bool inPlace = !once && IsTerminal(stdout);
    // Makes room for the first block: Show moves up kLines lines before it prints, and without
    // these it would overwrite earlier output.
    if (inPlace)
        for (int i = 0; i < kLines; ++i) std::putchar('\n');

    SVerimast_Packet sample;
    RateMeter meter;
    ArrivalMeter arrivals;
    long total = 0;
    const double start = NowSeconds();
    double nextShow = start + kRefreshPeriod;
    while (!StopRequested()) {
        uint64_t count = 0;
        // Without a new packet, total stays the same. The meters are still fed, as they need the
        // passing time as well as the packets.
        const int fetched = link.FetchDataPacket(sample, 0, count, false);
        total += fetched;
        double now = NowSeconds();
        arrivals.Add(now, fetched, FrameWordOf(sample));
        meter.Add(now, total);
        // Both exits come before the periodic Show; the call after the loop prints the final
        // block.
        if (once && total > 0) break;
        if (seconds > 0 && now - start >= seconds) break;
        // Off a terminal, the check at 0.25 s prints nothing and sets the next one a second later,
        // so the first block comes at about 1.25 s.
        if (!once && now >= nextShow) {
            // Off a terminal, one block a second is plenty for a log.
            if (inPlace || now - start >= 1.0)
                Show(link, sample, total, meter.Rate(), arrivals, ranges, choice, inPlace);
            nextShow = now + (inPlace ? kRefreshPeriod : 1.0);
        }
        KeepLinkOpen(link, choice);
        SleepSeconds(kFetchPeriod);
    }
    // The rate of -1 tells Show to leave out the rates and the interval figures, which a single
    // packet cannot give.
    Show(link, sample, total, once ? -1.0 : meter.Rate(), arrivals, ranges, choice, inPlace);
    link.StopDataStream();
    link.Close();
    // Removed only after Close, so log lines from stopping and closing the link still reach
    // LinkLog.
    SetLogCallback(nullptr);
    // Packets decide the exit status, not the way the loop ended: Ctrl-C after a single packet
    // still returns 0.
    if (total == 0) {
        Fail("monitor", "no packets arrived on %s — is the crane (or 'verimast send') sending to it?",
             LinkName(choice).c_str());
        return kExitFailure;
    }
    return 0;
}

}  // namespace

void AddMonitor(CLI::App& tool) {
    // The options below are bound to fields of this object, whose initial values serve as the
    // defaults. The run callback's copy of the pointer keeps it alive.
    auto o = std::make_shared<MonitorOptions>();
    CLI::App* app = AddCommand(tool, "monitor", "open the link like the device and show what arrives, live",
                               "[--udp [HOST:]PORT | --com N] [options]",
                               "  Opens the link the way the device does and shows, a few times a second, what\n"
                               "  arrives: reception counters, lost, repeated and reordered packets, measured\n"
                               "  rate, arrival intervals, time code, zoom, focus and iris, position and angles.\n"
                               "  Runs until Ctrl-C unless told otherwise.\n",
                               "exit status: 0 when packets arrived, 1 when none did or the link did not open,\n"
                               "2 bad usage",
                               [o] { return RunMonitor(*o); });
    AddLinkOptions(app, o->choice);
    app->add_flag("--convert", o->choice.convert, "position and rotation in host space (cm, Y up)");
    app->add_flag(
        "--once", o->once,
        "wait for the first packet (up to --seconds, default 3), show it\n(no rates: one packet makes none), exit");
    // The lower limit of 0.01 leaves 0 free to mean that the option was not given.
    AddNumber(app, "--seconds", o->seconds, 0.01, 1e9, "run for S seconds, then show the last state and exit", "S");
    AddRange(app, "--zoom-range", o->ranges.zoom[0], o->ranges.zoom[1],
             "lens range for raw zoom readings, mm (default 24:70)", "MIN:MAX");
    AddRange(app, "--focus-range", o->ranges.focus[0], o->ranges.focus[1],
             "lens range for raw focus readings, m (default 0.5:10)", "MIN:MAX");
    AddRange(app, "--iris-range", o->ranges.iris[0], o->ranges.iris[1],
             "lens range for raw iris readings, f-number (default 1.4:22)", "MIN:MAX");
}
