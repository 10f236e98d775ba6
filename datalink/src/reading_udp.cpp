#include "reading_udp.h"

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
        if (WSACleanup() != 0)
            VERIMAST_LOG(kLogError, "Network Communication CleanUp Error - %d", WSAGetLastError());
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

int CReadingUDP::GetReadCount() {
    m_firstRead = true;
    return kMaxDatagramsPerCall;
}

bool CReadingUDP::Open(const SOptions& options) {
    // The owner stops the stream before opening again; a second socket on the
    // same port would only fight the first.
    Close();
    m_silence = 0;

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
    if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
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
    VERIMAST_LOG(kLogInfo, "UDP: Receiving port used : %d", int(ntohs(bound.sin_port)));
    VERIMAST_LOG(kLogInfo, "UDP: I'm ready to receive a datagram...");
    return true;
}

bool CReadingUDP::Read(uint8_t* buffer, int wanted, unsigned int& got) {
    got = 0;
    if (!IsOpen()) return false;
    const bool first = m_firstRead;
    m_firstRead = false;

    SocketHandle s = Handle(m_socket);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    // Only the first read of a call waits; the others drain what is queued.
    timeval timeout{0, first ? 10 : 0};
    int ready = select(int(s) + 1, &readable, nullptr, nullptr, &timeout);
    if (ready > 0) {
        m_silence = 0;
        sockaddr_in from{};
        SockLen fromLen = sizeof from;
        int n = ReceiveDatagram(s, buffer, wanted, &from, &fromLen);
        if (n < 0) {
            VERIMAST_LOG(kLogInfo, "received packet size - %d, error code - %d", n, LastSocketError());
            return false;
        }
        got = unsigned(n);
        return n > 0;
    }
    if (ready == 0) {
        if (!first) return false;  // the queue is drained; silence counts once per call
        if (++m_silence > kSilenceLimit) {
            VERIMAST_LOG(kLogWarning, "Server is not responding, closing connection");
            Close();
        }
        return false;
    }
    VERIMAST_LOG(kLogInfo, "select socket error code - %d", LastSocketError());
    return false;
}

}  // namespace NVerimast
