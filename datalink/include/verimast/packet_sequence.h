// The sender's running packet number (offset 4 of a wire packet, unsigned 32)
// read as a sequence: what the network lost, repeated or reordered, which the
// checksum counters cannot see. Header only; the link keeps one per stream
// (CVerimast_Hardware::GetPacketSequenceStatus) and a take's readers use the
// same rule.
//
// The rule, for each number in arrival order against the highest number of
// the current run:
//   one above           in order
//   more above          a gap: the numbers between are counted lost
//   equal, or below and already seen within the last kRepeatReach numbers
//                       a duplicate
//   below and already seen further back, or the run's first number again
//   after two or more others
//                       a restart of the sender that had sent fewer than
//                       kReorderWindow packets
//   below, not yet seen within the window
//                       out of order: it was counted lost, now it came late
//   further below, or more than kRestartGap above
//                       a restart of the sender: a new run begins, nothing
//                       is counted lost or late for the step
// Numbers are compared modulo 2^32, so a sender's wrap from 0xFFFFFFFF to 0 is
// a step of one. Counters only grow; a new stream (the link's Open) starts
// them again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace NVerimast {

// What the sequence of one stream has shown so far.
struct SPacketSequenceStatus {
    uint64_t packets;     // numbers seen
    uint64_t lost;        // numbers skipped and not (yet) arrived late
    uint64_t duplicated;  // numbers seen again
    uint64_t outOfOrder;  // numbers that arrived after a higher one
    uint32_t runs;        // 1 from the first packet; +1 per sender restart
    uint32_t lastNumber;  // the newest number seen
};

static_assert(sizeof(SPacketSequenceStatus) == 40, "SPacketSequenceStatus layout is part of the interface");
static_assert(offsetof(SPacketSequenceStatus, packets) == 0, "layout");
static_assert(offsetof(SPacketSequenceStatus, lost) == 8, "layout");
static_assert(offsetof(SPacketSequenceStatus, duplicated) == 16, "layout");
static_assert(offsetof(SPacketSequenceStatus, outOfOrder) == 24, "layout");
static_assert(offsetof(SPacketSequenceStatus, runs) == 32, "layout");
static_assert(offsetof(SPacketSequenceStatus, lastNumber) == 36, "layout");

enum class EPacketStep {
    kFirst,  // the first number of the stream
    kInOrder,
    kGap,  // Add's `lost` says how many numbers were skipped
    kDuplicate,
    kOutOfOrder,
    kRestart,
};

class CPacketSequence {
public:
    // How far back a late number is still told from a restart: reordering on
    // a network moves a packet by a few places, a restarted sender goes back
    // to its first numbers.
    static constexpr uint32_t kReorderWindow = 64;
    // A step forward this large is no loss a receiver could have had (over
    // two days of packets at 100 Hz): the sender started again elsewhere.
    static constexpr uint32_t kRestartGap = 1u << 24;
    // A packet the network repeats arrives again within a few places; a
    // number seen further back is a sender counting from its start again.
    static constexpr uint32_t kRepeatReach = 8;

    CPacketSequence() { Reset(); }

    void Reset() {
        m_status = SPacketSequenceStatus{0, 0, 0, 0, 0, 0};
        m_seen = 0;
    }

    // Takes the next number in arrival order. `lost` gets the numbers a gap
    // skipped (0 for any other step).
    EPacketStep Add(uint32_t number, uint32_t* lost = nullptr) {
        if (lost) *lost = 0;
        SPacketSequenceStatus& s = m_status;
        const bool first = s.packets == 0;
        ++s.packets;
        if (first) return StartRun(number, EPacketStep::kFirst);
        const uint32_t ahead = number - m_highest;  // modulo 2^32
        const uint32_t behind = m_highest - number;
        s.lastNumber = number;
        if (ahead == 0) {
            ++s.duplicated;
            return EPacketStep::kDuplicate;
        }
        if (ahead <= kRestartGap) {
            // Numbers below the new highest shift up the window; the ones
            // skipped stay unseen.
            m_seen = ahead >= 64 ? 0 : (m_seen << ahead);
            if (ahead <= 64) m_seen |= uint64_t(1) << (ahead - 1);
            m_highest = number;
            if (ahead == 1) return EPacketStep::kInOrder;
            s.lost += ahead - 1;
            if (lost) *lost = ahead - 1;
            return EPacketStep::kGap;
        }
        if (behind <= kReorderWindow) {
            const uint64_t bit = uint64_t(1) << (behind - 1);
            if (m_seen & bit) {
                if (behind > kRepeatReach || (number == m_runStart && behind >= 2))
                    return StartRun(number, EPacketStep::kRestart);
                ++s.duplicated;
                return EPacketStep::kDuplicate;
            }
            m_seen |= bit;
            // A number from before the run's first was never counted lost.
            if (behind <= m_highest - m_runStart) --s.lost;
            ++s.outOfOrder;
            return EPacketStep::kOutOfOrder;
        }
        return StartRun(number, EPacketStep::kRestart);
    }

    const SPacketSequenceStatus& Status() const { return m_status; }

private:
    EPacketStep StartRun(uint32_t number, EPacketStep step) {
        ++m_status.runs;
        m_status.lastNumber = number;
        m_highest = number;
        m_runStart = number;
        m_seen = 0;
        return step;
    }

    SPacketSequenceStatus m_status;
    uint32_t m_highest = 0;
    uint32_t m_runStart = 0;
    // Bit k: the number m_highest - 1 - k has arrived in this run.
    uint64_t m_seen = 0;
};

}  // namespace NVerimast
