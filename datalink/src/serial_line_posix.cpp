#include <termios.h>

#include <cstring>

#include "verimast/serial_line.h"

namespace NVerimast {

bool ConfigureSerialLine(int fd) {
    termios tio;
    std::memset(&tio, 0, sizeof tio);
    if (tcgetattr(fd, &tio) != 0) return false;
    // Raw binary line: 8N1, no flow control, no translation of any byte.
    cfmakeraw(&tio);
    tio.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK);
    tio.c_oflag &= ~tcflag_t(OPOST);
    tio.c_lflag &= ~tcflag_t(ICANON | ECHO | ECHOE | ECHONL | ISIG | IEXTEN);
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL);
    tio.c_cflag |= tcflag_t(CS8 | CREAD | CLOCAL);
    // Reads return what is queued at once; the fetch never waits on the line.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

}  // namespace NVerimast
