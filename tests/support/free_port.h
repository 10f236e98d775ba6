// A UDP port that was free a moment ago on every address (bound, then
// released), for a test to give to a receiver it starts.
#pragma once

#include "socket_shim.h"

// Keeps the socket library started for test code that makes its own sockets.
struct SocketLibrary {
    SocketLibrary() {
#if defined(_WIN32)
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
#endif
    }
    ~SocketLibrary() {
#if defined(_WIN32)
        WSACleanup();
#endif
    }
};

inline int FreeUdpPort() {
    SocketLibrary library;
    NVerimast::SocketHandle fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    NVerimast::SockLen len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    NVerimast::CloseSocket(fd);
    return ntohs(a.sin_port);
}
