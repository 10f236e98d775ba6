// Sends datagrams to one IPv4 destination: a receiver's address, or a
// multicast group (with its time to live, 1 by default: this network only).
// For forwarding the crane's samples on (FreeD, OpenTrackIO). Linked through
// the static data link library; not exported from the shared library.
//
// The socket is connected to the destination, so a receiver's port that is
// closed comes back as a failed send ("connection refused") instead of going
// unnoticed. Errors by result, with the system's code and words kept. No
// thread, no lock; Send does not allocate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NVerimast {

class CUdpSender {
public:
    CUdpSender();
    ~CUdpSender();
    CUdpSender(const CUdpSender&) = delete;
    CUdpSender& operator=(const CUdpSender&) = delete;

    // address in network byte order; port 1..65535. Closes what was open first.
    bool Open(uint32_t address, int port, int multicastTtl = 1);
    void Close();
    bool IsOpen() const;
    // One datagram; false when the system refused it (see LastError).
    bool Send(const uint8_t* bytes, size_t size);

    int LastErrorCode() const { return m_errorCode; }  // the system's; 0 none
    const char* LastError() const { return m_error; }  // in words; "" none

private:
    void SetError(const char* what, int code);

    uintptr_t m_socket;
    int m_errorCode = 0;
    char m_error[128];
    bool m_haveLibrary = false;
};

// Whether an address (network byte order) is an IPv4 multicast group.
bool IsMulticastAddress(uint32_t address);

}  // namespace NVerimast
