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
    m_datagramsLeft = kMaxDatagramsPerCall;
    return kMaxDatagramsPerCall;
}

bool CReadingUDP::Open(const SOptions& options) {
    // The owner stops the stream before opening again; a second socket on the
    // same port would only fight the first.
    Close();
    m_lastHeard_ms = SteadyNow_ms();
    m_silenceNoted = false;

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
    // A skipped datagram takes its place in the budget and the next one is
    // received at once: junk must not hold back the packets queued behind it.
    while (IsOpen() && m_datagramsLeft > 0) {
        --m_datagramsLeft;
        const bool first = m_firstRead;
        m_firstRead = false;
        const EReceived r = ReceiveOne(buffer, wanted, got, first);
        if (r != EReceived::kSkipped) return r == EReceived::kBytes;
    }
    return false;
}

CReadingUDP::EReceived CReadingUDP::ReceiveOne(uint8_t* buffer, int wanted, unsigned int& got, bool wait) {
    SocketHandle s = Handle(m_socket);
    // Only the first read of a call waits; the others receive on the
    // non-blocking socket until it has nothing left, without a wait call each.
    const int ready = wait ? WaitReadable(s, 10) : 1;
    if (ready < 0) {
        VERIMAST_LOG(kLogInfo, "select socket error code - %d", LastSocketError());
        return EReceived::kNothing;
    }
    if (ready == 0) {
        if (wait) NoteSilence();  // the queue is drained; silence is checked once per call
        return EReceived::kNothing;
    }
    sockaddr_in from{};
    SockLen fromLen = sizeof from;
    const int n = ReceiveDatagram(s, buffer, wanted, &from, &fromLen);
    const int code = n < 0 ? LastSocketError() : 0;
    // Drained, or announced and then dropped (a bad UDP checksum).
    if (n < 0 && WouldBlock(code)) return EReceived::kNothing;
    if (n < 0) VERIMAST_LOG(kLogInfo, "received packet size - %d, error code - %d", n, code);
    if (n < 0 && code != kMessageTooLong) return EReceived::kNothing;
    NoteHeard();
    if (n > 0) {
        got = unsigned(n);
        return EReceived::kBytes;
    }
    if (n == 0) VERIMAST_LOG(kLogWarning, "received an empty datagram, skipped");
    CountSkippedDatagram();
    return EReceived::kSkipped;
}

void CReadingUDP::NoteHeard() {
    const int64_t now = SteadyNow_ms();
    if (m_silenceNoted)
        VERIMAST_LOG(kLogInfo, "Server is sending again after %lld s", (long long)((now - m_lastHeard_ms) / 1000));
    m_silenceNoted = false;
    m_lastHeard_ms = now;
}

void CReadingUDP::NoteSilence() {
    if (m_silenceNoted || SteadyNow_ms() - m_lastHeard_ms < kSilenceNotice_ms) return;
    m_silenceNoted = true;
    VERIMAST_LOG(kLogWarning, "Server is not responding for %lld s, still listening",
                 (long long)(kSilenceNotice_ms / 1000));
}

}  // namespace NVerimast
