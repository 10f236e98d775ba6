// The subcommands' options, declared on one parser (CLI11), so every
// subcommand has the same help layout and the same one-line errors.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include <CLI/CLI.hpp>

// "verimast <command>: <message>" on stderr; returns the exit code to use.
int Fail(const char* command, const char* format, ...)
#if defined(__MINGW32__)
    // Formatted by MinGW's C99 printf (libstdc++ asks for it), where "%zu" is right.
    __attribute__((format(gnu_printf, 2, 3)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// printf into a std::string, for the tool's own lines and messages.
std::string Format(const char* format, ...)
#if defined(__MINGW32__)
    __attribute__((format(gnu_printf, 1, 2)))
#elif defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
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
CLI::Option* AddWhole(CLI::App* app, const std::string& name, long& out, long min, long max, const std::string& help,
                      const char* valueName = "N");
// "LOW:HIGH" as two finite numbers; false (and nothing set) for anything else.
bool ReadRange(const std::string& text, double& low, double& high);
CLI::Option* AddRange(CLI::App* app, const std::string& name, double& low, double& high, const std::string& help,
                      const char* valueName = "LOW:HIGH");

// --udp PORT or HOST:PORT (numeric IPv4 or "localhost").
struct UdpEndpoint {
    bool hasHost = false;
    uint32_t address = 0;  // network byte order; 0 without a host
    long port = 0;
    std::string host;  // as given, "" without one
};
CLI::Option* AddUdp(CLI::App* app, UdpEndpoint& out, long minPort, const std::string& help);
// "127.0.0.1:15246" for HOST:PORT; "15246" for a bare port.
std::string EndpointText(const UdpEndpoint& endpoint);

// The device's own "Network Port" default: a device left on its defaults
// hears `verimast send`, and `monitor` hears a crane set up for the device.
#define VERIMAST_TOOL_UDP_PORT 15246
#define VERIMAST_TOOL_TEXT(x) VERIMAST_TOOL_TEXT_(x)
#define VERIMAST_TOOL_TEXT_(x) #x
constexpr long kDefaultUdpPort = VERIMAST_TOOL_UDP_PORT;
