#include <type_traits>
#include <vector>

#include "hardware_impl.h"
#include "log.h"
#include "verimast/cgi_take.h"

namespace NVerimast {

static_assert(std::is_same<CVerimast_HardwareImpl::WirePacket, CgiRecord>::value,
              "a recording is saved as it stands, in runs of 64-byte records");

void CVerimast_HardwareImpl::RecordPacket(const uint8_t* packet) {
    if (!recording) return;
    WirePacket& p = recorded.Append();
    std::copy(packet, packet + kWirePacketSize, p.begin());
}

bool CVerimast_Hardware::StartDataRecording() {
    CVerimast_HardwareImpl& d = *m_impl;
    if (d.active) d.active->ClearWaiting();
    d.recorded.Clear();
    d.recorded.ReserveFirstBlock();
    d.recording = true;
    return true;
}

bool CVerimast_Hardware::StopDataRecording() {
    m_impl->recording = false;
    return true;
}

int CVerimast_Hardware::GetNumberOfRecordedPackets() const { return int(m_impl->recorded.Size()); }

const void* CVerimast_Hardware::GetRawPacketData(int index) const {
    const CPacketStore& r = m_impl->recorded;
    return index >= 0 && size_t(index) < r.Size() ? r[size_t(index)].data() : nullptr;
}

// A failed save leaves no partial take under the path (see WriteCgiTake) and
// reports false: the recording is still here to be saved elsewhere.
bool CVerimast_Hardware::SaveRecordedData(const char* path) {
    LinkLogScope scope(m_impl->logSink);
    const CPacketStore& packets = m_impl->recorded;
    if (packets.Empty()) {
        VERIMAST_LOG(kLogWarning, "there are no recorded packets to save");
        return false;
    }
    int systemError = 0;
    std::vector<CgiSpan> runs;
    packets.ForEachRun([&](const CgiRecord* first, size_t count) { runs.push_back({first, count}); });
    switch (WriteCgiTake(path, runs.data(), runs.size(), ECgiForm::kBinary, systemError)) {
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
