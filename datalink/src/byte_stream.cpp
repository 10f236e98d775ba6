#include "verimast/byte_stream.h"

#include "reading_memory.h"

namespace NVerimast {

namespace {

// Hands on a full cache as it fills, so nothing is lost however many packets
// one call holds.
class CSinkDrain final : public CPacketDrain {
public:
    CSinkDrain(CByteStreamFramer::PacketSink sink, void* context) : m_sink(sink), m_context(context) {}
    void TakeWaiting(const CachedPacket* packets, uint64_t count) override {
        for (uint64_t i = 0; i < count; ++i) m_sink(m_context, packets[i]);
    }

private:
    CByteStreamFramer::PacketSink m_sink;
    void* m_context;
};

}  // namespace

CByteStreamFramer::CByteStreamFramer() : m_stream(new CReadingMemory) {}

CByteStreamFramer::~CByteStreamFramer() = default;

void CByteStreamFramer::Feed(const uint8_t* data, size_t size, PacketSink sink, void* context) {
    CSinkDrain drain(sink, context);
    m_stream->SetData(data, size);
    while (m_stream->Remaining() > 0) m_stream->ProcessStream(&drain);
    drain.TakeWaiting(m_stream->GetCache(), m_stream->GetWaitingCount());
    m_stream->ClearWaiting();
}

const dataReceptionStatus& CByteStreamFramer::GetReceptionStatus() const { return m_stream->GetReceptionStatus(); }

}  // namespace NVerimast
