// One byte stream framed twice, in the same reads: by the bulk path and by the
// byte-wise reference. Any difference in what a call returns, the counters,
// the framer's state, the assembly buffer, the cache, the packets a full cache
// hands over or the log lines is reported. Shared by the framing tests and the
// differential fuzz target.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "log.h"
#include "stream_reading.h"

namespace framing_twin {

using namespace NVerimast;

// Order-sensitive digest of a sequence of byte strings.
struct Digest {
    uint64_t hash = 1469598103934665603ull;
    uint64_t count = 0;
    void Add(const void* bytes, size_t size) {
        const uint8_t* b = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < size; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
        hash = (hash ^ 0xFF) * 1099511628211ull;
        ++count;
    }
    bool operator==(const Digest& o) const { return hash == o.hash && count == o.count; }
};

// Bytes from memory in reads whose sizes cycle through `chunks`, after the
// first `prefix` bytes in reads as large as they come.
class CScriptedReading : public CStreamReading, public CPacketDrain {
public:
    CScriptedReading(const uint8_t* data, size_t size, const std::vector<int>& chunks, int readsPerCall, size_t prefix)
        : m_data(data), m_size(size), m_prefix(prefix), m_chunks(chunks), m_reads(readsPerCall) {}

    bool Open(const SOptions&) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    int GetReadCount() override { return m_reads; }
    int GetChunkSize() override {
        if (m_pos < m_prefix) return int(std::min<size_t>(m_prefix - m_pos, kMaxChunk));
        return m_chunks[m_next++ % m_chunks.size()];
    }
    bool Read(uint8_t* buffer, int wanted, unsigned int& got) override {
        size_t n = std::min(m_size - m_pos, size_t(wanted > 0 ? wanted : 0));
        if (n > 0) std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
        got = unsigned(n);
        return n > 0;
    }
    void TakeWaiting(const CachedPacket* packets, uint64_t count) override {
        for (uint64_t i = 0; i < count; ++i) drained.Add(packets[i], kWirePacketSize);
    }
    bool Done() const { return m_pos == m_size; }

    Digest drained;
    Digest log;

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    size_t m_prefix;
    std::vector<int> m_chunks;
    size_t m_next = 0;
    int m_reads;
};

class Twin {
public:
    Twin(const uint8_t* data, size_t size, const std::vector<int>& chunks, int readsPerCall, bool drain,
         size_t prefix = 0)
        : m_bulk(data, size, chunks, readsPerCall, prefix),
          m_reference(data, size, chunks, readsPerCall, prefix),
          m_drain(drain) {
        m_reference.SetReferenceFraming(true);
    }

    bool Done() const { return m_bulk.Done() && m_reference.Done(); }

    // One ProcessStream on each; empty when both agree, else what differs.
    std::string Step(bool clearWaiting) {
        bool bulk = Process(m_bulk), reference = Process(m_reference);
        if (clearWaiting) {
            m_bulk.ClearWaiting();
            m_reference.ClearWaiting();
        }
        if (bulk != reference) return "ProcessStream result";
        if (std::memcmp(&m_bulk.GetReceptionStatus(), &m_reference.GetReceptionStatus(), sizeof(dataReceptionStatus)) !=
            0)
            return "reception status";
        if (m_bulk.GetFramerState().state != m_reference.GetFramerState().state ||
            m_bulk.GetFramerState().index != m_reference.GetFramerState().index)
            return "framer state";
        if (std::memcmp(m_bulk.GetAssembly(), m_reference.GetAssembly(), kWirePacketSize) != 0)
            return "assembly buffer";
        if (m_bulk.GetWaitingCount() != m_reference.GetWaitingCount()) return "waiting count";
        size_t cached = size_t(m_bulk.GetWaitingCount()) * kWirePacketSize;
        if (std::memcmp(m_bulk.GetCache(), m_reference.GetCache(), cached) != 0) return "cached packets";
        if (std::memcmp(m_bulk.GetCache()[CStreamReading::kSpareSlot],
                        m_reference.GetCache()[CStreamReading::kSpareSlot], kWirePacketSize) != 0)
            return "spare slot";
        if (!(m_bulk.drained == m_reference.drained)) return "packets handed over";
        if (!(m_bulk.log == m_reference.log)) return "log lines";
        return "";
    }

    const CStreamReading& Bulk() const { return m_bulk; }

private:
    static Digest*& CurrentLog() {
        static Digest* current = nullptr;
        return current;
    }
    static void Capture(const char* text, int level) {
        CurrentLog()->Add(text, std::strlen(text));
        CurrentLog()->Add(&level, sizeof level);
    }
    bool Process(CScriptedReading& r) {
        LogCallback previous = g_logCallback.load();
        CurrentLog() = &r.log;
        SetLogCallback(&Twin::Capture);
        bool completed = r.ProcessStream(m_drain ? &r : nullptr);
        SetLogCallback(previous);
        return completed;
    }

    CScriptedReading m_bulk, m_reference;
    bool m_drain;
};

}  // namespace framing_twin
