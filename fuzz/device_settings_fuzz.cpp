// Arbitrary bytes as a device's settings file "VerimastTracker.txt", read by a
// new device through its property table. Properties, not outputs: creation
// never fails the process; every kept value the device holds is one its row
// allows (an int inside its limits, a frame rate above 0); and the file a
// device writes is read and written back byte for byte by the next device.
#include <fbsdk/fbhost.h>
#include <fbsdk/fbsdk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "property_table.h"
#include "verimast_solver.h"

using namespace ORSDK2015;

FBSDK_IMPLEMENT_CLASS(VerimastSolver)

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// One private folder a process: the configuration folder and an empty
// serial-port folder, removed at exit.
char g_folder[4096];
std::string g_file;
std::string g_ports;

void MakeFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::snprintf(g_folder, sizeof g_folder, "%s/verimast-device-settings-fuzz-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    Check(mkdtemp(g_folder) != nullptr);
    g_file = std::string(g_folder) + "/VerimastTracker.txt";
    g_ports = std::string(g_folder) + "/ports";
    Check(mkdir(g_ports.c_str(), 0700) == 0);
    setenv("VERIMAST_COM_DIR", g_ports.c_str(), 1);
    std::atexit([] {
        std::remove((g_file + ".tmp").c_str());
        std::remove(g_file.c_str());
        rmdir(g_ports.c_str());
        rmdir(g_folder);
    });
}

std::string FileText() {
    std::ifstream in(g_file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates a device on the file as it stands, checks what it read, deletes it
// (which writes every kept key) and returns the file it left.
std::string ReadAndWrite() {
    auto* device = new VerimastSolver("dev");
    Check(device->FBCreate());
    for (const PropertyRow* row : KeptRows()) {
        FBProperty& p = row->member.of(*device);
        if (p.HasMinMax() && p.GetPropertyType() == kFBPT_int)
            Check(p.AsInt() >= p.GetMin() && p.AsInt() <= p.GetMax());
        if (row->kept.travel == ETravel::kDouble)
            Check(row->kept.range.Holds(static_cast<FBPropertyDouble&>(p).GetData()));
    }
    device->FBDelete();
    return FileText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        MakeFolder();
        return true;
    }();
    (void)ready;
    host::ResetState();
    host::SetTraceToStderr(false);
    host::SetTraceFile("");
    host::SetConfigFolder(g_folder);
    {
        std::ofstream out(g_file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const std::string written = ReadAndWrite();
    Check(ReadAndWrite() == written);
    host::ResetState();
    return 0;
}
