// The crane's serial line, as the link reads it and a sender (the crane
// simulator) writes it: 115200 baud, 8 data bits, no parity, one stop bit,
// no flow control, no translation of any byte. Linked through the static data
// link library; not exported from the shared library.
#pragma once

#include <string>

#if defined(_WIN32)
struct _DCB;  // windows.h's DCB
#endif

namespace NVerimast {

constexpr int kSerialLineBaud = 115200;

#if defined(_WIN32)
// The line setting as a DCB: 115200 8N1, binary, every other flag and
// special character cleared.
void FillSerialLineSetting(::_DCB& dcb);

// Writes the line setting into an open COM device (`handle` is its HANDLE):
// 115200 8N1, every flag and special character cleared. False when the
// system refused it.
bool ConfigureSerialLine(void* handle);
#else
// Sets an open terminal device raw at 115200 8N1: no flow control, no
// translation, reads that return what is queued without waiting. False when
// `fd` is no terminal or the system refused the setting.
bool ConfigureSerialLine(int fd);

// Where the link looks for its ports: a folder of comN links to the real
// ttys, standing in for the system's "COMn" names. $VERIMAST_COM_DIR, else
// $XDG_CONFIG_HOME/verimast/com (or ~/.config/verimast/com).
std::string SerialPortFolder();
#endif

}  // namespace NVerimast
