// Real loopback UDP for the transport tests: a sender socket and wire packets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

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

class UdpSender {
public:
    explicit UdpSender(int port) : m_fd(socket(AF_INET, SOCK_DGRAM, 0)) {
        m_to.sin_family = AF_INET;
        m_to.sin_port = htons(uint16_t(port));
        m_to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    ~UdpSender() { close(m_fd); }
    bool Send(const Bytes& datagram) {
        return sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&m_to),
                      sizeof m_to) == ssize_t(datagram.size());
    }

private:
    int m_fd;
    sockaddr_in m_to{};
};

// A port that was free a moment ago (bound and released).
inline int FreeUdpPort() {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// Loopback delivery is immediate once sendto returns, but give the kernel a
// moment to queue before a read that must see it.
inline void Settle() { usleep(2000); }
