// The few socket calls the UDP transport needs, one spelling for Winsock and
// BSD sockets. Only this header knows which one is underneath.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#  ifndef WIN32_LEAN_AND_MEAN
#    define WIN32_LEAN_AND_MEAN
#  endif
#  include <winsock2.h>
#  include <ws2tcpip.h>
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
}  // namespace NVerimast
#else
#  include <arpa/inet.h>
#  include <cerrno>
#  include <netinet/in.h>
#  include <sys/select.h>
#  include <sys/socket.h>
#  include <unistd.h>
namespace NVerimast {
using SocketHandle = int;
using SockLen = socklen_t;
inline int LastSocketError() { return errno; }
inline int CloseSocket(SocketHandle s) { return close(s); }
constexpr int kMessageTooLong = EMSGSIZE;
constexpr int kAddressInUse = EADDRINUSE;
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
