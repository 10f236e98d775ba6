// The real serial transport, counting its reads.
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
