// Frames bytes already in memory exactly as the link frames a transport's
// stream: the same sync search, checksum, reception counters and log lines.
// For files of raw bytes from a crane (a capture of a serial line, a stream
// saved as it came). Linked through the static data link library; not
// exported from the shared library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "verimast/datalink.h"

namespace NVerimast {

class CReadingMemory;

class CByteStreamFramer {
public:
    // Called for every packet whose checksum holds, in stream order, with its
    // 64 bytes (the sync word zero, as the link keeps packets).
    using PacketSink = void (*)(void* context, const uint8_t* packet);

    CByteStreamFramer();
    ~CByteStreamFramer();
    CByteStreamFramer(const CByteStreamFramer&) = delete;
    CByteStreamFramer& operator=(const CByteStreamFramer&) = delete;

    // Frames the next bytes of the stream; a packet may continue from the
    // previous call. Logs through the process-wide callback.
    void Feed(const uint8_t* data, size_t size, PacketSink sink, void* context);

    const dataReceptionStatus& GetReceptionStatus() const;

private:
    std::unique_ptr<CReadingMemory> m_stream;
};

}  // namespace NVerimast
