#include "packet_out.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "verimast/serial_line.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace NVerimast;

namespace {

#if defined(_WIN32)
using SocketHandle = SOCKET;
int LastSocketError() { return WSAGetLastError(); }
void CloseSocket(SocketHandle s) { closesocket(s); }
bool IsValidSocket(SocketHandle s) { return s != INVALID_SOCKET; }
#else
using SocketHandle = int;
int LastSocketError() { return errno; }
void CloseSocket(SocketHandle s) { close(s); }
bool IsValidSocket(SocketHandle s) { return s >= 0; }
#endif

std::string SystemText(int code) {
#if defined(_WIN32)
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(code), 0, text,
                   sizeof text, nullptr);
    return text;
#else
    return std::strerror(code);
#endif
}

std::string NotALine(const std::string& path) {
    return "'" + path + "' is not a serial line (a terminal device); nothing was written — give the tty the " +
           "receiver reads, or --file PATH for a file";
}

class UdpOut : public PacketOut {
public:
    UdpOut(SocketHandle s, const sockaddr_in& to) : m_socket(s), m_to(to) {}
    ~UdpOut() override {
        CloseSocket(m_socket);
#if defined(_WIN32)
        WSACleanup();
#endif
    }
    bool Write(const uint8_t* bytes, size_t size) override {
        auto n = sendto(m_socket, reinterpret_cast<const char*>(bytes), int(size), 0,
                        reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to);
        if (n == decltype(n)(size)) return true;
        m_error = "sending a datagram failed: " + SystemText(LastSocketError());
        return false;
    }

private:
    SocketHandle m_socket;
    sockaddr_in m_to;
};

#if defined(_WIN32)
class SerialOut : public PacketOut {
public:
    explicit SerialOut(HANDLE h) : m_handle(h) {}
    ~SerialOut() override { CloseHandle(m_handle); }
    bool Write(const uint8_t* bytes, size_t size) override {
        DWORD done = 0;
        if (WriteFile(m_handle, bytes, DWORD(size), &done, nullptr) && done == size) return true;
        m_error = "writing to the serial line failed: " + SystemText(int(GetLastError()));
        return false;
    }

private:
    HANDLE m_handle;
};
#else
class FdOut : public PacketOut {
public:
    explicit FdOut(int fd) : m_fd(fd) {}
    ~FdOut() override { close(m_fd); }
    bool Write(const uint8_t* bytes, size_t size) override {
        while (size > 0) {
            ssize_t n = write(m_fd, bytes, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                m_error = std::string("writing failed: ") + std::strerror(errno);
                return false;
            }
            bytes += n;
            size -= size_t(n);
        }
        return true;
    }

private:
    int m_fd;
};
#endif

class FileOut : public PacketOut {
public:
    explicit FileOut(FILE* f) : m_file(f) {}
    ~FileOut() override { std::fclose(m_file); }
    bool Write(const uint8_t* bytes, size_t size) override {
        if (std::fwrite(bytes, 1, size, m_file) == size && std::fflush(m_file) == 0) return true;
        m_error = std::string("writing failed: ") + std::strerror(errno);
        return false;
    }

private:
    FILE* m_file;
};

}  // namespace

std::unique_ptr<PacketOut> OpenUdpOut(uint32_t address, int port, const std::string& name, std::string& error) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = address;
#if defined(_WIN32)
    WSADATA data;
    if (int code = WSAStartup(MAKEWORD(2, 2), &data)) {
        error = "cannot start Windows Sockets: " + SystemText(code);
        return nullptr;
    }
#endif
    SocketHandle s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (!IsValidSocket(s)) {
        error = "cannot create a UDP socket for " + name + ": " + SystemText(LastSocketError());
#if defined(_WIN32)
        WSACleanup();
#endif
        return nullptr;
    }
    // A broadcast address needs the option; it does no harm otherwise.
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
    return std::make_unique<UdpOut>(s, to);
}

std::unique_ptr<PacketOut> OpenSerialOut(const std::string& path, std::string& error) {
#if defined(_WIN32)
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "cannot open '" + path + "': " + SystemText(int(GetLastError()));
        return nullptr;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // Opening wrote nothing; a file or a non-serial device is left as it is.
    if (GetFileType(h) != FILE_TYPE_CHAR || !GetCommState(h, &dcb)) {
        CloseHandle(h);
        error = NotALine(path);
        return nullptr;
    }
    ConfigureSerialLine(h);
    return std::make_unique<SerialOut>(h);
#else
    // Some devices act on a mere open (a tape rewinds): look before opening.
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno) + " — is it the tty the receiver reads?";
        return nullptr;
    }
    if (!S_ISCHR(st.st_mode)) {
        error = NotALine(path);
        return nullptr;
    }
    // Non-blocking, so a line without carrier does not hang the open.
    int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        error = "cannot open '" + path + "': " + std::strerror(errno) + " — is it the tty the receiver reads?";
        return nullptr;
    }
    if (!isatty(fd) || !ConfigureSerialLine(fd)) {
        close(fd);
        error = NotALine(path);
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<FdOut>(fd);
#endif
}

std::unique_ptr<PacketOut> OpenFileOut(const std::string& path, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot create '" + path + "': " + std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<FileOut>(f);
}
