#include "reading_serial.h"

#include <climits>
#include <cstring>

#include "log.h"

namespace NVerimast {

bool ParseComName(const char* name, int& port) {
    if (std::strlen(name) <= 3) return false;
#if defined(_WIN32)
    if (std::strncmp(name, "COM", 3) != 0) return false;
#else
    // Link folders are made by hand: "com3" and "COM3" mean the same port.
    for (int i = 0; i < 3; ++i)
        if ((name[i] & ~0x20) != "COM"[i]) return false;
#endif
    long long value = 0;
    for (const char* p = name + 3; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > INT_MAX) return false;  // no such port; never wrap into another
    }
    port = int(value);
    return true;
}

void CReadingSerial::LoseLine(int code) {
    SetLastTransportError(code);
    VERIMAST_LOG(kLogError, "[Stream process] serial line lost - %d, port closed", code);
    Close();
    m_lineLost = true;
}

}  // namespace NVerimast
