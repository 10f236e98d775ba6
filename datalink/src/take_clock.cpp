#include "verimast/take_clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "verimast/packet_sequence.h"
#include "verimast/wire_format.h"

namespace NVerimast {

namespace {

constexpr uint32_t kLargestTimeCodeFps = 32;  // five bits of frames
constexpr int64_t kSecondsPerDayWhole = 86400;

// A record as the clock sees it once its number has been read.
struct Placed {
    size_t record;    // file index
    int64_t ordinal;  // place in the sender's numbering, across restarts
    int run;          // sender run
    uint32_t word;    // frame word
};

bool SameBytes(const uint8_t* a, const uint8_t* b) { return std::memcmp(a, b, kWirePacketSize) == 0; }

// Gives each record its place in the sender's numbering and marks repeats.
// A number seen again with other bytes, or a jump no loss explains, is a
// sender that started again: its numbers go on after everything before.
void Number(const uint8_t* const* records, size_t count, STakeClock& clock, std::vector<Placed>& placed) {
    bool numbered = false;
    for (size_t i = 1; i < count && !numbered; ++i)
        numbered = LoadWireWord(records[i] + kWirePacketNumber) != LoadWireWord(records[0] + kWirePacketNumber);
    placed.reserve(count);
    if (!numbered) {
        // No numbers to tell packets apart: a record the same as the one
        // before it is that one again.
        for (size_t i = 0; i < count; ++i) {
            if (i > 0 && SameBytes(records[i - 1], records[i])) {
                STakeKey& key = clock.keys[i];
                key.state = ETakeKeyState::kDuplicate;
                key.sameAs = clock.keys[i - 1].state == ETakeKeyState::kDuplicate ? clock.keys[i - 1].sameAs
                                                                                 : uint32_t(i - 1);
                ++clock.duplicates;
                continue;
            }
            placed.push_back({i, int64_t(i), 0, LoadWireWord(records[i] + kWireFrame)});
        }
        return;
    }
    constexpr int64_t kWindow = CPacketSequence::kReorderWindow;
    // The record at each of the latest ordinals (slot = ordinal mod size).
    constexpr size_t kSlots = 2 * size_t(kWindow) + 2;
    struct Slot {
        int64_t ordinal = -1;
        size_t record = 0;
    };
    std::vector<Slot> slots(kSlots);
    uint32_t highest = 0;
    int64_t highestOrdinal = 0, largestOrdinal = 0;
    int run = 0;
    auto slotOf = [&](int64_t ordinal) -> Slot& { return slots[size_t(ordinal % int64_t(kSlots))]; };
    auto begin = [&](uint32_t number, size_t i, bool first) {
        if (!first) ++run;
        // Room below a new run's first number for its late packets.
        highestOrdinal = first ? kWindow : largestOrdinal + kWindow + 1;
        largestOrdinal = highestOrdinal;
        highest = number;
        std::fill(slots.begin(), slots.end(), Slot{});
        slotOf(highestOrdinal) = {highestOrdinal, i};
        placed.push_back({i, highestOrdinal, run, LoadWireWord(records[i] + kWireFrame)});
    };
    for (size_t i = 0; i < count; ++i) {
        const uint32_t number = LoadWireWord(records[i] + kWirePacketNumber);
        if (i == 0) {
            begin(number, i, true);
            continue;
        }
        const uint32_t ahead = number - highest, behind = highest - number;
        int64_t ordinal;
        if (ahead != 0 && ahead <= CPacketSequence::kRestartGap)
            ordinal = highestOrdinal + int64_t(ahead);
        else if (behind <= uint32_t(kWindow))
            ordinal = highestOrdinal - int64_t(behind);
        else {
            begin(number, i, false);
            continue;
        }
        Slot& slot = slotOf(ordinal);
        if (slot.ordinal == ordinal) {
            if (SameBytes(records[slot.record], records[i])) {
                STakeKey& key = clock.keys[i];
                key.state = ETakeKeyState::kDuplicate;
                key.sameAs = uint32_t(slot.record);
                ++clock.duplicates;
                continue;
            }
            begin(number, i, false);
            continue;
        }
        slot = {ordinal, i};
        if (ordinal > highestOrdinal) {
            highestOrdinal = ordinal;
            highest = number;
        }
        largestOrdinal = std::max(largestOrdinal, ordinal);
        placed.push_back({i, ordinal, run, LoadWireWord(records[i] + kWireFrame)});
    }
}

// Packets of one group share a frame word; `first` and `last` index `order`.
struct Group {
    size_t first, last;
    int64_t frame;
    int64_t lowest;  // lowest ordinal
    int run;
};

// The runs of records that share a frame word, among those `keep` says, in
// numbering order; `frameOf(k)` is the frame of record k of `order`.
template <typename Keep, typename FrameOf>
std::vector<Group> GroupRuns(const std::vector<Placed>& order, Keep keep, FrameOf frameOf) {
    std::vector<Group> groups;
    for (size_t k = 0; k < order.size(); ++k) {
        if (!keep(k)) continue;
        const Group* back = groups.empty() ? nullptr : &groups.back();
        if (back && order[back->last].word == order[k].word && back->run == order[k].run) {
            groups.back().last = k;
            continue;
        }
        groups.push_back({k, k, frameOf(k), order[k].ordinal, order[k].run});
    }
    return groups;
}

// The packets a frame holds, from successive frames of one second (or of one
// stream of frame numbers): the median step between frame starts, then the
// mean of the steps near it, so that a lost packet or a standing frame
// weighs nothing. 0 when no two frames follow each other.
double PacketsPerFrame(const std::vector<Group>& groups, const std::vector<uint32_t>& secondOf) {
    std::vector<double> steps;
    for (size_t g = 1; g < groups.size(); ++g) {
        const Group &a = groups[g - 1], &b = groups[g];
        if (a.run != b.run || secondOf[g - 1] != secondOf[g] || b.frame <= a.frame) continue;
        steps.push_back(double(b.lowest - a.lowest) / double(b.frame - a.frame));
    }
    if (steps.empty()) return 0;
    std::vector<double> sorted = steps;
    std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
    const double median = sorted[sorted.size() / 2];
    double sum = 0;
    size_t n = 0;
    for (double s : steps)
        if (s >= median / 2 && s <= median * 2) sum += s, ++n;
    return n ? sum / double(n) : median;
}

uint32_t WholeOf(double p) {
    const double r = std::round(p);
    return r >= 1 && std::fabs(p - r) < 0.05 ? uint32_t(r) : 0;
}

// The most common value, the smallest on a tie; `fallback` for none.
int64_t Mode(const std::vector<int64_t>& values, int64_t fallback) {
    std::map<int64_t, size_t> counts;
    for (int64_t v : values) ++counts[v];
    int64_t best = fallback;
    size_t most = 0;
    for (const auto& c : counts)
        if (c.second > most) best = c.first, most = c.second;
    return best;
}

// A sparse stream (25 packets a second under a 30 fps time code) may never
// show a second's last frame: a count just short of a time-code rate is taken
// as that rate.
uint32_t SnapSeen(uint32_t seen) {
    constexpr uint32_t kShortestCount = 20;
    if (seen > kShortestCount)
        for (uint32_t rate : {24u, 25u, 30u})
            if (seen <= rate) return rate;
    return seen;
}

struct TimeCodeWord {
    uint32_t second;  // whole seconds of the day
    uint32_t frames;
};

TimeCodeWord Split(uint32_t word) {
    STimeCode tc;
    DecodeTimeCode(word, tc);
    return {TimeCodeWholeSeconds(tc), tc.frames};
}

bool NextSecond(uint32_t a, uint32_t b) { return b == a + 1 || (a == kSecondsPerDayWhole - 1 && b == 0); }

// The rate a turned time code counts at: where packets come a whole number to
// a frame, the step of the packet numbers from one second's frames to the
// next's says how many frames the second held, lost ones included; otherwise
// the highest frame seen.
uint32_t DecideFramesPerSecond(const std::vector<Placed>& order, uint32_t seen) {
    const std::vector<Group> groups = GroupRuns(
        order, [&](size_t k) { return IsTimeCodeWord(order[k].word); },
        [&](size_t k) { return int64_t(Split(order[k].word).frames); });
    std::vector<uint32_t> secondOf;
    secondOf.reserve(groups.size());
    for (const Group& g : groups) secondOf.push_back(Split(order[g.first].word).second);
    const uint32_t perFrame = WholeOf(PacketsPerFrame(groups, secondOf));
    uint32_t fps = SnapSeen(seen);
    if (perFrame == 0) return fps;
    // Per second of one run: the ordinal its frame 0 would have.
    std::vector<int64_t> starts;
    std::vector<int64_t> estimates;
    size_t g = 0;
    uint32_t previousSecond = 0;
    int64_t previousStart = 0;
    int previousRun = -1;
    while (g < groups.size()) {
        size_t end = g;
        starts.clear();
        while (end < groups.size() && secondOf[end] == secondOf[g] && groups[end].run == groups[g].run) {
            starts.push_back(groups[end].lowest - int64_t(perFrame) * groups[end].frame);
            ++end;
        }
        const int64_t start = Mode(starts, 0);
        if (previousRun == groups[g].run && NextSecond(previousSecond, secondOf[g])) {
            const int64_t step = start - previousStart;
            if (step > 0 && step % int64_t(perFrame) == 0) estimates.push_back(step / int64_t(perFrame));
        }
        previousSecond = secondOf[g];
        previousStart = start;
        previousRun = groups[g].run;
        g = end;
    }
    if (estimates.empty()) return fps;
    const int64_t told = Mode(estimates, 0);
    if (told >= int64_t(seen) && told <= int64_t(kLargestTimeCodeFps)) return uint32_t(told);
    return fps;
}

struct Length {
    uint32_t numerator, denominator;
};

// A frame of the camera's rate.
Length CameraFrame(double rate) {
    if (const uint32_t base = NtscBaseRate(rate)) return {1001, base * 1000};
    if (rate > 0 && std::fabs(rate - std::round(rate)) < 1e-9) return {1, uint32_t(std::round(rate))};
    if (rate > 0) return {1000, uint32_t(std::llround(rate * 1000.0))};
    return {1, 25};
}

// Frames of a take placed: the packets of a frame spread over it, a standing
// frame's packets at the packet rate.
void Spread(const std::vector<Placed>& order, const std::vector<int64_t>& frameOf, const std::vector<bool>& placedHere,
            double perFrame, double packetsPerSecond, const Length& frame, bool spread, STakeClock& clock) {
    const std::vector<Group> groups =
        GroupRuns(order, [&](size_t k) { return bool(placedHere[k]); }, [&](size_t k) { return frameOf[k]; });
    const uint32_t whole = WholeOf(perFrame);
    // Per run: where a frame's first packet lies against the numbers.
    std::map<int, int64_t> phase;
    if (whole >= 2) {
        std::map<int, std::vector<int64_t>> starts;
        for (const Group& g : groups) starts[g.run].push_back(g.lowest - int64_t(whole) * g.frame);
        for (auto& s : starts) phase[s.first] = Mode(s.second, 0);
    }
    const uint32_t slots = perFrame > 1 ? uint32_t(std::ceil(perFrame - 0.05)) : 1;
    const double framesPerPacket =
        packetsPerSecond > 0 ? double(frame.denominator) / double(frame.numerator) / packetsPerSecond : 0;
    for (const Group& g : groups) {
        const int64_t highest = order[g.last].ordinal;
        const bool standing = packetsPerSecond > 0 && double(highest - g.lowest + 1) > packetsPerSecond;
        if (standing) clock.standsStill = true;
        size_t rank = 0;
        for (size_t k = g.first; k <= g.last; ++k) {
            if (!placedHere[k]) continue;
            STakeKey& key = clock.keys[order[k].record];
            key.frame = g.frame;
            const int64_t fromLowest = order[k].ordinal - g.lowest;
            if (standing) {
                key.within = double(fromLowest) * framesPerPacket;
            } else if (spread && whole >= 2) {
                const int64_t place = order[k].ordinal - int64_t(whole) * g.frame - phase[g.run];
                const int64_t at = place >= 0 && place < int64_t(whole) ? place : std::min<int64_t>(fromLowest, whole - 1);
                key.within = double(at) / double(whole);
            } else if (spread && slots >= 2) {
                key.within = double(std::min<int64_t>(fromLowest, slots - 1)) / double(slots);
            } else if (spread && perFrame == 0) {
                // Nothing tells the cadence: the frame's packets share it in order.
                const size_t size = g.last - g.first + 1;
                key.within = size > 1 ? double(rank) / double(size) : 0.0;
            }
            ++rank;
        }
    }
}

}  // namespace

uint32_t NtscBaseRate(double rate) {
    for (uint32_t base : {24u, 30u, 60u})
        if (std::fabs(rate - base * 1000.0 / 1001.0) < 0.005) return base;
    return 0;
}

namespace {

// How frame words become whole frames of the take: a time code at its own
// count (or at the camera's when asked), days at the time code's length.
struct FrameCount {
    bool timeCode = false;    // the take is placed by its time code
    bool counted = true;      // a whole number of frames to the second
    int64_t perSecond = 25;   // frames to a time-code second
    double cameraRate = 25;
    Length cameraFrame{1, 25};
    int64_t dayFrames = 0;

    // The frames of a word since midnight; `within` gets a part left over.
    int64_t Of(uint32_t word, double& within) const {
        within = 0;
        if (!timeCode) return int64_t(word);
        const TimeCodeWord w = Split(word);
        if (counted) return int64_t(w.second) * perSecond + int64_t(w.frames);
        // A time code's frames at an NTSC camera's rate, in that camera's frames.
        const double frames = (double(w.second) + double(w.frames) / cameraRate) * double(cameraFrame.denominator) /
                              double(cameraFrame.numerator);
        const int64_t whole = int64_t(std::floor(frames + 1e-9));
        within = std::max(0.0, frames - double(whole));
        return whole;
    }
    // `f` moved by whole days to lie within half a day of `near`.
    int64_t Nearest(int64_t f, int64_t near) const {
        if (!timeCode || dayFrames <= 0) return f;
        while (f < near - dayFrames / 2) f += dayFrames;
        while (f > near + dayFrames / 2) f -= dayFrames;
        return f;
    }
};

// The time code's rate and the take's frame length, into `clock`.
FrameCount DecideRate(const std::vector<Placed>& order, const STakeClockSettings& settings, STakeClock& clock) {
    uint32_t seen = 0, firstSecond = 0;
    bool turned = false, any = false;
    for (const Placed& p : order) {
        if (!IsTimeCodeWord(p.word)) continue;
        const TimeCodeWord w = Split(p.word);
        seen = std::max(seen, w.frames + 1);
        if (any && w.second != firstSecond) turned = true;
        if (!any) firstSecond = w.second;
        any = true;
    }
    FrameCount count;
    count.timeCode = clock.timeCode = any;
    count.cameraRate = settings.cameraRate > 0 ? settings.cameraRate : 25.0;
    count.cameraFrame = CameraFrame(settings.cameraRate);
    const uint32_t ntscBase = NtscBaseRate(settings.cameraRate);
    const uint32_t cameraCount = ntscBase ? ntscBase : uint32_t(std::max(1.0, std::round(count.cameraRate)));
    Length frame = count.cameraFrame;
    if (any) {
        clock.rateFromTake = turned;
        clock.timeCodeFps = turned ? DecideFramesPerSecond(order, seen)
                                   : (settings.streamFramesPerSecond ? settings.streamFramesPerSecond : cameraCount);
        if (settings.timeCodeRate) {
            clock.ntsc = ntscBase != 0 && clock.timeCodeFps == ntscBase;
            frame = clock.ntsc ? Length{1001, clock.timeCodeFps * 1000} : Length{1, clock.timeCodeFps};
        }
    }
    clock.frameNumerator = frame.numerator;
    clock.frameDenominator = frame.denominator;
    count.counted = settings.timeCodeRate || std::fabs(count.cameraRate - std::round(count.cameraRate)) < 1e-9;
    count.perSecond = settings.timeCodeRate ? int64_t(clock.timeCodeFps) : int64_t(std::round(count.cameraRate));
    count.dayFrames = count.counted ? kSecondsPerDayWhole * std::max<int64_t>(count.perSecond, 1)
                                    : int64_t(std::llround(double(kSecondsPerDayWhole) * count.cameraFrame.denominator /
                                                           count.cameraFrame.numerator));
    return count;
}

// Whole frames of each record of the take's kind, days added through midnight.
void PlaceFrames(const std::vector<Placed>& order, const FrameCount& count, std::vector<int64_t>& frameOf,
                 std::vector<double>& withinOf, std::vector<bool>& placedHere) {
    frameOf.assign(order.size(), 0);
    withinOf.assign(order.size(), 0.0);
    placedHere.assign(order.size(), false);
    bool started = false;
    int64_t previous = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (count.timeCode != IsTimeCodeWord(order[k].word)) continue;  // keyed with the record before it
        const int64_t f = count.Of(order[k].word, withinOf[k]);
        frameOf[k] = started ? count.Nearest(f, previous) : f;
        previous = frameOf[k];
        started = true;
        placedHere[k] = true;
    }
}

// The take's start and its time code: the word given, on the day nearest
// the first key, else the first key.
void PlaceStart(const uint8_t* const* records, const FrameCount& count, bool hasStart, uint32_t startWord,
                STakeClock& clock) {
    const size_t n = clock.keys.size();
    if (clock.firstKeyed < n) clock.start = clock.keys[clock.firstKeyed];
    clock.start.state = ETakeKeyState::kKeyed;
    clock.start.sameAs = 0;
    uint32_t nameWord = clock.firstKeyed < n ? LoadWireWord(records[clock.firstKeyed] + kWireFrame) : 0;
    if (hasStart && IsTimeCodeWord(startWord) == clock.timeCode) {
        nameWord = startWord;
        double within = 0;
        const int64_t f = count.Of(startWord, within);
        clock.start.frame = clock.firstKeyed < n ? count.Nearest(f, clock.start.frame) : f;
        clock.start.within = within;
    }
    if (!DecodeTimeCode(nameWord, clock.startTimeCode)) {
        const uint32_t base = NtscBaseRate(count.cameraRate);
        // A frame number's time code at the camera's count.
        clock.startTimeCode =
            TimeCodeOfFrameCount(nameWord, base ? base : uint32_t(std::max(1.0, std::round(count.cameraRate))));
    }
}

// Records of another kind than the take's keep the time before them; a
// repeat the time of what it repeats.
void KeyTheRest(const std::vector<Placed>& order, const std::vector<bool>& placedHere, STakeClock& clock) {
    const STakeKey* before = nullptr;
    for (size_t k = 0; k < order.size(); ++k) {
        STakeKey& key = clock.keys[order[k].record];
        if (placedHere[k]) {
            before = &key;
            if (clock.firstKeyed == clock.keys.size()) clock.firstKeyed = order[k].record;
        } else if (before) {
            key.frame = before->frame;
            key.within = before->within;
        }
    }
    if (clock.firstKeyed == clock.keys.size() && !order.empty()) clock.firstKeyed = order.front().record;
    for (STakeKey& key : clock.keys)
        if (key.state == ETakeKeyState::kDuplicate) {
            key.frame = clock.keys[key.sameAs].frame;
            key.within = clock.keys[key.sameAs].within;
        }
}

}  // namespace

STakeClock ClockTake(const uint8_t* const* records, size_t count, const STakeClockSettings& settings, bool hasStart,
                     uint32_t startWord) {
    STakeClock clock;
    clock.keys.resize(count);
    clock.firstKeyed = count;
    std::vector<Placed> order;
    Number(records, count, clock, order);
    std::stable_sort(order.begin(), order.end(),
                     [](const Placed& a, const Placed& b) { return a.ordinal < b.ordinal; });
    const FrameCount frames = DecideRate(order, settings, clock);
    std::vector<int64_t> frameOf;
    std::vector<double> withinOf;
    std::vector<bool> placedHere;
    PlaceFrames(order, frames, frameOf, withinOf, placedHere);

    // Packets to a frame and to a second, from the frames that follow each other.
    const std::vector<Group> groups =
        GroupRuns(order, [&](size_t k) { return bool(placedHere[k]); }, [&](size_t k) { return frameOf[k]; });
    const double perFrame = PacketsPerFrame(groups, std::vector<uint32_t>(groups.size(), 0));
    const Length frame{clock.frameNumerator, clock.frameDenominator};
    const double packetsPerSecond =
        perFrame > 0 ? perFrame * double(frame.denominator) / double(frame.numerator) : frames.cameraRate;
    const bool spread = clock.timeCode ? settings.timeCodeRate : true;
    Spread(order, frameOf, placedHere, perFrame, packetsPerSecond, frame, spread, clock);
    for (size_t k = 0; k < order.size(); ++k)
        if (placedHere[k] && withinOf[k] > 0) clock.keys[order[k].record].within += withinOf[k];
    KeyTheRest(order, placedHere, clock);
    PlaceStart(records, frames, hasStart, startWord, clock);
    return clock;
}

int64_t KeyUnits(const STakeClock& clock, const STakeKey& key, int64_t unitsPerSecond) {
    const int64_t perFrameScaled = unitsPerSecond * int64_t(clock.frameNumerator);
    if (clock.frameDenominator != 0 && perFrameScaled % int64_t(clock.frameDenominator) == 0) {
        const int64_t perFrame = perFrameScaled / int64_t(clock.frameDenominator);
        return key.frame * perFrame + int64_t(std::llround(key.within * double(perFrame)));
    }
    const long double seconds = (static_cast<long double>(key.frame) + key.within) * clock.frameNumerator /
                                static_cast<long double>(clock.frameDenominator ? clock.frameDenominator : 1);
    return int64_t(std::llround(seconds * static_cast<long double>(unitsPerSecond)));
}

double KeySecondsBetween(const STakeClock& clock, const STakeKey& from, const STakeKey& to) {
    const double frames = double(to.frame - from.frame) + (to.within - from.within);
    return frames * double(clock.frameNumerator) / double(clock.frameDenominator ? clock.frameDenominator : 1);
}

}  // namespace NVerimast
