// The serial transport on POSIX systems: a folder of comN links to the ttys,
// termios for the line.
#include "reading_serial.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hardware_impl.h"
#include "log.h"
#include "verimast/serial_line.h"

namespace NVerimast {

std::string SerialPortFolder() {
    if (const char* dir = std::getenv("VERIMAST_COM_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/verimast/com";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.config/verimast/com";
}

namespace {

// The folder entry standing for COMn, as the list shows it.
bool FindComEntry(int serialPort, std::string& path) {
    const std::string folder = SerialPortFolder();
    for (const SPortEntry& e : ScanPortFolder(folder)) {
        if (e.port != serialPort) continue;
        path = folder + "/" + e.name;
        return true;
    }
    return false;
}

}  // namespace

CReadingSerial::CReadingSerial() : m_fd(-1) {}

CReadingSerial::~CReadingSerial() { Close(); }

bool CReadingSerial::IsOpen() const { return m_fd >= 0; }

void CReadingSerial::Close() {
    if (m_fd >= 0) {
        // Exclusive use ends with ours: another descriptor may keep the line open.
        ioctl(m_fd, TIOCNXCL);
        close(m_fd);
    }
    m_fd = -1;
}

bool CReadingSerial::Open(const SOptions& options) {
    m_lineLost = false;
    if (!IsOpen()) {
        std::string path;
        if (!FindComEntry(options.serialPort, path)) {
            VERIMAST_LOG(kLogError, "Last Error - %d", ENOENT);
            return false;
        }
        // Non-blocking open: a modem line without carrier must not hang the host.
        int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            VERIMAST_LOG(kLogError, "Last Error - %d", errno);
            return false;
        }
        m_fd = fd;
        ioctl(m_fd, TIOCEXCL);  // no sharing, as far as the system allows
    }

    bool ok = ConfigureSerialLine(m_fd);
    // DTR and RTS held off; pseudo-terminals have no modem lines to refuse with.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(m_fd, TIOCMBIC, &lines);
    ok = tcflush(m_fd, TCIOFLUSH) == 0 && ok;
    return ok;
}

int CReadingSerial::GetReadCount() {
    if (!IsOpen()) return 0;
    int queued = 0;
    // A hung-up line (adapter pulled, pty master closed) fails FIONREAD with
    // EIO; reads would return 0 for ever, which a raw line with VMIN 0 also
    // does when merely idle, so only the driver's word counts.
    if (ioctl(m_fd, FIONREAD, &queued) != 0) {
        if (errno != EINTR) LoseLine(errno);
        return 0;
    }
    if (queued == 0) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) LoseLine(EIO);
    }
    return queued;
}

bool CReadingSerial::Read(uint8_t* buffer, int wanted, unsigned int& got) {
    got = 0;
    if (!IsOpen()) return false;
    ssize_t n = read(m_fd, buffer, size_t(wanted));
    if (n < 0) {
        if (errno == EIO)
            LoseLine(errno);
        else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            VERIMAST_LOG(kLogError, "read file last error - %d", errno);
        return false;
    }
    got = unsigned(n);
    return got > 0;
}

std::vector<SPortEntry> ScanPortFolder(const std::string& folder, std::vector<std::string>* duplicates) {
    struct Named {
        int port;
        bool plain;  // spelled exactly "COM%d"
        std::string name;
    };
    std::vector<Named> all;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            int port = 0;
            if (!ParseComName(e->d_name, port)) continue;
            char plain[16];
            std::snprintf(plain, sizeof plain, "COM%d", port);
            all.push_back({port, std::strcmp(plain, e->d_name) == 0, e->d_name});
        }
        closedir(dir);
    }
    // readdir's order is the file system's: by number, then the name that wins first.
    std::sort(all.begin(), all.end(), [](const Named& a, const Named& b) {
        if (a.port != b.port) return a.port < b.port;
        if (a.plain != b.plain) return a.plain;
        return a.name < b.name;
    });
    std::vector<SPortEntry> ports;
    for (size_t i = 0; i < all.size();) {
        size_t same = i + 1;
        while (same < all.size() && all[same].port == all[i].port) ++same;
        ports.push_back({all[i].name, all[i].port});
        if (duplicates && same - i > 1) {
            std::string names;
            for (size_t k = i; k < same; ++k) names += (k > i ? ", " : "") + all[k].name;
            duplicates->push_back("COM" + std::to_string(all[i].port) + " is named " + std::to_string(same - i) +
                                  " times (" + names + "); " + all[i].name + " is used");
        }
        i = same;
    }
    return ports;
}

bool EnumeratePorts(std::vector<SPortEntry>& ports) {
    ports.clear();
    std::vector<std::string> duplicates;
    for (const SPortEntry& e : ScanPortFolder(SerialPortFolder(), &duplicates)) {
        char text[16];
        std::snprintf(text, sizeof text, "COM%d", e.port);
        ports.push_back({text, e.port});
    }
    for (const std::string& d : duplicates) VERIMAST_LOG(kLogWarning, "[Init] %s", d.c_str());
    return !ports.empty();
}

}  // namespace NVerimast
