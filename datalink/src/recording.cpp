#include "hardware_impl.h"

namespace NVerimast {

void CVerimast_HardwareImpl::RecordPacket(const uint8_t* packet) {
    if (!recording) return;
    if (recorded.capacity() - recorded.size() < 16) recorded.reserve(recorded.capacity() + 1024);
    WirePacket p;
    std::copy(packet, packet + kWirePacketSize, p.begin());
    recorded.push_back(p);
}

}  // namespace NVerimast
