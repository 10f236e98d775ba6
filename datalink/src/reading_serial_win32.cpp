// The serial transport on Windows: the COMn device itself, through the comm API.
#include "reading_serial.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "hardware_impl.h"
#include "log.h"
#include "verimast/serial_line.h"

namespace NVerimast {

CReadingSerial::CReadingSerial() : m_handle(nullptr) {}

CReadingSerial::~CReadingSerial() { Close(); }

bool CReadingSerial::IsOpen() const { return m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE; }

void CReadingSerial::Close() {
    if (IsOpen()) CloseHandle(m_handle);
    m_handle = nullptr;
}

bool CReadingSerial::Open(const SOptions& options) {
    m_lineLost = false;
    if (!IsOpen()) {
        // The device-namespace prefix: plain "COM10" and above do not open.
        char device[24];
        std::snprintf(device, sizeof device, "\\\\.\\COM%d", options.serialPort);
        HANDLE h = CreateFileA(device, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            VERIMAST_LOG(kLogError, "Last Error - %d", int(GetLastError()));
            m_handle = nullptr;
            return false;
        }
        m_handle = h;
    }
    bool ok = ConfigureSerialLine(m_handle);
    ok = SetupComm(m_handle, 1024, 1024) != 0 && ok;
    COMMTIMEOUTS timeouts;
    std::memset(&timeouts, 0, sizeof timeouts);
    timeouts.ReadIntervalTimeout = 1;
    timeouts.ReadTotalTimeoutMultiplier = 1;
    timeouts.ReadTotalTimeoutConstant = 1;
    ok = SetCommTimeouts(m_handle, &timeouts) != 0 && ok;
    ok = PurgeComm(m_handle, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR) != 0 && ok;
    return ok;
}

int CReadingSerial::GetReadCount() {
    if (!IsOpen()) return 0;
    DWORD errors = 0;
    COMSTAT status;
    std::memset(&status, 0, sizeof status);
    // Fails once the device is gone (a USB adapter pulled out).
    if (!ClearCommError(m_handle, &errors, &status)) {
        LoseLine(int(GetLastError()));
        return 0;
    }
    return int(status.cbInQue);
}

bool CReadingSerial::Read(uint8_t* buffer, int wanted, unsigned int& got) {
    got = 0;
    DWORD read = 0;
    if (!ReadFile(m_handle, buffer, DWORD(wanted), &read, nullptr)) {
        DWORD code = GetLastError();
        if (code != ERROR_IO_PENDING) VERIMAST_LOG(kLogError, "read file last error - %d", int(code));
    }
    got = unsigned(read);
    return got > 0;
}

bool EnumeratePorts(std::vector<SPortEntry>& ports) {
    ports.clear();
    std::vector<char> names;
    DWORD size = 4096;
    for (;;) {
        try {
            names.assign(size, '\0');
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_OUTOFMEMORY);
            return false;
        }
        DWORD n = QueryDosDeviceA(nullptr, names.data(), size);
        if (n != 0) {
            names.resize(n);
            break;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
        size *= 2;
    }
    for (size_t i = 0; i < names.size() && names[i] != '\0';) {
        const char* name = &names[i];
        size_t len = strnlen(name, names.size() - i);
        int port = 0;
        if (i + len < names.size() && ParseComName(name, port)) {
            char text[16];
            std::snprintf(text, sizeof text, "COM%d", port);
            ports.push_back({text, port});
        }
        i += len + 1;
    }
    return !ports.empty();
}

}  // namespace NVerimast
