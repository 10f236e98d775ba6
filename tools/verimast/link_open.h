// Opening the link the way the device does, from the --udp/--com options.
#pragma once

#include <string>

#include "options.h"
#include "verimast/datalink.h"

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
// Reopens a link whose transport closed under it (a serial line that hung up).
void KeepLinkOpen(NVerimast::CVerimast_Hardware& link, const LinkChoice& choice);
std::string LinkName(const LinkChoice& choice);
// The link's last error line since OpenLink (empty when none).
const std::string& LastLinkProblem();
