// The take clock: when every record of a take happened. One answer for every
// reader of a take (the device's rebuild and its crane keys, the importer,
// the tools), so that a take recorded live and the same take imported from
// its file carry the same keys. Linked through the static data link library;
// not exported from the shared library.
//
// What the clock goes by:
// - the sender's running packet number, for order and identity: a record
//   repeated (same number, same bytes) is left out; records swapped within
//   the reorder window are placed in number order; a gap in the numbers is a
//   loss and moves no neighbour. A take whose records all carry one number
//   (a text take) is in file order, a record the same as the one before it
//   left out.
// - the time code, for placement. Its rate is the highest frame seen, or
//   more where the packets' cadence across a second's turn says frames at
//   its end were lost (a lost frame 24 leaves a 25 fps time code at 25).
//   Packets sharing a time-code frame are spread over it by their place in
//   the frame as the packet numbers give it, so the second of a pair keeps
//   its place when the first is lost.
// - days that turn at the time code's own length: a day of 30-frame time
//   code under an NTSC camera (29.97) lasts 86 486.4 s.
// - frame numbers (no time code) count frames of the camera's rate, exactly
//   1001/30000 s at 29.97 and 1001/24000 s at 23.976.
// - a time code that stands still for more than a second of packets: those
//   packets are placed by their numbers at the packet rate, never on one key.
//
// A key time is a whole number of frames of the take's frame length plus a
// part of a frame; a frame is frameNumerator / frameDenominator seconds.
// Frame starts convert to any host's ticks exactly (KeyUnits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "verimast/timecode.h"

namespace NVerimast {

struct STakeClockSettings {
    // The camera's frames per second ("Camera Frame Rate", or the scene's
    // for an import): frame numbers count these, and an NTSC camera rate
    // (23.976, 29.97) makes a time code of 24 or 30 run 1000/1001 slow.
    double cameraRate = 25.0;
    // Time codes at their own rate ("Use TimeCode Frame Rate"); otherwise a
    // time code's frames count at the camera's rate and packets of one frame
    // share its key.
    bool timeCodeRate = true;
    // The time code's frames per second the stream showed before the take,
    // used when the take itself cannot tell; 0 when unknown (the camera's
    // rate then).
    uint32_t streamFramesPerSecond = 0;
};

enum class ETakeKeyState : uint8_t {
    kKeyed,
    kDuplicate,  // the same packet again: keyed once, at the first one's time
};

struct STakeKey {
    int64_t frame = 0;   // whole frames since midnight of the take's first day (frame numbers: the frame)
    double within = 0;   // the part of a frame after it, in frames (0 for a frame's first packet)
    ETakeKeyState state = ETakeKeyState::kKeyed;
    uint32_t sameAs = 0;  // kDuplicate: the record (file index) this one repeats
};

struct STakeClock {
    std::vector<STakeKey> keys;  // one per record, in file order
    uint32_t frameNumerator = 1, frameDenominator = 25;  // a frame's length in seconds
    // The time code's frames to the second as decided (0: the take has no
    // time code), whether the take itself told it, and whether it runs at
    // the NTSC pace (30 frames counted to 1.001 s).
    uint32_t timeCodeFps = 0;
    bool rateFromTake = false;
    bool ntsc = false;
    bool timeCode = false;       // placed by time code (else by frame numbers)
    bool standsStill = false;    // some packets were placed by their numbers: the time code stood still
    size_t duplicates = 0;
    size_t firstKeyed = 0;       // the first record keyed (file index); keys.size() when none
    STakeKey start;              // the take's start: its first key, or the start word given
    STimeCode startTimeCode;     // the start's time code, for the take's name
};

// The clock of a take. `records` point at 64-byte wire packets in file order.
// `startWord` (when `hasStart`) is the frame word of the sample the take
// started at: the take is named after it and it is placed on the day nearest
// the first record, so the name and the first key agree.
STakeClock ClockTake(const uint8_t* const* records, size_t count, const STakeClockSettings& settings,
                     bool hasStart = false, uint32_t startWord = 0);

// A key in units of `unitsPerSecond` (a host's ticks), rounded to the
// nearest unit; exact for a frame's start where a frame is a whole number of
// units.
int64_t KeyUnits(const STakeClock& clock, const STakeKey& key, int64_t unitsPerSecond);

// Seconds from `from` to `to`.
double KeySecondsBetween(const STakeClock& clock, const STakeKey& from, const STakeKey& to);

// The frames a time code counts per second at an NTSC camera rate (24 for
// 23.976, 30 for 29.97, 60 for 59.94); 0 for any other rate.
uint32_t NtscBaseRate(double cameraRate);

}  // namespace NVerimast
