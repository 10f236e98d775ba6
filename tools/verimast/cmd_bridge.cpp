// verimast bridge: every crane sample on, as it arrives, as FreeD D1 and as
// OpenTrackIO, for the stage's render engines and LED-wall servers. The link
// encodes and sends; this file only wires its calls to the command line.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "link_open.h"
#include "options.h"
#include "run_control.h"
#include "verimast/address.h"
#include "verimast/freed.h"
#include "verimast/opentrackio.h"
#include "verimast/stage_sample.h"
#include "verimast/timecode.h"
#include "verimast/udp_sender.h"

using namespace NVerimast;

namespace {

// A fetch a millisecond: a sample waits at most that long in the bridge.
constexpr double kFetchPeriod = 0.001;
constexpr double kStaticPeriod = 1.0;
constexpr double kRateWindow = 1.0;

// Where an output goes, as given: "HOST:PORT" or a bare "PORT".
struct Destination {
    std::vector<std::string> given;  // every time the option was named
    uint32_t address = 0;            // network byte order
    long port = 0;
    std::string text;
};

struct BridgeOptions {
    LinkChoice choice;
    SLensRanges ranges;
    Destination freed, otio;
    CLI::Option* freedOption = nullptr;
    CLI::Option* otioOption = nullptr;
    long freedCamera = 1, sourceNumber = 1;
    bool cbor = false;
    double rate = 0, seconds = 0;
    std::vector<double> sensor;
    std::string craneModel, serial;
};

// An output's socket and what it sent.
struct Output {
    const char* name = "";
    std::string where;
    CUdpSender sender;
    long sent = 0, failed = 0, clamped = 0;
    int shownError = 0;  // the last error said on stderr
};

bool SendDatagram(void* context, const uint8_t* bytes, size_t size) {
    return static_cast<Output*>(context)->sender.Send(bytes, size);
}

// A failure is said once, not at every sample: once more only when the
// system's reason changes.
void Failed(Output& o) {
    ++o.failed;
    if (o.sender.LastErrorCode() == o.shownError) return;
    o.shownError = o.sender.LastErrorCode();
    Fail("bridge", "%s to %s: %s — is a receiver listening there? (going on; failures are counted)", o.name,
         o.where.c_str(), o.sender.LastError());
}

// "PORT" or "HOST:PORT" (numeric IPv4 or "localhost"); false with the
// tool's words for a bad value.
bool ParseDestination(const char* option, const std::string& text, const char* defaultHost, Destination& d,
                      std::string& error) {
    const size_t colon = text.rfind(':');
    std::string host = colon == std::string::npos ? defaultHost : text.substr(0, colon);
    const std::string portText = colon == std::string::npos ? text : text.substr(colon + 1);
    char* end = nullptr;
    errno = 0;
    const long port = std::strtol(portText.c_str(), &end, 10);
    if (portText.empty() || errno || *end || port < 1 || port > 65535) {
        error = std::string(option) + " needs [HOST:]PORT with a port from 1 to 65535, e.g. 127.0.0.1:40000, not '" +
                text + "'";
        return false;
    }
    if (host == "localhost") host = "127.0.0.1";
    if (!ParseIPv4Address(host.c_str(), d.address)) {
        error = "'" + host + "' is not an IPv4 address (give one like 127.0.0.1 or 192.168.1.20)";
        return false;
    }
    d.port = port;
    d.text = host + ":" + std::to_string(port);
    return true;
}

// What the options tell, checked together; false after one line on stderr.
bool CheckOptions(BridgeOptions& o) {
    const bool freed = o.freedOption->count() > 0, otio = o.otioOption->count() > 0;
    if (!freed && !otio) {
        Fail("bridge", "name an output: --freed HOST:PORT and/or --opentrackio [[HOST:]PORT] (try --help)");
        return false;
    }
    for (CLI::Option* opt : {o.freedOption, o.otioOption}) {
        if (opt->count() > 1) {
            Fail("bridge", "%s is named %zu times: a bridge sends one stream of each format (run another bridge "
                           "for another receiver)",
                 opt->get_name().c_str(), opt->count());
            return false;
        }
    }
    std::string error;
    if (freed && !ParseDestination("--freed", o.freed.given.empty() ? "" : o.freed.given[0], "127.0.0.1", o.freed,
                                   error)) {
        Fail("bridge", "%s", error.c_str());
        return false;
    }
    if (otio) {
        // Without a host: the protocol's group of this source, on its port.
        const std::string given = o.otio.given.empty() ? "" : o.otio.given[0];
        const uint32_t group = OpenTrackIOMulticastGroup(uint32_t(o.sourceNumber));
        const uint8_t* g = reinterpret_cast<const uint8_t*>(&group);
        const std::string groupText =
            std::to_string(g[0]) + "." + std::to_string(g[1]) + "." + std::to_string(g[2]) + "." + std::to_string(g[3]);
        const std::string text = given.empty() ? std::to_string(kOpenTrackIOPort) : given;
        if (!ParseDestination("--opentrackio", text, groupText.c_str(), o.otio, error)) {
            Fail("bridge", "%s", error.c_str());
            return false;
        }
    }
    if (o.sensor.size() == 2 && !(o.sensor[0] > 0 && o.sensor[1] > 0)) {
        Fail("bridge", "--sensor needs a width and a height above 0 mm, e.g. 36 24");
        return false;
    }
    if (freed && otio && o.freed.address == o.otio.address && o.freed.port == o.otio.port) {
        Fail("bridge", "--freed and --opentrackio both name %s: a receiver's port takes one format",
             o.freed.text.c_str());
        return false;
    }
    return true;
}

// The rates a sample carries. The sample rate: given, or counted as the
// samples of a whole second of the crane's time code (the largest count yet,
// so a lost packet does not lower it), or without a time code measured over
// each second of arrivals. The time code's rate: counted from the time code
// itself, or the given rate's while the time code cannot tell yet.
class Rates {
public:
    explicit Rates(double given) : m_given(RateAsRational(given)), m_nominal(given > 0 ? std::round(given) : 0) {}

    void Add(const SStageSample& s, double now) {
        if (s.hasTimeCode) {
            STimeCode tc;
            tc.hours = s.hours, tc.minutes = s.minutes, tc.seconds = s.seconds, tc.frames = s.frames;
            m_timeCode.Add(EncodeTimeCode(tc));
            CountSecond(TimeCodeWholeSeconds(tc));
            return;
        }
        if (m_windowCount == 0) m_windowStart = now;
        ++m_windowCount;
        const double elapsed = now - m_windowStart;
        if (elapsed >= kRateWindow) {
            const double hz = double(m_windowCount - 1) / elapsed;
            // Arrivals jitter; a rate within a percent of a whole one is that one.
            m_measured = RateAsRational(std::fabs(hz - std::round(hz)) < 0.01 * hz ? std::round(hz) : hz);
            m_windowCount = 1;
            m_windowStart = now;
        }
    }
    SRational SampleRate() const {
        if (m_given.Known()) return m_given;
        if (m_largestSecond > 0) return {m_largestSecond, 1u};
        return m_measured;
    }
    // A 29.97 crane counts its time code at 30 frames to the 1.001 seconds.
    SRational TimeCodeRate() const {
        uint32_t n = m_timeCode.FramesPerSecond();
        if (n == 0 && m_nominal >= 1 && m_nominal <= 30) n = uint32_t(m_nominal);
        if (n == 0) return {};
        return m_given.denom == 1001 ? SRational{n * 1000u, 1001u} : SRational{n, 1u};
    }

private:
    // A second counts once it is seen whole: from its first sample to the next second's.
    void CountSecond(uint32_t second) {
        if (m_seconds > 0 && second == m_second) {
            ++m_inSecond;
            return;
        }
        if (m_seconds >= 2 && second == m_second + 1 && m_inSecond > m_largestSecond) m_largestSecond = m_inSecond;
        m_seconds = second == m_second + 1 ? m_seconds + 1 : 1;
        m_second = second;
        m_inSecond = 1;
    }

    SRational m_given, m_measured;
    double m_nominal;
    CTimeCodeRate m_timeCode;
    uint32_t m_second = 0, m_inSecond = 0, m_seconds = 0, m_largestSecond = 0;
    double m_windowStart = 0;
    long m_windowCount = 0;
};

// The outputs and what a stream of samples needs between them.
class Bridge {
public:
    explicit Bridge(const BridgeOptions& o)
        : m_options(o), m_stream(uint32_t(o.sourceNumber)), m_rates(o.rate) {
        m_frame.trackerModel = o.craneModel.c_str();
        m_frame.trackerSerial = o.serial.c_str();
        if (o.sensor.size() == 2) m_frame.sensorWidthMm = o.sensor[0], m_frame.sensorHeightMm = o.sensor[1];
    }

    // One line on stderr and false for an output that cannot be opened.
    bool Open() {
        if (m_options.freedOption->count() > 0 && !OpenOutput(m_freed, "FreeD", m_options.freed)) return false;
        return m_options.otioOption->count() == 0 || OpenOutput(m_otio, "OpenTrackIO", m_options.otio);
    }

    void Forward(const SStageSample& s, double now) {
        ++m_samples;
        m_rates.Add(s, now);
        if (m_freed) SendFreeD(s);
        if (m_otio) SendOpenTrackIO(s, now);
    }

    void Show(bool inPlace) const {
        std::printf("%sfrom %s: %ld samples", inPlace ? "\r\x1b[K" : "", LinkName(m_options.choice).c_str(),
                    m_samples);
        if (m_freed)
            std::printf("   FreeD to %s: %ld sent, %ld failed, %ld clamped", m_freed->where.c_str(), m_freed->sent,
                        m_freed->failed, m_freed->clamped);
        if (m_otio)
            std::printf("   OpenTrackIO to %s: %ld sent, %ld failed, %ld left out", m_otio->where.c_str(),
                        m_otio->sent, m_otio->failed, m_otio->clamped);
        if (!inPlace) std::putchar('\n');
        std::fflush(stdout);
    }

private:
    bool OpenOutput(std::unique_ptr<Output>& out, const char* name, const Destination& to) {
        out = std::make_unique<Output>();
        out->name = name;
        out->where = to.text;
        // A multicast group stays on this network: the protocol's time to live of 1.
        if (out->sender.Open(to.address, int(to.port), 1)) return true;
        Fail("bridge", "cannot send %s to %s: %s", name, to.text.c_str(), out->sender.LastError());
        return false;
    }

    void SendFreeD(const SStageSample& s) {
        uint8_t message[kFreeDD1Size];
        m_freed->clamped += EncodeFreeDD1(s, uint8_t(m_options.freedCamera), message);
        if (m_freed->sender.Send(message, sizeof message))
            ++m_freed->sent;
        else
            Failed(*m_freed);
    }

    void SendOpenTrackIO(const SStageSample& s, double now) {
        m_frame.sampleRate = m_rates.SampleRate();
        m_frame.timeCodeRate = m_rates.TimeCodeRate();
        m_frame.withStatic = now - m_lastStatic >= kStaticPeriod;
        if (m_frame.withStatic) m_lastStatic = now;
        const EOpenTrackIOEncoding encoding =
            m_options.cbor ? EOpenTrackIOEncoding::kCbor : EOpenTrackIOEncoding::kJson;
        const COpenTrackIOStream::SResult r =
            m_stream.Send(s, m_frame, encoding, kOpenTrackIODefaultSegment, SendDatagram, m_otio.get());
        m_otio->clamped += r.leftOut;
        const size_t segments = (r.payloadSize + kOpenTrackIODefaultSegment - 1) / kOpenTrackIODefaultSegment;
        if (!r.written)
            ++m_otio->failed;  // a document past its buffer: none the bridge writes
        else if (size_t(r.datagrams) == segments)
            ++m_otio->sent;
        else
            Failed(*m_otio);
    }

    const BridgeOptions& m_options;
    std::unique_ptr<Output> m_freed, m_otio;
    COpenTrackIOStream m_stream;
    SOpenTrackIOFrame m_frame;
    Rates m_rates;
    double m_lastStatic = -1e9;
    long m_samples = 0;
};

int RunBridge(BridgeOptions& o) {
    if (!CheckOptions(o)) return kExitUsage;
    auto bridge = std::make_unique<Bridge>(o);  // made once: its stream holds a document buffer
    if (!bridge->Open()) return kExitFailure;
    CVerimast_Hardware link;
    if (!OpenLink(link, o.choice, "bridge")) return kExitFailure;
    // The link's recording holds every packet of a fetch in order (the fetch
    // itself decodes only the newest); it starts afresh after each fetch, so
    // it never grows past its first block.
    link.StartDataRecording();
    InstallStopSignals();
    std::fprintf(stderr, "bridging %s — Ctrl-C to stop\n", LinkName(o.choice).c_str());

    const bool inPlace = IsTerminal(stdout);
    const double start = NowSeconds();
    double nextShow = start + (inPlace ? 0.25 : 1.0);
    SVerimast_Packet newest;
    while (!StopRequested()) {
        uint64_t count = 0;
        link.FetchDataPacket(newest, 0, count, false);
        const int arrived = link.GetNumberOfRecordedPackets();
        const double now = NowSeconds();
        for (int i = 0; i < arrived; ++i) bridge->Forward(ToStageSample(link.GetRawPacketData(i), o.ranges), now);
        if (arrived > 0) link.StartDataRecording();
        if (o.seconds > 0 && now - start >= o.seconds) break;
        if (now >= nextShow) {
            bridge->Show(inPlace);
            nextShow = now + (inPlace ? 0.25 : 1.0);
        }
        KeepLinkOpen(link, o.choice);
        SleepSeconds(kFetchPeriod);
    }
    if (inPlace) std::putchar('\n');
    bridge->Show(false);
    link.StopDataRecording();
    link.StopDataStream();
    link.Close();
    SetLogCallback(nullptr);
    return 0;
}

// MIN:MAX as the other commands take it, or MIN MAX.
CLI::Option* AddLensRange(CLI::App* app, const std::string& name, double range[2], const std::string& help) {
    auto read = [range, name](const std::vector<std::string>& texts) {
        const std::string text = texts.size() == 2 ? texts[0] + ":" + texts[1] : texts.empty() ? "" : texts[0];
        if (!ReadRange(text, range[0], range[1]))
            throw CLI::ValidationError(name + " needs MIN MAX (or MIN:MAX), e.g. 24 70, not '" + text + "'",
                                       CLI::ExitCodes::ValidationError);
    };
    return app->add_option_function<std::vector<std::string>>(name, read, help)
        ->expected(1, 2)
        ->type_name("MIN MAX");
}

}  // namespace

void AddBridge(CLI::App& tool) {
    auto o = std::make_shared<BridgeOptions>();
    CLI::App* app = AddCommand(
        tool, "bridge", "send every crane sample on as FreeD D1 and/or OpenTrackIO, for stage receivers",
        "[--udp [HOST:]PORT | --com N] [--freed HOST:PORT] [--opentrackio [[HOST:]PORT]] [options]",
        "  Opens the link the way the device does and sends each sample on as it arrives:\n"
        "  as a FreeD D1 message and/or as an OpenTrackIO 1.0 sample (JSON, or CBOR), with\n"
        "  a live count per output. Axes, signs and lens units: docs/bridge.md. Runs until\n"
        "  Ctrl-C.\n",
        "exit status: 0 stopped (Ctrl-C or --seconds), 1 the link or an output did not open,\n"
        "2 bad usage",
        [o] { return RunBridge(*o); });
    AddLinkOptions(app, o->choice);
    const char* freed = "FreeD D1";
    o->freedOption = app->add_option("--freed", o->freed.given,
                                     "send FreeD D1 to HOST:PORT (a bare PORT: this machine's)")
                         ->type_name("HOST:PORT")
                         ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                         ->group(freed);
    AddWhole(app, "--freed-camera", o->freedCamera, 0, 255, "the camera id of the messages (default 1)", "ID")
        ->needs(o->freedOption)
        ->group(freed);
    const char* otio = "OpenTrackIO";
    o->otioOption =
        app->add_option("--opentrackio", o->otio.given,
                        "send OpenTrackIO samples to HOST:PORT; without a host to the\n"
                        "protocol's group 239.135.1.N (N the source number), TTL 1;\n"
                        "the port defaults to 55555")
            ->type_name("[[HOST:]PORT]")
            ->expected(0, 1)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->group(otio);
    AddWhole(app, "--source-number", o->sourceNumber, 1, 200, "the OpenTrackIO source number, 1 to 200 (default 1)")
        ->needs(o->otioOption)
        ->group(otio);
    app->add_flag("--cbor", o->cbor, "OpenTrackIO as CBOR instead of JSON (the same document)")
        ->needs(o->otioOption)
        ->group(otio);
    AddNumber(app, "--rate", o->rate, 1, 1000,
              "the crane's sample rate (29.97 is sent as 30000/1001; default: counted\nfrom its time code)", "HZ")
        ->group(otio);
    app->add_option("--sensor", o->sensor, "the camera's sensor width and height in mm, sent as static data")
        ->expected(2)
        ->type_name("W H")
        ->group(otio);
    app->add_option("--crane", o->craneModel, "the crane's model, sent as static data (e.g. VX-15)")
        ->type_name("NAME")
        ->group(otio);
    app->add_option("--serial-number", o->serial, "the crane's serial number, sent as static data")
        ->type_name("TEXT")
        ->group(otio);
    const char* lens = "lens (raw readings; calibrated ones pass as sent)";
    AddLensRange(app, "--zoom-range", o->ranges.zoom, "focal lengths of raw zoom 0..100 %, mm (default 0 100)")
        ->group(lens);
    AddLensRange(app, "--focus-range", o->ranges.focus, "focus distances of raw focus 0..100 %, m (default 0 100)")
        ->group(lens);
    AddLensRange(app, "--iris-range", o->ranges.iris, "f-numbers of raw iris 0..100 % (default 0 100)")->group(lens);
    AddNumber(app, "--seconds", o->seconds, 0.01, 1e9, "stop after S seconds", "S");
}
