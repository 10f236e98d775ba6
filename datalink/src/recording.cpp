/*
 * Keeps a copy of each packet given to RecordPacket while recording is on, and writes the stored
 * packets to a file on request. Starting empties the store; stopping only lowers the flag, so the
 * packets can still be read and saved afterwards.
 */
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
    // Inside the fetch's framing: nothing may leave here, or the stream would
    // stop half framed.
    WirePacket* p = OrOutOfMemory<WirePacket*>("Record", nullptr, [&] { return &recorded.Append(); });
    // Packets stored before the failure are kept. Recording ends here instead of going on with a
    // gap, and the second flag tells this stop from a requested one.
    if (!p) {
        recording = false;
        recordingOutOfMemory = true;
        return;
    }
    std::copy(packet, packet + kWirePacketSize, p->begin());
}

bool CVerimast_Hardware::StartDataRecording() {
    LinkLogScope scope(m_impl->logSink);
    CVerimast_HardwareImpl& d = *m_impl;
    // Packets that arrived before the start are dropped from the cache, so a later fetch cannot
    // return them.
    if (d.active) d.active->ClearWaiting();
    d.recorded.Clear();
    // Reserving now makes a lack of memory fail the start, with recording left off, instead of the
    // first packet.
    d.recording = OrOutOfMemory("Record", false, [&] {
        d.recorded.ReserveFirstBlock();
        return true;
    });
    if (!d.recording) d.errorCode = kLinkErrorMemory;
    return d.recording;
}

bool CVerimast_Hardware::StopDataRecording() {
    m_impl->recording = false;
    return true;
}

int CVerimast_Hardware::GetNumberOfRecordedPackets() const { return int(m_impl->recorded.Size()); }

const void* CVerimast_Hardware::GetRawPacketData(int index) const {
    const CPacketStore& r = m_impl->recorded;
    // With 3 packets stored, index 2 is the last valid one; 3 or -1 gives null.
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
    ECgiWriteError result = ECgiWriteError::kOpen;
    if (!OrOutOfMemory("Save", false, [&] {
            std::vector<CgiSpan> runs;
            // Each span points into the store, so no packet is copied, but the list of spans
            // itself may run out of memory.
            packets.ForEachRun([&](const CgiRecord* first, size_t count) { runs.push_back({first, count}); });
            result = WriteCgiTake(path, runs.data(), runs.size(), ECgiForm::kBinary, systemError);
            return true;
        })) {
        m_impl->errorCode = kLinkErrorMemory;
        return false;
    }
    switch (result) {
        case ECgiWriteError::kNone: return true;
        case ECgiWriteError::kOpen:
            VERIMAST_LOG(kLogError, "error while opening a file to save recorded packets!");
            return false;
        case ECgiWriteError::kWrite: break;
    }
    VERIMAST_LOG(kLogError, "error writing saved packets to a cgi file!");
    return false;
}

}  // namespace NVerimast
