// The packets of a recorded take, in fixed blocks. Appending never moves what
// is recorded: growth costs one block allocation and no copy however long the
// take runs, so the evaluation thread never stalls on a reallocation (a
// contiguous array doubling at 46 MB copies for milliseconds).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "verimast/wire_format.h"

namespace NVerimast {

class CPacketStore {
public:
    using Packet = std::array<uint8_t, kWirePacketSize>;
    static constexpr size_t kBlockPackets = 2048;  // 128 KiB a block

    size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }
    const Packet& operator[](size_t i) const { return m_blocks[i / kBlockPackets][i % kBlockPackets]; }

    // Empties the take; the first block stays for the next one.
    void Clear() {
        if (m_blocks.size() > 1) m_blocks.resize(1);
        m_size = 0;
    }
    // Room for the first kBlockPackets packets, made before the take starts.
    void ReserveFirstBlock() {
        if (m_blocks.empty()) AddBlock();
    }
    Packet& Append() {
        if (m_size == m_blocks.size() * kBlockPackets) AddBlock();
        Packet& p = m_blocks[m_size / kBlockPackets][m_size % kBlockPackets];
        ++m_size;
        return p;
    }
    // Calls visit(first, count) for each run of packets held back to back.
    template <class Visit>
    void ForEachRun(Visit&& visit) const {
        for (size_t b = 0; b * kBlockPackets < m_size; ++b) {
            size_t count = m_size - b * kBlockPackets;
            visit(m_blocks[b].get(), count < kBlockPackets ? count : kBlockPackets);
        }
    }

private:
    // Default-initialised: the pages are touched only as packets land in them.
    // Owned before the list grows, so a list that cannot grow frees it again.
    void AddBlock() {
        std::unique_ptr<Packet[]> block(new Packet[kBlockPackets]);
        m_blocks.push_back(std::move(block));
    }

    std::vector<std::unique_ptr<Packet[]>> m_blocks;
    size_t m_size = 0;
};

}  // namespace NVerimast
