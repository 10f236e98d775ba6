#include "reading_udp.h"

#include <chrono>

#include "log.h"
#include "socket_shim.h"

namespace NVerimast {

namespace {

// Live users of the socket library. Link objects are created and destroyed on
// one thread, so the count is not guarded.
int g_socketUsers = 0;

SocketHandle Handle(uintptr_t s) { return SocketHandle(s); }

void AcquireSocketLibrary() {
#if defined(_WIN32)
    if (g_socketUsers == 0) {
        WSADATA data;
        int rc = WSAStartup(MAKEWORD(2, 2), &data);
        if (rc != 0) {
            VERIMAST_LOG(kLogError, "Network Communication Initialize Error - %d", rc);
            if (WSACleanup() != 0)
                VERIMAST_LOG(kLogError, "Network Communication CleanUp Error - %d", WSAGetLastError());
        }
    }
#endif
    ++g_socketUsers;
}

void ReleaseSocketLibrary() {
    if (--g_socketUsers <= 0) {
#if defined(_WIN32)
        if (WSACleanup() != 0) VERIMAST_LOG(kLogError, "Network Communication CleanUp Error - %d", WSAGetLastError());
#endif
        g_socketUsers = 0;
    }
}

}  // namespace

CReadingUDP::CReadingUDP() : m_socket(kInvalidSocket) { AcquireSocketLibrary(); }

CReadingUDP::~CReadingUDP() {
    Close();
    ReleaseSocketLibrary();
}

bool CReadingUDP::IsOpen() const { return m_socket != kInvalidSocket; }

void CReadingUDP::Close() {
    if (!IsOpen()) return;
    CloseSocket(Handle(m_socket));
    m_socket = kInvalidSocket;
}

int CReadingUDP::GetChunkSize() { return kMaxChunk; }

int64_t CReadingUDP::SteadyNow_ms() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int CReadingUDP::GetReadCount() {
    m_firstRead = true;
    return kMaxDatagramsPerCall;
}

bool CReadingUDP::Open(const SOptions& options) {
    // The owner stops the stream before opening again; a second socket on the
    // same port would only fight the first.
    Close();
    m_lastHeard_ms = SteadyNow_ms();

    // htons would keep only the low 16 bits: 70000 would bind 4464.
    if (options.port < 0 || options.port > 65535) {
        SetLastTransportError(kInvalidArgument);
        VERIMAST_LOG(kLogError, "UDP port %d does not exist: choose a port from 1 to 65535", options.port);
        return false;
    }

    SocketHandle s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (uintptr_t(s) == kInvalidSocket) {  // -1 and INVALID_SOCKET alike
        SetLastTransportError(LastSocketError());
        VERIMAST_LOG(kLogError, "Network communication last error - %d", GetLastTransportError());
        return false;
    }

    if (options.broadcast) {
        int on = 1;
        const char* value = reinterpret_cast<const char*>(&on);
        if (setsockopt(s, SOL_SOCKET, SO_BROADCAST, value, sizeof on) != 0) {
            SetLastTransportError(LastSocketError());
            VERIMAST_LOG(kLogError, "Error in setting Broadcast option - %d", GetLastTransportError());
            CloseSocket(s);
            return false;
        }
        if (setsockopt(s, SOL_SOCKET, SO_REUSEADDR, value, sizeof on) != 0) {
            SetLastTransportError(LastSocketError());
            VERIMAST_LOG(kLogError, "Error in setting ReuseAddr option - %d", GetLastTransportError());
            CloseSocket(s);
            return false;
        }
    }

    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = options.bindAnyAddress ? htonl(INADDR_ANY) : options.address;
    local.sin_port = htons(uint16_t(options.port));
    // Never block the caller: a datagram the wait saw may be gone by the receive.
    if (!SetNonBlocking(s) || bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        SetLastTransportError(LastSocketError());
        CloseSocket(s);
        VERIMAST_LOG(kLogError, "Network communication last error - %d", GetLastTransportError());
        return false;
    }
    m_socket = uintptr_t(s);

    VERIMAST_LOG(kLogInfo, "UDP Socket binded to a server port %d", options.port);
    sockaddr_in bound{};
    SockLen len = sizeof bound;
    getsockname(s, reinterpret_cast<sockaddr*>(&bound), &len);
    char dotted[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &bound.sin_addr, dotted, sizeof dotted);
    VERIMAST_LOG(kLogInfo, "UDP: Receiving IP(s) used : %s", dotted);
    m_boundPort = int(ntohs(bound.sin_port));
    VERIMAST_LOG(kLogInfo, "UDP: Receiving port used : %d", m_boundPort);
    VERIMAST_LOG(kLogInfo, "UDP: I'm ready to receive a datagram...");
    return true;
}

bool CReadingUDP::Read(uint8_t* buffer, int wanted, unsigned int& got) {
    got = 0;
    if (!IsOpen()) return false;
    const bool first = m_firstRead;
    m_firstRead = false;

    SocketHandle s = Handle(m_socket);
    // Only the first read of a call waits; the others receive on the
    // non-blocking socket until it has nothing left, without a wait call each.
    int ready = first ? WaitReadable(s, 10) : 1;
    if (ready > 0) {
        m_lastHeard_ms = SteadyNow_ms();
        sockaddr_in from{};
        SockLen fromLen = sizeof from;
        int n = ReceiveDatagram(s, buffer, wanted, &from, &fromLen);
        if (n < 0) {
            int code = LastSocketError();
            // Drained, or announced and then dropped (a bad UDP checksum).
            if (WouldBlock(code)) return false;
            VERIMAST_LOG(kLogInfo, "received packet size - %d, error code - %d", n, code);
            return false;
        }
        got = unsigned(n);
        return n > 0;
    }
    if (ready == 0) {
        if (!first) return false;  // the queue is drained; silence is checked once per call
        if (SteadyNow_ms() - m_lastHeard_ms >= kSilenceTimeout_ms) {
            VERIMAST_LOG(kLogWarning, "Server is not responding, closing connection");
            Close();
        }
        return false;
    }
    VERIMAST_LOG(kLogInfo, "select socket error code - %d", LastSocketError());
    return false;
}

}  // namespace NVerimast
