// Differential target: a stream the input describes (packets, garbage, bad
// checksums, sync fragments, packets cut short, raw bytes), framed by the bulk
// path and by the byte-wise reference in the same reads of sizes the input
// chooses. Any difference in results, counters, state, cache, packets handed
// over or log lines is a finding.
//
// Input: flags (bit 0 drain, bits 2-3 how often the cache is emptied, bits
// 4-7 reads per call - 1), the number of read sizes and the sizes, a byte
// that starts the stream near the byte counter's wrap when it is 0xFF, then
// the stream's operations.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "framing_twin.h"
#include "verimast/wire_format.h"

using namespace NVerimast;

namespace {

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint32_t Word() {
        return uint32_t(Byte()) | uint32_t(Byte()) << 8 | uint32_t(Byte()) << 16 | uint32_t(Byte()) << 24;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

void AppendPacket(std::vector<uint8_t>& out, Input& in, uint32_t checksumDelta) {
    uint8_t p[kWirePacketSize];
    for (int i = 0; i < 4; ++i) p[i] = kSync[i];
    uint32_t seed = in.Word();
    for (int w = 1; w < 15; ++w) {
        seed = seed * 1664525u + 1013904223u;
        StoreWireWord(p + 4 * w, seed);
    }
    StoreWireWord(p + kWireChecksum, ComputeChecksum(p) + checksumDelta);
    out.insert(out.end(), p, p + kWirePacketSize);
}

std::vector<uint8_t> Stream(Input& in) {
    std::vector<uint8_t> out;
    while (!in.Empty() && out.size() < 64 * 1024) {
        switch (in.Byte() % 8) {
            case 0:
            case 1:
            case 2: AppendPacket(out, in, 0); break;
            case 3: AppendPacket(out, in, 1 + in.Byte()); break;
            case 4: {  // garbage rich in sync bytes
                int n = 1 + in.Byte() % 128;
                for (int i = 0; i < n; ++i) {
                    uint8_t b = in.Byte();
                    out.push_back(b < 128 ? kSync[b % 4] : b);
                }
                break;
            }
            case 5: {
                int n = 1 + in.Byte() % 3;
                out.insert(out.end(), kSync, kSync + n);
                break;
            }
            case 6: {
                std::vector<uint8_t> p;
                AppendPacket(p, in, 0);
                out.insert(out.end(), p.begin(), p.begin() + 1 + in.Byte() % 63);
                break;
            }
            default: {
                int n = in.Byte() % 64;
                for (int i = 0; i < n; ++i) out.push_back(in.Byte());
            }
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint8_t flags = in.Byte();
    std::vector<int> chunks(1 + in.Byte() % 16);
    for (int& c : chunks) c = 1 + in.Byte() * 299 / 255;
    std::vector<uint8_t> stream;
    // Packets back to back that take the byte counter close to its wrap.
    if (in.Byte() == 0xFF) {
        Input filler(data, 0);
        while (stream.size() < 444444 - 128) AppendPacket(stream, filler, 0);
        stream.resize(stream.size() - in.Byte() % 64);
    }
    const size_t prefix = stream.size();
    std::vector<uint8_t> ops = Stream(in);
    stream.insert(stream.end(), ops.begin(), ops.end());
    if (stream.empty()) return 0;

    const int clearEvery = 1 + ((flags >> 2) & 3);
    framing_twin::Twin twin(stream.data(), stream.size(), chunks, 1 + (flags >> 4), flags & 1, prefix);
    for (int call = 0; !twin.Done(); ++call) {
        std::string difference = twin.Step(call % clearEvery == 0);
        if (!difference.empty()) {
            std::fprintf(stderr, "bulk and reference framing differ in the %s after call %d\n", difference.c_str(),
                         call);
            std::abort();
        }
    }
    return 0;
}
