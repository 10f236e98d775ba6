#include "verimast/udp_sender.h"

#include <cstdio>
#include <cstring>

#include "socket_shim.h"

namespace NVerimast {

namespace {

SocketHandle Handle(uintptr_t s) { return SocketHandle(s); }

const char* SystemWords(int code) {
#if defined(_WIN32)
    switch (code) {
        case WSAECONNREFUSED: return "connection refused";
        // Winsock's word for a UDP port that answered a datagram with "port unreachable".
        case WSAECONNRESET: return "connection refused (port unreachable)";
        case WSAENETUNREACH: return "network unreachable";
        case WSAEHOSTUNREACH: return "host unreachable";
        case WSAEACCES: return "permission denied";
        case WSAEADDRNOTAVAIL: return "address not available";
        case WSAEMSGSIZE: return "message too long";
        default: return "socket error";
    }
#else
    return std::strerror(code);
#endif
}

}  // namespace

bool IsMulticastAddress(uint32_t address) {
    const uint8_t first = reinterpret_cast<const uint8_t*>(&address)[0];
    return first >= 224 && first <= 239;
}

CUdpSender::CUdpSender() : m_socket(kInvalidSocket) {
    m_error[0] = 0;
#if defined(_WIN32)
    WSADATA data;
    m_haveLibrary = WSAStartup(MAKEWORD(2, 2), &data) == 0;
#else
    m_haveLibrary = true;
#endif
}

CUdpSender::~CUdpSender() {
    Close();
#if defined(_WIN32)
    if (m_haveLibrary) WSACleanup();
#endif
}

void CUdpSender::SetError(const char* what, int code) {
    m_errorCode = code;
    std::snprintf(m_error, sizeof m_error, "%s: %s", what, SystemWords(code));
}

bool CUdpSender::IsOpen() const { return m_socket != kInvalidSocket; }

void CUdpSender::Close() {
    if (!IsOpen()) return;
    CloseSocket(Handle(m_socket));
    m_socket = kInvalidSocket;
}

bool CUdpSender::Open(uint32_t address, int port, int multicastTtl) {
    Close();
    m_errorCode = 0;
    m_error[0] = 0;
    if (port < 1 || port > 65535) {
        SetError("no such port", kInvalidArgument);
        return false;
    }
    if (!m_haveLibrary) {
        SetError("no socket library", kInvalidArgument);
        return false;
    }
    SocketHandle s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (uintptr_t(s) == kInvalidSocket) {
        SetError("cannot make a socket", LastSocketError());
        return false;
    }
    if (IsMulticastAddress(address)) {
#if defined(_WIN32)
        DWORD ttl = DWORD(multicastTtl);
#else
        unsigned char ttl = static_cast<unsigned char>(multicastTtl);
#endif
        if (setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&ttl), sizeof ttl) != 0) {
            SetError("cannot set the multicast time to live", LastSocketError());
            CloseSocket(s);
            return false;
        }
    }
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = address;
    if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        SetError("cannot send there", LastSocketError());
        CloseSocket(s);
        return false;
    }
    m_socket = uintptr_t(s);
    return true;
}

bool CUdpSender::Send(const uint8_t* bytes, size_t size) {
    if (!IsOpen()) {
        SetError("not open", kInvalidArgument);
        return false;
    }
    const int n = int(send(Handle(m_socket), reinterpret_cast<const char*>(bytes), int(size), 0));
    if (n == int(size)) return true;
    SetError("send failed", n < 0 ? LastSocketError() : kMessageTooLong);
    return false;
}

}  // namespace NVerimast
