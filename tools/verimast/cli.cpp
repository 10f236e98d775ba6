/*
 * Shared plumbing for the subcommands: one-line errors, a reader that steps forward through argv,
 * stop signals, timing, and opening a receiving link. The option readers write their results only
 * after the value passes its checks and print the reason themselves when it does not, so a caller
 * just stops on false. OpenLink installs LinkLog as the log callback, which leaves the link's own
 * reason in g_lastLinkProblem for the failure message. A polling loop then passes the same
 * LinkChoice, which OpenLink may have updated, to KeepLinkOpen.
 */
#include "cli.h"

#include <cerrno>
#include <cmath>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "verimast/serial_line.h"

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

using namespace NVerimast;

int Fail(const char* command, const char* format, ...) {
    std::fprintf(stderr, "verimast %s: ", command);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    return kExitFailure;
}

int ShowHelp(std::initializer_list<const char*> parts) {
    for (const char* p : parts) std::fputs(p, stdout);
    return 0;
}

bool OptionReader::Is(const char* name) const { return std::strcmp(m_argv[m_i], name) == 0; }

// Steps m_i onto the value, so the option's name is no longer at m_argv[m_i] afterwards; Whole,
// Number and Range save it first for their messages. A missing value leaves m_i where it was.
bool OptionReader::Value(const char*& out) {
    if (m_i + 1 >= m_argc) {
        Fail(m_command, "%s needs a value (try --help)", m_argv[m_i]);
        return false;
    }
    out = m_argv[++m_i];
    return true;
}

bool OptionReader::Text(const char*& out) { return Value(out); }

bool OptionReader::Whole(long& out, long min, long max) {
    const char* name = m_argv[m_i];
    const char* text;
    if (!Value(text)) return false;
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an older error
    // would otherwise refuse a good number.
    errno = 0;
    long v = std::strtol(text, &end, 10);
    // end == text catches an empty or non-numeric value, *end catches trailing characters: '12x'
    // is refused, not read as 12.
    if (errno || end == text || *end || v < min || v > max) {
        Fail(m_command, "%s needs a whole number from %ld to %ld, not '%s'", name, min, max, text);
        return false;
    }
    out = v;
    return true;
}

bool OptionReader::Number(double& out, double min, double max) {
    const char* name = m_argv[m_i];
    const char* text;
    if (!Value(text)) return false;
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // Written as a negated in-range test so that NaN, which strtod accepts and which fails both
    // comparisons, is refused too.
    if (end == text || *end || !(v >= min && v <= max)) {
        Fail(m_command, "%s needs a number from %g to %g, not '%s'", name, min, max, text);
        return false;
    }
    out = v;
    return true;
}

bool OptionReader::Range(double& low, double& high) {
    const char* name = m_argv[m_i];
    const char* text;
    if (!Value(text)) return false;
    char* mid = nullptr;
    char* end = nullptr;
    double a = std::strtod(text, &mid);
    double b = (mid != text && *mid == ':') ? std::strtod(mid + 1, &end) : 0;
    // The order of the tests matters: end stays null when the colon is missing, and the first two
    // tests stop before *end is read. '24:' fails on end == mid + 1, '24:70mm' on *end.
    if (mid == text || *mid != ':' || end == mid + 1 || *end || !std::isfinite(a) || !std::isfinite(b)) {
        Fail(m_command, "%s needs LOW:HIGH, e.g. 24:70, not '%s'", name, text);
        return false;
    }
    low = a;
    high = b;
    return true;
}

int OptionReader::Unknown() const {
    if (IsOption()) Fail(m_command, "unknown option '%s' (try --help)", Arg());
    else Fail(m_command, "unexpected argument '%s' (try --help)", Arg());
    return kExitUsage;
}

namespace {

// The handler does nothing but set this flag, since little else is allowed inside a signal
// handler; loops poll it through StopRequested.
volatile std::sig_atomic_t g_stop = 0;

extern "C" void OnStopSignal(int) { g_stop = 1; }

std::string g_lastLinkProblem;
bool g_printLinkLog = false;

// Keeps the latest error-level line that does not start with the six characters "[Open]", whether
// or not printing is on, so a failure can be explained without --log.
void LinkLog(const char* text, int level) {
    if (g_printLinkLog) std::fprintf(stderr, "  link[%d] %s\n", level, text);
    // The transport's own reason comes before the facade's summary lines.
    if (level >= kLogError && std::strncmp(text, "[Open]", 6) != 0) g_lastLinkProblem = text;
}

}  // namespace

const std::string& LastLinkProblem() { return g_lastLinkProblem; }

bool StopRequested() { return g_stop != 0; }

void InstallStopSignals() {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
}

void SleepSeconds(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

bool IsTerminal(FILE* stream) {
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

// Counted from an arbitrary start, so only the difference between two readings means anything.
double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

const char* const kLinkOptionsHelp =
    "  --udp PORT   listen for UDP datagrams on PORT of any local address (default " VERIMAST_TOOL_TEXT(VERIMAST_TOOL_UDP_PORT) ")\n"
    "               (0: any free port, shown once bound)\n"
    "  --com N      read the serial port COMN at 115200 baud instead\n"
    "  --log        show the link's log lines on stderr\n";

// The return value tells whether the argument was a link option, ok whether its value was good.
// --log leaves ok untouched, so the caller must set it to true beforehand.
bool ReadLinkOption(OptionReader& args, LinkChoice& choice, bool& ok) {
    if (args.Is("--udp")) {
        choice.udp = true;
        ok = args.Whole(choice.port, 0, 65535);
    } else if (args.Is("--com")) {
        choice.udp = false;
        ok = args.Whole(choice.com, 0, 999999);
    } else if (args.Is("--log")) {
        choice.log = true;
    } else {
        return false;
    }
    return true;
}

std::string LinkName(const LinkChoice& c) {
    return c.udp ? "UDP port " + std::to_string(c.port) : "COM" + std::to_string(c.com);
}

static SOptions ToOptions(const LinkChoice& c) {
    SOptions o;
    SetDefaultOptions(o);
    o.useUdp = c.udp;
    o.port = int(c.port);
    o.serialPort = int(c.com);
    return o;
}

bool OpenLink(CVerimast_Hardware& link, LinkChoice& choice, const char* command) {
    g_printLinkLog = choice.log;
    SetLogCallback(LinkLog);
    // Cleared before Init and Open, so a reason quoted below comes from this attempt and not an
    // earlier one.
    g_lastLinkProblem.clear();
    link.ClearLastError();
    link.Init(false, false, choice.convert);
    SOptions o = ToOptions(choice);
    if (link.Open(o) && link.StartDataStream()) {
        // Stored back so that LinkName shows the real port and KeepLinkOpen reopens that one
        // instead of asking for another free port.
        if (choice.udp && choice.port == 0) choice.port = link.GetBoundUdpPort();
        return true;
    }
    std::string why = g_lastLinkProblem.empty() ? "" : " (" + g_lastLinkProblem + ")";
    if (choice.udp) {
        Fail(command, "cannot listen on UDP port %ld%s — is another receiver using it? try another --udp PORT",
             choice.port, why.c_str());
    } else {
#if defined(_WIN32)
        const char* hint = "see 'verimast ports' for the ports there are";
#else
        std::string folder = SerialPortFolder();
        std::string text = "see 'verimast ports'; ports are comN links in " + folder + " to the ttys";
        const char* hint = text.c_str();
#endif
        Fail(command, "cannot open COM%ld%s — %s", choice.com, why.c_str(), hint);
    }
    return false;
}

// Can be called on every pass of a loop, as a ready link returns at once. A failed reopening is
// not reported to the caller; the next call tries again.
void KeepLinkOpen(CVerimast_Hardware& link, const LinkChoice& choice) {
    if (link.IsReady()) return;
    link.StopDataStream();
    link.ClearLastError();
    SOptions o = ToOptions(choice);
    if (link.Open(o)) link.StartDataStream();
}
