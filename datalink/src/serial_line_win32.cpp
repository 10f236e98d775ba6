#include <windows.h>

#include <cstring>

#include "verimast/serial_line.h"

namespace NVerimast {

void FillSerialLineSetting(DCB& dcb) {
    // A fresh setting: every flag and special character cleared, so no flow
    // control of any kind, DTR and RTS off, no parity check. Windows supports
    // binary transfers only and refuses or misreads a DCB without fBinary.
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    dcb.fBinary = TRUE;
    dcb.BaudRate = CBR_115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
}

bool ConfigureSerialLine(void* handle) {
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    GetCommState(handle, &dcb);
    FillSerialLineSetting(dcb);
    return SetCommState(handle, &dcb) != 0;
}

}  // namespace NVerimast
