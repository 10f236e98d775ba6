#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "hardware_impl.h"
#include "log.h"

#if defined(_WIN32)
#  include <io.h>
#else
#  include <unistd.h>
#endif

namespace NVerimast {

static_assert(sizeof(CVerimast_HardwareImpl::WirePacket) == kWirePacketSize,
              "recorded packets are written as one block of 64-byte items");

namespace {

constexpr size_t kInitialRoom = 2048;
constexpr size_t kGrowthStep = 1024;
constexpr size_t kLowWater = 16;

const char* const kOpenError = "error while opening a file to save recorded packets!";
const char* const kWriteError = "error writing saved packets to a cgi file!";

// Writes the take to an open file and makes sure it reached the disk; any
// failure here means the file does not hold the whole take.
bool WriteWhole(FILE* file, const std::vector<CVerimast_HardwareImpl::WirePacket>& packets) {
    bool ok = std::fwrite(packets.data(), kWirePacketSize, packets.size(), file) == packets.size();
    ok = std::fflush(file) == 0 && ok;
#if defined(_WIN32)
    ok = _commit(_fileno(file)) == 0 && ok;
#else
    // Devices and pipes cannot sync; only a regular file's sync failure counts.
    if (fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS) ok = false;
#endif
    return std::fclose(file) == 0 && ok;
}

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

const void* CVerimast_Hardware::GetRawPacketData(int index) const { return m_impl->recorded[size_t(index)].data(); }

// A regular file is written under a temporary name beside it and renamed when
// complete, so a failed save never leaves a partial take under the take's name
// (nor destroys an earlier take there). Anything else that already exists at
// the path (a device, a pipe) is written in place: renaming onto it would
// replace the device node itself.
bool CVerimast_Hardware::SaveRecordedData(const char* path) {
    const auto& packets = m_impl->recorded;
    if (packets.empty()) {
        VERIMAST_LOG(kLogWarning, "there are no recorded packets to save");
        return false;
    }
    if (!path || !*path) {
        VERIMAST_LOG(kLogError, "%s", kOpenError);
        return false;
    }
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::file_status target = fs::status(path, ec);
    bool inPlace = fs::exists(target) && !fs::is_regular_file(target);
    std::string written = inPlace ? std::string(path) : std::string(path) + ".part";

    FILE* file = std::fopen(written.c_str(), "wb+");
    if (!file) {
        VERIMAST_LOG(kLogError, "%s", kOpenError);
        return false;
    }
    bool ok = WriteWhole(file, packets);
    if (ok && !inPlace) {
        fs::rename(written, path, ec);
        ok = !ec;
    }
    if (!ok) {
        VERIMAST_LOG(kLogError, "%s", kWriteError);
        if (!inPlace) fs::remove(written, ec);
    }
    return ok;
}

}  // namespace NVerimast
