#include <cstring>

#include "hardware_impl.h"
#include "log.h"

namespace NVerimast {

CVerimast_HardwareImpl::CVerimast_HardwareImpl() { SetDefaultOptions(options); }

CVerimast_HardwareImpl::~CVerimast_HardwareImpl() = default;

// ---- Port list view -------------------------------------------------------

static const CVerimast_HardwareImpl& Impl(const void* p) { return *static_cast<const CVerimast_HardwareImpl*>(p); }

// Out of range (any index of an empty list) is an empty name and port 0.
static const SPortEntry* Entry(const void* p, int index) {
    const auto& ports = Impl(p).ports;
    return index >= 0 && size_t(index) < ports.size() ? &ports[size_t(index)] : nullptr;
}

int SAvaliablePortList::GetCount() const { return int(Impl(m_impl).ports.size()); }
const char* SAvaliablePortList::GetPortName(int index) const {
    const SPortEntry* e = Entry(m_impl, index);
    return e ? e->name.c_str() : "";
}
int SAvaliablePortList::GetPort(int index) const {
    const SPortEntry* e = Entry(m_impl, index);
    return e ? e->port : 0;
}

// ---- Facade ---------------------------------------------------------------

CVerimast_Hardware::CVerimast_Hardware() : m_impl(new CVerimast_HardwareImpl) {}

CVerimast_Hardware::~CVerimast_Hardware() {
    LinkLogScope scope(m_impl->logSink);
    m_impl.reset();
}

void CVerimast_Hardware::SetLinkLogSink(LinkLogSink sink, void* context) { m_impl->logSink = {sink, context}; }

bool CVerimast_Hardware::Init(bool, bool, bool convert) {
    LinkLogScope scope(m_impl->logSink);
    VERIMAST_LOG(kLogInfo, "-------");
    VERIMAST_LOG(kLogInfo, "[Init] Begin");
    if (m_impl->errorCode != 0) {
        VERIMAST_LOG(kLogError, "[Init] We had a last error - %d", m_impl->errorCode);
        return false;
    }
    CVerimast_HardwareImpl& d = *m_impl;
    bool found = false;
    if (!OrOutOfMemory("Init", false, [&] {
            found = EnumeratePorts(d.ports);
            return true;
        })) {
        d.ports.clear();
        d.errorCode = kLinkErrorMemory;
        return false;
    }
    if (!found) VERIMAST_LOG(kLogWarning, "[Init] No ports has been found");
    d.convert = convert;
    return true;
}

bool CVerimast_Hardware::Open(const SOptions& options) {
    LinkLogScope scope(m_impl->logSink);
    CVerimast_HardwareImpl& d = *m_impl;
    d.options = options;
    VERIMAST_LOG(kLogInfo, "[Open] Begin");
    if (d.errorCode != 0) return false;
    d.active = d.options.useUdp ? static_cast<CStreamReading*>(&d.udp) : &d.serial;
    // Out of memory the transport is not open, which is what owners ask the
    // code for: it stays the transport's 2 or 3, the cause in the log.
    bool ok = OrOutOfMemory("Open", false, [&] { return d.active->Open(d.options); });
    if (!ok) {
        if (d.options.useUdp) {
            VERIMAST_LOG(kLogError, "[Open] UDP Connection failed");
            d.errorCode = kLinkErrorUdp;
        } else {
            VERIMAST_LOG(kLogError, "[Open] Serial failed");
            d.errorCode = kLinkErrorSerial;
        }
    }
    if (ok)
        VERIMAST_LOG(kLogInfo, "[Open] Success");
    else
        VERIMAST_LOG(kLogError, "[Open] Failed");
    return ok;
}

bool CVerimast_Hardware::Close() {
    LinkLogScope scope(m_impl->logSink);
    VERIMAST_LOG(kLogInfo, "[Close] Finish");
    return true;
}

bool CVerimast_Hardware::Done() { return true; }

bool CVerimast_Hardware::StartDataStream() {
    m_impl->timeCodeRate = 0.0f;
    m_impl->sequence.Reset();
    return IsReady();
}

bool CVerimast_Hardware::StopDataStream() {
    LinkLogScope scope(m_impl->logSink);
    if (m_impl->active) m_impl->active->Close();
    return true;
}

bool CVerimast_Hardware::IsReady() const { return m_impl->active && m_impl->active->IsOpen(); }

int CVerimast_Hardware::GetBoundUdpPort() const {
    return m_impl->active == &m_impl->udp ? m_impl->udp.GetBoundPort() : 0;
}

namespace {

// Every packet one fetch completes, in arrival order: recorded and counted,
// whether a full cache handed it over or it was still waiting at the end.
class CFetchDrain final : public CPacketDrain {
public:
    explicit CFetchDrain(CVerimast_HardwareImpl& link) : m_link(link) {}
    void TakeWaiting(const CachedPacket* packets, uint64_t count) override {
        for (uint64_t i = 0; i < count; ++i) {
            m_link.sequence.Add(LoadWireWord(packets[i] + kWirePacketNumber));
            m_link.RecordPacket(packets[i]);
        }
        m_taken += count;
    }
    uint64_t Taken() const { return m_taken; }

private:
    CVerimast_HardwareImpl& m_link;
    uint64_t m_taken = 0;
};

}  // namespace

int CVerimast_Hardware::FetchDataPacket(SVerimast_Packet& sample, uint64_t, uint64_t& count, bool packed) {
    LinkLogScope scope(m_impl->logSink);
    CVerimast_HardwareImpl& d = *m_impl;
    int n = 0;
    d.fetchedCount = 0;
    if (d.active) {
        CStreamReading& t = *d.active;
        const bool wasOpen = t.IsOpen();
        CFetchDrain drain(d);
        t.ProcessStream(&drain);
        if (wasOpen && &t == &d.serial && d.serial.LineLost()) d.errorCode = kLinkErrorSerial;
        // A drain leaves the newest packet in the cache, so it is decoded below.
        const uint64_t waiting = t.GetWaitingCount();
        drain.TakeWaiting(t.GetCache(), waiting);
        n = int(drain.Taken());
        d.fetched = t.GetCache()[0];
        d.fetchedCount = int(waiting);
        if (waiting > 0) {
            UnPackData(d.current, d.hardwareRate, t.GetCachedPacket(int(waiting - 1)), packed, d.convert);
            if (d.current.hasTimeCode) {
                if (float(d.current.frames + 1) > d.timeCodeRate) d.timeCodeRate = float(d.current.frames + 1);
            } else {
                d.timeCodeRate = d.hardwareRate;
            }
        }
        t.ClearWaiting();
        count = uint64_t(n);
        if (d.recordingOutOfMemory) {
            d.recordingOutOfMemory = false;
            d.errorCode = kLinkErrorMemory;
            VERIMAST_LOG(kLogError, "[Record] out of memory: recording stopped after %zu packets", d.recorded.Size());
        }
    }
    sample = d.current;
    return n;
}

int CVerimast_Hardware::GetLastError() const { return m_impl->errorCode; }
void CVerimast_Hardware::ClearLastError() { m_impl->errorCode = 0; }

SOptions CVerimast_Hardware::GetOptions() const {
    SOptions defaults;
    SetDefaultOptions(defaults);
    return defaults;
}

SStatusInfo CVerimast_Hardware::GetStatusInfo() const {
    SStatusInfo info;
    std::memset(&info, 0, sizeof info);
    return info;
}

SAvaliablePortList CVerimast_Hardware::GetAvaliablePortList() { return SAvaliablePortList(m_impl.get()); }

SPacketSequenceStatus CVerimast_Hardware::GetPacketSequenceStatus() const { return m_impl->sequence.Status(); }

int CVerimast_Hardware::GetFetchedPacketCount() const { return m_impl->fetchedCount; }

const void* CVerimast_Hardware::GetFetchedPacket(int index) const {
    const CVerimast_HardwareImpl& d = *m_impl;
    if (index < 0 || index >= d.fetchedCount || !d.fetched) return nullptr;
    return d.fetched + size_t(index) * kWirePacketSize;
}

const dataReceptionStatus& CVerimast_Hardware::GetDataReceptionStatus() const {
    const CStreamReading* t = m_impl->active ? m_impl->active : &m_impl->serial;
    return t->GetReceptionStatus();
}

void CVerimast_Hardware::SetHardwareRate(float rate) { m_impl->hardwareRate = rate; }
float CVerimast_Hardware::GetHardwareRate() const { return m_impl->hardwareRate; }
float CVerimast_Hardware::GetTimeCodeRate() const { return m_impl->timeCodeRate; }

bool CVerimast_Hardware::HasTimeCode() const { return m_impl->current.hasTimeCode; }
bool CVerimast_Hardware::GetCameraOn() const { return m_impl->current.cameraOn; }
bool CVerimast_Hardware::GetRunning() const { return m_impl->current.running; }
bool CVerimast_Hardware::IsZoomCalibrated() const { return m_impl->current.zoomCalibrated; }
bool CVerimast_Hardware::IsFocusCalibrated() const { return m_impl->current.focusCalibrated; }
bool CVerimast_Hardware::IsIrisCalibrated() const { return m_impl->current.irisCalibrated; }

}  // namespace NVerimast
