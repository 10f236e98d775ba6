// The few socket calls the UDP transport needs, one spelling for Winsock and
// BSD sockets. Only this header knows which one is underneath.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
namespace NVerimast {
using SocketHandle = SOCKET;
using SockLen = int;
inline int LastSocketError() { return WSAGetLastError(); }
inline int CloseSocket(SocketHandle s) { return closesocket(s); }
// An oversize datagram: Winsock fails the receive with WSAEMSGSIZE by itself.
inline int ReceiveDatagram(SocketHandle s, uint8_t* buf, int len, sockaddr_in* from, SockLen* fromLen) {
    return recvfrom(s, reinterpret_cast<char*>(buf), len, 0, reinterpret_cast<sockaddr*>(from), fromLen);
}
constexpr int kMessageTooLong = WSAEMSGSIZE;
constexpr int kAddressInUse = WSAEADDRINUSE;
constexpr int kInvalidArgument = WSAEINVAL;
inline bool WouldBlock(int code) { return code == WSAEWOULDBLOCK; }
inline bool SetNonBlocking(SocketHandle s) {
    u_long on = 1;
    return ioctlsocket(s, FIONBIO, &on) == 0;
}
// 1 readable, 0 not within the wait, -1 failed. Winsock's fd_set is a list of
// handles, not a bit array, so select has no descriptor limit here.
inline int WaitReadable(SocketHandle s, int wait_us) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval timeout{0, wait_us};
    return select(0, &readable, nullptr, nullptr, &timeout);
}
}  // namespace NVerimast
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
namespace NVerimast {
using SocketHandle = int;
using SockLen = socklen_t;
inline int LastSocketError() { return errno; }
inline int CloseSocket(SocketHandle s) { return close(s); }
constexpr int kMessageTooLong = EMSGSIZE;
constexpr int kAddressInUse = EADDRINUSE;
constexpr int kInvalidArgument = EINVAL;
inline bool WouldBlock(int code) { return code == EAGAIN || code == EWOULDBLOCK || code == EINTR; }
inline bool SetNonBlocking(SocketHandle s) {
    int flags = fcntl(s, F_GETFL);
    return flags >= 0 && fcntl(s, F_SETFL, flags | O_NONBLOCK) == 0;
}
// 1 readable, 0 not within the wait, -1 failed. poll, not select: a host with
// many files open hands out descriptors above FD_SETSIZE, and FD_SET on one of
// those writes past the fd_set.
inline int WaitReadable(SocketHandle s, int wait_us) {
    pollfd p{s, POLLIN, 0};
#if defined(__linux__)
    timespec timeout{0, long(wait_us) * 1000};
    int n = ppoll(&p, 1, &timeout, nullptr);
#else
    // poll counts in milliseconds: a wait this short becomes none.
    int n = poll(&p, 1, 0);
    (void)wait_us;
#endif
    if (n < 0) return errno == EINTR ? 0 : -1;
    // An error or hang-up pending on the socket shows as readable: the receive reports it.
    return n > 0 ? 1 : 0;
}
// BSD sockets truncate an oversize datagram silently; MSG_TRUNC reports its
// real length so it fails like Winsock's WSAEMSGSIZE instead of framing a part.
inline int ReceiveDatagram(SocketHandle s, uint8_t* buf, int len, sockaddr_in* from, SockLen* fromLen) {
    ssize_t n = recvfrom(s, buf, size_t(len), MSG_TRUNC, reinterpret_cast<sockaddr*>(from), fromLen);
    if (n > len) {
        errno = EMSGSIZE;
        return -1;
    }
    return int(n);
}
}  // namespace NVerimast
#endif

namespace NVerimast {
constexpr uintptr_t kInvalidSocket = ~uintptr_t(0);
}
