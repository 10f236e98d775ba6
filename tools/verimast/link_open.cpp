/*
 * Opens the link that a command listens on, and keeps it open, from the source chosen on the
 * command line. The parser fills a LinkChoice, ToOptions translates it for both OpenLink and
 * KeepLinkOpen, and a log callback remembers the last error text so that failure messages can give
 * the reason. That text is one shared global, which OpenLink clears before it starts.
 */
#include "link_open.h"

#include <cstdio>
#include <cstring>

#include "run_control.h"
#include "verimast/serial_line.h"

using namespace NVerimast;

namespace {

std::string g_lastLinkProblem;
bool g_printLinkLog = false;

void LinkLog(const char* text, int level) {
    if (g_printLinkLog) std::fprintf(stderr, "  link[%d] %s\n", level, text);
    // The transport's own reason comes before the facade's summary lines.
    if (level >= kLogError && std::strncmp(text, "[Open]", 6) != 0) g_lastLinkProblem = text;
}

}  // namespace

const std::string& LastLinkProblem() { return g_lastLinkProblem; }

void AddLinkOptions(CLI::App* app, LinkChoice& choice) {
    CLI::Option* udp =
        AddUdp(app, choice.endpoint, 0,
               "listen for UDP datagrams on PORT of any local address, or on HOST:PORT of one\n"
               "(default " VERIMAST_TOOL_TEXT(VERIMAST_TOOL_UDP_PORT) "; 0: any free port, shown once bound)");
    CLI::Option* com =
        AddWhole(app, "--com", choice.com, 0, 999999, "read the serial port COMN at 115200 baud instead");
    // Naming a COM port switches the choice away from UDP. The parser runs this later, so choice
    // must outlive it.
    com->each([&choice](const std::string&) { choice.udp = false; });
    udp->excludes(com);
    app->add_flag("--log", choice.log, "show the link's log lines on stderr");
    for (CLI::Option* o : {udp, com}) o->group("where from");
}

std::string LinkName(const LinkChoice& c) {
    if (!c.udp) return "COM" + std::to_string(c.com);
    std::string name = "UDP port " + std::to_string(c.endpoint.port);
    return c.endpoint.hasHost ? name + " of " + c.endpoint.host : name;
}

static SOptions ToOptions(const LinkChoice& c) {
    SOptions o;
    // Defaults come first for the fields not set below; both transports are filled in and useUdp
    // picks one.
    SetDefaultOptions(o);
    o.useUdp = c.udp;
    o.port = int(c.endpoint.port);
    o.bindAnyAddress = !c.endpoint.hasHost;
    o.address = c.endpoint.address;
    o.serialPort = int(c.com);
    return o;
}

bool OpenLink(CVerimast_Hardware& link, LinkChoice& choice, const char* command) {
    g_printLinkLog = choice.log;
    // Set before the link is opened, so that errors from Open reach LinkLog.
    SetLogCallback(LinkLog);
    g_lastLinkProblem.clear();
    link.ClearLastError();
    link.Init(false, false, choice.convert);
    SOptions o = ToOptions(choice);
    if (link.Open(o) && link.StartDataStream()) {
        // With port 0 the system picks one. Storing it back lets LinkName show it and lets
        // KeepLinkOpen ask for the same port again.
        if (choice.udp && choice.endpoint.port == 0) choice.endpoint.port = link.GetBoundUdpPort();
        return true;
    }
    std::string why = g_lastLinkProblem.empty() ? "" : " (" + g_lastLinkProblem + ")";
    if (choice.udp) {
        Fail(command, "cannot listen on %s%s — is another receiver using it? try another --udp PORT",
             LinkName(choice).c_str(), why.c_str());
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

void KeepLinkOpen(CVerimast_Hardware& link, const LinkChoice& choice) {
    // A ready link returns at once, so this can run on each pass of a loop. A failed reopen is not
    // reported; the next call tries again.
    if (link.IsReady()) return;
    link.StopDataStream();
    link.ClearLastError();
    SOptions o = ToOptions(choice);
    if (link.Open(o)) link.StartDataStream();
}
