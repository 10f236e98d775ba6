// Shared by the serial tests: the real transport counting its reads, and
// options for COMn.
#pragma once

#include "reading_serial.h"

class CountingSerial : public NVerimast::CReadingSerial {
public:
    bool Read(uint8_t* buffer, int wanted, unsigned int& got) override {
        ++reads;
        return CReadingSerial::Read(buffer, wanted, got);
    }
    int reads = 0;
};

inline NVerimast::SOptions SerialOptions(int port, int baud = 115200) {
    NVerimast::SOptions o;
    NVerimast::SetDefaultOptions(o);
    o.serialPort = port;
    o.baudRate = baud;
    return o;
}
