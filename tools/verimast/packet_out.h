// Where the crane simulator's bytes go: UDP datagrams, a serial line, or a
// file. Each Write is one datagram (UDP) or one write of the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class PacketOut {
public:
    virtual ~PacketOut() = default;
    virtual bool Write(const uint8_t* bytes, size_t size) = 0;
    // The last failure, in words.
    const std::string& Error() const { return m_error; }

protected:
    std::string m_error;
};

// To an IPv4 address (network byte order) and port; `name` is how errors
// call it. Null with `error` set on failure.
std::unique_ptr<PacketOut> OpenUdpOut(uint32_t address, int port, const std::string& name, std::string& error);
// A serial line (set raw, 115200 8N1); anything that is not a terminal
// device is refused untouched, never created or truncated.
std::unique_ptr<PacketOut> OpenSerialOut(const std::string& path, std::string& error);
std::unique_ptr<PacketOut> OpenFileOut(const std::string& path, std::string& error);
