#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "arrival_meter.h"
#include "commands.h"
#include "link_open.h"
#include "options.h"
#include "run_control.h"
#include "screen_rows.h"
#include "verimast/timecode.h"

using namespace NVerimast;

namespace {

// Arrival intervals are measured to one fetch: a millisecond, well inside the
// 30-packet cache at any crane rate.
constexpr double kFetchPeriod = 0.001;
constexpr double kRefreshPeriod = 0.25;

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

ScreenLine ArrivalLine(const ArrivalFigures& f, bool once) {
    if (once) return {{"", "arrivals   one packet tells no interval"}};
    if (std::isnan(f.median)) {
        char text[96];
        std::snprintf(text, sizeof text, "too few in the last %g s to tell (%zu intervals)", ArrivalMeter::kWindow,
                      f.intervals);
        return {{"", "arrivals"}, {"   ", text}};
    }
    ScreenLine line = {
        {"", "arrivals   every " + Milliseconds(f.median) + " (median)"},
        {", ", "p99 " + Milliseconds(f.p99)},
        {", ", "max " + Milliseconds(f.max) + " over the last " + std::to_string(int(ArrivalMeter::kWindow)) + " s"}};
    if (f.fps > 0 && !std::isnan(f.implied)) {
        char text[96];
        std::snprintf(text, sizeof text, "time code %s a packet at %g fps", Milliseconds(f.implied).c_str(), f.fps);
        line.push_back({"; ", text});
    }
    if (!std::isnan(f.drift)) {
        char text[96];
        std::snprintf(text, sizeof text, "drift %+.1f ms in %.0f s", f.drift * 1000.0, f.driftOver);
        line.push_back({"; ", text});
    }
    return line;
}

// What one refresh shows, a line a subject; the rows it takes depend on the width.
std::vector<ScreenLine> Lines(CVerimast_Hardware& link, const SVerimast_Packet& s, long total, double rate,
                              const ArrivalMeter& arrivals, const Ranges& r, const LinkChoice& choice) {
    const dataReceptionStatus& st = link.GetDataReceptionStatus();
    const SPacketSequenceStatus seq = link.GetPacketSequenceStatus();
    const ArrivalFigures f = arrivals.Figures();
    std::vector<ScreenLine> lines;
    ScreenLine head = {{"", LinkName(choice)}};
    if (rate >= 0) {
        head.push_back({"  ", Format("%6.2f packets/s", rate)});
        head.push_back({"  ", f.fps > 0 ? Format("tc rate %g fps", f.fps) : std::string("tc rate —")});
    }
    head.push_back({"  ", Format("packets %ld", total)});
    head.push_back({"  ", Format("(complete %u, checksum errors %u, missed syncs %u, bytes %u)", st.completePackets,
                                 st.checkSumErrors, st.missedSyncs, st.totalCharsRead)});
    lines.push_back(head);
    if (total == 0) {
        lines.push_back({{"", link.IsReady() ? "waiting for packets" : "waiting for packets (reopening the link)"}});
        return lines;
    }
    lines.push_back({{"", Format("sequence   lost %llu", (unsigned long long)seq.lost)},
                     {", ", Format("duplicated %llu", (unsigned long long)seq.duplicated)},
                     {", ", Format("out of order %llu", (unsigned long long)seq.outOfOrder)},
                     {", ", Format("sender restarts %u", seq.runs > 0 ? seq.runs - 1 : 0)}});
    lines.push_back(ArrivalLine(f, rate < 0));
    if (s.HasTimeCode())
        lines.push_back({{"", Format("TC %02u:%02u:%02u:%02u", s.hours, s.minutes, s.seconds, s.frames)},
                         {"   ", Format("packet #%u", seq.lastNumber)}});
    else
        lines.push_back({{"", Format("frame %u", s.frames)}, {"   ", Format("packet #%u", seq.lastNumber)}});
    float zoom, focus, iris;
    bool zc = link.GetZoom(zoom, float(r.zoom[0]), float(r.zoom[1]));
    bool fc = link.GetFocus(focus, float(r.focus[0]), float(r.focus[1]));
    bool ic = link.GetIris(iris, float(r.iris[0]), float(r.iris[1]));
    lines.push_back({{"", Lens("zoom", zc, zoom, "mm")},
                     {"   ", Lens("focus", fc, focus, "m")},
                     {"   ", Lens("iris", ic, iris, "f")}});
    // The sample holds the wire's (y, z, x), or host X, Y, Z when converted.
    ScreenLine place;
    if (choice.convert)
        place.push_back(
            {"", Format("position  X %9.3f  Y %9.3f  Z %9.3f cm (host)", s.position[0], s.position[1], s.position[2])});
    else
        place.push_back(
            {"", Format("position  x %9.3f  y %9.3f  z %9.3f m", s.position[2], s.position[0], s.position[1])});
    place.push_back({"   ", Format("pan %8.3f  tilt %8.3f  roll %8.3f", s.rawPan, s.rawTilt, s.rawRoll)});
    place.push_back({"   ", Format("track %8.3f", s.trackPosition)});
    lines.push_back(place);
    return lines;
}

// A block of rows, redrawn in place on a terminal (fitted to its width, so
// no row wraps), written as plain lines anywhere else.
class Display {
public:
    explicit Display(bool inPlace) : m_inPlace(inPlace) {}
    void Show(const std::vector<ScreenLine>& lines) {
        // One column spare: some terminals wrap as soon as the last one is written.
        const int columns = m_inPlace ? TerminalColumns(stdout) : 0;
        const std::vector<std::string> rows = PackRows(lines, columns > 1 ? size_t(columns - 1) : 0);
        if (m_inPlace && m_rows > 0) std::printf("\x1b[%dF", m_rows);
        for (const std::string& row : rows) std::printf("%s%s\n", m_inPlace ? "\x1b[K" : "", row.c_str());
        // A shorter block than the last leaves none of the last one's rows below.
        if (m_inPlace) std::printf("\x1b[J");
        m_rows = int(rows.size());
        std::fflush(stdout);
    }

private:
    bool m_inPlace;
    int m_rows = 0;
};

struct MonitorOptions {
    LinkChoice choice;
    Ranges ranges;
    bool once = false;
    double seconds = 0;
};

int RunMonitor(MonitorOptions& o) {
    LinkChoice& choice = o.choice;
    const Ranges& ranges = o.ranges;
    const bool once = o.once;
    double seconds = o.seconds;
    if (once && seconds == 0) seconds = 3;

    CVerimast_Hardware link;
    const bool anyPort = choice.udp && choice.endpoint.port == 0;
    if (!OpenLink(link, choice, "monitor")) return kExitFailure;
    // The sender needs to know where to send before the first refresh.
    if (anyPort) std::fprintf(stderr, "verimast monitor: listening on %s\n", LinkName(choice).c_str());
    InstallStopSignals();
    const bool inPlace = !once && IsTerminal(stdout);
    Display display(inPlace);

    SVerimast_Packet sample;
    RateMeter meter;
    ArrivalMeter arrivals;
    long total = 0;
    const double start = NowSeconds();
    double nextShow = start + kRefreshPeriod;
    while (!StopRequested()) {
        uint64_t count = 0;
        const int fetched = link.FetchDataPacket(sample, 0, count, false);
        total += fetched;
        double now = NowSeconds();
        arrivals.Add(now, fetched, FrameWordOf(sample));
        meter.Add(now, total);
        if (once && total > 0) break;
        if (seconds > 0 && now - start >= seconds) break;
        if (!once && now >= nextShow) {
            // Off a terminal, one block a second is plenty for a log.
            if (inPlace || now - start >= 1.0)
                display.Show(Lines(link, sample, total, meter.Rate(), arrivals, ranges, choice));
            nextShow = now + (inPlace ? kRefreshPeriod : 1.0);
        }
        KeepLinkOpen(link, choice);
        SleepSeconds(kFetchPeriod);
    }
    display.Show(Lines(link, sample, total, once ? -1.0 : meter.Rate(), arrivals, ranges, choice));
    link.StopDataStream();
    link.Close();
    SetLogCallback(nullptr);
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
