#include <type_traits>

#include "hardware_impl.h"
#include "log.h"
#include "verimast/cgi_take.h"

namespace NVerimast {

static_assert(std::is_same<CVerimast_HardwareImpl::WirePacket, CgiRecord>::value,
              "a recording is saved as it stands, one block of 64-byte records");

namespace {

constexpr size_t kInitialRoom = 2048;
constexpr size_t kGrowthStep = 1024;
constexpr size_t kLowWater = 16;

}  // namespace

void CVerimast_HardwareImpl::RecordPacket(const uint8_t* packet) {
    if (!recording) return;
    if (recorded.capacity() - recorded.size() < kLowWater) recorded.reserve(recorded.capacity() + kGrowthStep);
    WirePacket& p = recorded.emplace_back();
    std::copy(packet, packet + kWirePacketSize, p.begin());
}

bool CVerimast_Hardware::StartDataRecording() {
    CVerimast_HardwareImpl& d = *m_impl;
    if (d.active) d.active->ClearWaiting();
    d.recorded.clear();
    if (d.recorded.capacity() < kInitialRoom) d.recorded.reserve(kInitialRoom);
    d.recording = true;
    return true;
}

bool CVerimast_Hardware::StopDataRecording() {
    m_impl->recording = false;
    return true;
}

int CVerimast_Hardware::GetNumberOfRecordedPackets() const { return int(m_impl->recorded.size()); }

const void* CVerimast_Hardware::GetRawPacketData(int index) const {
    const auto& r = m_impl->recorded;
    return index >= 0 && size_t(index) < r.size() ? r[size_t(index)].data() : nullptr;
}

// A failed save leaves no partial take under the path (see WriteCgiTake) and
// reports false: the recording is still here to be saved elsewhere.
bool CVerimast_Hardware::SaveRecordedData(const char* path) {
    const auto& packets = m_impl->recorded;
    if (packets.empty()) {
        VERIMAST_LOG(kLogWarning, "there are no recorded packets to save");
        return false;
    }
    int systemError = 0;
    switch (WriteCgiTake(path, packets.data(), packets.size(), ECgiForm::kBinary, systemError)) {
    case ECgiWriteError::kNone:
        return true;
    case ECgiWriteError::kOpen:
        VERIMAST_LOG(kLogError, "error while opening a file to save recorded packets!");
        return false;
    case ECgiWriteError::kWrite:
        break;
    }
    VERIMAST_LOG(kLogError, "error writing saved packets to a cgi file!");
    return false;
}

}  // namespace NVerimast
