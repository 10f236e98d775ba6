// A transport over bytes already in memory: files, tests, benchmarks, fuzzing.
// It frames exactly like the real transports; nothing is copied.
#pragma once

#include <cstddef>
#include <cstring>

#include "stream_reading.h"

namespace NVerimast {

class CReadingMemory : public CStreamReading {
public:
    CReadingMemory() = default;
    CReadingMemory(const uint8_t* data, size_t size) { SetData(data, size); }

    void SetData(const uint8_t* data, size_t size) {
        m_data = data;
        m_size = size;
        m_pos = 0;
    }
    // Bytes per read and reads per ProcessStream (defaults: 300 and all there is).
    void SetChunking(int chunk, int readsPerCall) {
        m_chunk = chunk;
        m_reads = readsPerCall;
    }
    size_t Remaining() const { return m_size - m_pos; }

    bool Open(const SOptions&) override {
        m_open = true;
        return true;
    }
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    int GetReadCount() override { return m_reads; }
    int GetChunkSize() override { return m_chunk; }
    bool Read(uint8_t* buffer, int wanted, unsigned int& got) override {
        size_t n = Remaining() < size_t(wanted) ? Remaining() : size_t(wanted);
        if (n > 0) std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
        got = unsigned(n);
        return n > 0;
    }

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    int m_chunk = kMaxChunk;
    int m_reads = 1 << 30;
    bool m_open = true;
};

}  // namespace NVerimast
