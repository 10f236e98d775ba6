// CReadingSerial: the crane's byte stream from a serial line, one byte per
// read, at 115200 baud 8N1 with no flow control and no translation.
//
// Port names follow the system's model of "COMn". On Windows that is the
// device itself; elsewhere a folder of comN links to the real ttys stands in
// for the device namespace (see SerialPortFolder).
#pragma once

#include <string>
#include <vector>

#include "stream_reading.h"
#include "verimast/serial_line.h"

namespace NVerimast {

struct SPortEntry;

class CReadingSerial : public CStreamReading {
public:
    CReadingSerial();
    ~CReadingSerial() override;

    bool Open(const SOptions& options) override;
    void Close() override;
    bool IsOpen() const override;
    int GetReadCount() override;  // bytes queued in the driver
    bool Read(uint8_t* buffer, int wanted, unsigned int& got) override;

    // The line went away under an open port (unplugged adapter, closed pty):
    // the port was closed and the error logged. Cleared by the next Open.
    bool LineLost() const { return m_lineLost; }

private:
    void LoseLine(int code);

    bool m_lineLost = false;
#if defined(_WIN32)
    void* m_handle;  // HANDLE; null or INVALID_HANDLE_VALUE when closed
#else
    int m_fd;  // -1 when closed
#endif
};

// Rebuilds `ports` from the system's serial devices; true when any was found.
bool EnumeratePorts(std::vector<SPortEntry>& ports);

// A device name counts when it is "COM" followed by one or more decimal
// digits (letters case-insensitive off Windows); `port` gets their value.
bool ParseComName(const char* name, int& port);

#if !defined(_WIN32)
// The folder's entries, one per port number, by number: where several names
// stand for one port ("COM5", "com5", "com05") the plain "COM5" wins, else the
// first in byte order. Listing and opening both go through it, so what is
// listed opens and what opens is listed. `duplicates` gets one note per port
// named more than once.
std::vector<SPortEntry> ScanPortFolder(const std::string& folder, std::vector<std::string>* duplicates = nullptr);
#endif

}  // namespace NVerimast
