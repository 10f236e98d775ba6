// Real loopback UDP for the transport tests: a sender socket and wire packets.
#pragma once

#include <cstdint>
#include <thread>
#include <chrono>
#include <vector>

#include "free_port.h"
#include "socket_shim.h"
#include "verimast/datalink.h"
#include "wire_encoder.h"

using Bytes = std::vector<uint8_t>;

inline Bytes WirePacket(uint32_t number, uint32_t frameWord = 0) {
    VerimastWire::WireFields f;
    f.packetNumber = number;
    f.frameWord = frameWord;
    f.x = 1.0f, f.y = 2.0f, f.z = 3.0f;
    f.pan = 10.0f, f.tilt = 20.0f, f.roll = 30.0f;
    f.zoom = -35.0f;
    Bytes b(64);
    VerimastWire::EncodeWirePacket(f, b.data());
    return b;
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

inline sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

class UdpSender {
public:
    explicit UdpSender(int port) : m_fd(socket(AF_INET, SOCK_DGRAM, 0)), m_to(Loopback(port)) {}
    ~UdpSender() { NVerimast::CloseSocket(m_fd); }
    bool Send(const Bytes& datagram) {
        return sendto(m_fd, reinterpret_cast<const char*>(datagram.data()), int(datagram.size()), 0,
                      reinterpret_cast<const sockaddr*>(&m_to), sizeof m_to) == int(datagram.size());
    }

private:
    SocketLibrary m_library;
    NVerimast::SocketHandle m_fd;
    sockaddr_in m_to;
};

// The link's default options, on UDP port `port`.
inline NVerimast::SOptions UdpOptions(int port) {
    NVerimast::SOptions o;
    NVerimast::SetDefaultOptions(o);
    o.useUdp = true;
    o.port = port;
    return o;
}

// Loopback delivery is immediate once sendto returns, but give the kernel a
// moment to queue before a read that must see it.
inline void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }
