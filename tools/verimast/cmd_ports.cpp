/*
 * Prints one line for each serial port the link reports, with the number that goes after --com.
 * The parser gets RunPorts as the command to run, and the help text is built at registration
 * because outside Windows it names the current port folder.
 */
#include <cstdio>
#include <string>

#include "commands.h"
#include "options.h"
#include "verimast/datalink.h"
#include "verimast/serial_line.h"

using namespace NVerimast;

namespace {

std::string About() {
    std::string about =
        "  Lists the serial ports the link finds, as the device lists them (\"COMn\");\n"
        "  give the number to 'verimast monitor --com N' or 'verimast record --com N'.\n";
#if !defined(_WIN32)
    const std::string folder = SerialPortFolder();
    about += "  Here a port is a link named comN in " + folder + " to a tty\n" +
             "  (set VERIMAST_COM_DIR to use another folder), e.g.\n" + "    ln -s /dev/ttyUSB0 " + folder + "/com3\n";
#endif
    return about;
}

int RunPorts() {
    CVerimast_Hardware link;
    link.Init(false, false, false);
    SAvaliablePortList ports = link.GetAvaliablePortList();
    // An empty list is a normal answer with exit status 0; outside Windows the message also shows
    // how to make a port link.
    if (ports.GetCount() == 0) {
#if defined(_WIN32)
        std::printf("no serial ports found\n");
#else
        std::string f = SerialPortFolder();
        std::printf("no serial ports found — make one with: mkdir -p %s && ln -s /dev/ttyUSB0 %s/com3\n", f.c_str(),
                    f.c_str());
#endif
        return 0;
    }
    for (int i = 0; i < ports.GetCount(); ++i) std::printf("%s\t(--com %d)\n", ports.GetPortName(i), ports.GetPort(i));
    return 0;
}

}  // namespace

void AddPorts(CLI::App& tool) {
    // Static, so the pointer from c_str() stays valid after this function returns.
    static const std::string about = About();
    AddCommand(tool, "ports", "list the serial ports, as the device lists them", "", about.c_str(),
               "exit status: 0 listed (also when there is none), 2 bad usage", RunPorts);
}
