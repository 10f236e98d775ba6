// What the subcommands share: their options declared on one parser (CLI11),
// so every subcommand has the same help layout and the same one-line errors,
// the stop signal, and opening the link the way the device does.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include <CLI/CLI.hpp>

#include "verimast/datalink.h"

// "verimast <command>: <message>" on stderr; returns the exit code to use.
int Fail(const char* command, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A subcommand: its help is "usage: verimast NAME USAGE", the paragraph
// `about`, its options, then `exitStatus`. `run` is called once the whole
// command line parsed.
CLI::App* AddCommand(CLI::App& tool, const char* name, const char* summary, const char* usage, const char* about,
                     const char* exitStatus, std::function<int()> run);
// Parses the command line and runs the chosen subcommand: its exit status,
// or 2 (one line on stderr) for bad usage, 0 after --help.
int RunTool(CLI::App& tool, int argc, char** argv);

// Options whose values are checked as they are read, with the tool's own
// words for a bad value: "--rate needs a number from 0.01 to 100000, not 'x'".
CLI::Option* AddNumber(CLI::App* app, const std::string& name, double& out, double min, double max,
                       const std::string& help, const char* valueName = "N");
CLI::Option* AddWhole(CLI::App* app, const std::string& name, long& out, long min, long max,
                      const std::string& help, const char* valueName = "N");
CLI::Option* AddRange(CLI::App* app, const std::string& name, double& low, double& high, const std::string& help,
                      const char* valueName = "LOW:HIGH");

// --udp PORT or HOST:PORT (numeric IPv4 or "localhost").
struct UdpEndpoint {
    bool hasHost = false;
    uint32_t address = 0;  // network byte order; 0 without a host
    long port = 0;
    std::string host;      // as given, "" without one
};
CLI::Option* AddUdp(CLI::App* app, UdpEndpoint& out, long minPort, const std::string& help);
// "127.0.0.1:15246" for HOST:PORT; "15246" for a bare port.
std::string EndpointText(const UdpEndpoint& endpoint);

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

// Where the link listens: --udp [HOST:]PORT or --com N.
struct LinkChoice {
    bool udp = true;
    UdpEndpoint endpoint = {false, 0, kDefaultUdpPort, ""};
    long com = 1;
    bool convert = false;
    bool log = false;  // print the link's log lines
};
// Declares --udp, --com and --log.
void AddLinkOptions(CLI::App* app, LinkChoice& choice);

// Opens the link as the device does (ClearLastError, Init, Open,
// StartDataStream). On failure prints one line with the link's own reason.
// With --udp 0 the system picks the port: `choice` gets the bound one.
bool OpenLink(NVerimast::CVerimast_Hardware& link, LinkChoice& choice, const char* command);
// Reopens a link whose UDP socket closed itself after a silence.
void KeepLinkOpen(NVerimast::CVerimast_Hardware& link, const LinkChoice& choice);
std::string LinkName(const LinkChoice& choice);
// The link's last error line since OpenLink (empty when none).
const std::string& LastLinkProblem();
