// What the subcommands share: option reading with one-line errors, the stop
// signal, and opening the link the way the device does.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "verimast/datalink.h"

// "verimast <command>: <message>" on stderr; returns the exit code to use.
int Fail(const char* command, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// Prints the parts of a help text to stdout; returns 0.
int ShowHelp(std::initializer_list<const char*> parts);
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Walks argv: Next() moves to the next argument; the value readers take the
// argument after an option and print the error themselves when it is bad.
class OptionReader {
public:
    OptionReader(const char* command, int argc, char** argv) : m_command(command), m_argc(argc), m_argv(argv) {}
    bool Next() { return ++m_i < m_argc; }
    const char* Arg() const { return m_argv[m_i]; }
    bool Is(const char* name) const;
    bool IsOption() const { return m_argv[m_i][0] == '-' && m_argv[m_i][1] != '\0'; }

    bool Text(const char*& out);
    bool Whole(long& out, long min, long max);
    bool Number(double& out, double min, double max);
    bool Range(double& low, double& high);  // "LOW:HIGH"
    // Reports the current argument as unknown (or surplus); returns kExitUsage.
    int Unknown() const;
    const char* Command() const { return m_command; }

private:
    bool Value(const char*& out);
    const char* m_command;
    int m_argc;
    char** m_argv;
    int m_i = 0;
};

// Set by SIGINT or SIGTERM once InstallStopSignals ran.
bool StopRequested();
void InstallStopSignals();
void SleepSeconds(double seconds);
bool IsTerminal(FILE* stream);  // for refreshing a line in place
double NowSeconds();  // monotonic

// The device's own "Network Port" default: a device left on its defaults
// hears `verimast send`, and `monitor` hears a crane set up for the device.
#define VERIMAST_TOOL_UDP_PORT 15246
#define VERIMAST_TOOL_TEXT(x) VERIMAST_TOOL_TEXT_(x)
#define VERIMAST_TOOL_TEXT_(x) #x
constexpr long kDefaultUdpPort = VERIMAST_TOOL_UDP_PORT;

// Where the link listens: --udp PORT or --com N.
struct LinkChoice {
    bool udp = true;
    long port = kDefaultUdpPort;
    long com = 1;
    bool convert = false;
    bool log = false;  // print the link's log lines
};
// Reads --udp, --com and --log; false when the argument is none of them.
// `ok` turns false on a bad value.
bool ReadLinkOption(OptionReader& args, LinkChoice& choice, bool& ok);
extern const char* const kLinkOptionsHelp;

// Opens the link as the device does (ClearLastError, Init, Open,
// StartDataStream). On failure prints one line with the link's own reason.
// With --udp 0 the system picks the port: `choice` gets the bound one.
bool OpenLink(NVerimast::CVerimast_Hardware& link, LinkChoice& choice, const char* command);
// Reopens a link whose UDP socket closed itself after a silence.
void KeepLinkOpen(NVerimast::CVerimast_Hardware& link, const LinkChoice& choice);
std::string LinkName(const LinkChoice& choice);
// The link's last error line since OpenLink (empty when none).
const std::string& LastLinkProblem();
