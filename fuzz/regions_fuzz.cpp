// Region solving: whatever the attachments, the solve ends with rectangles
// of no negative size or with an error, and the order regions were added in
// changes neither the outcome nor any region's rectangle.
#include <fbsdk/fbregions.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>

using namespace ORSDK2015;

namespace {
constexpr int kMaxRegions = 12;

class Bytes {
public:
    Bytes(const std::uint8_t* pData, std::size_t pSize) : mData(pData), mSize(pSize) {}
    std::uint8_t Next() { return mPos < mSize ? mData[mPos++] : 0; }
    bool Empty() const { return mPos >= mSize; }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mPos = 0;
};

FBRegionAttach Attach(Bytes& b, int pCount) {
    static const float kMult[] = {1.0f, 0.5f, 0.0f, -1.0f, 2.0f, 1.0f / 3.0f};
    FBRegionAttach a;
    std::uint8_t kind = b.Next();
    std::uint32_t raw = static_cast<std::uint32_t>(b.Next()) << 8 | b.Next();
    if (kind & 0x80) raw = raw << 16 | static_cast<std::uint32_t>(b.Next()) << 8 | b.Next();
    a.value = (kind & 0x80) ? static_cast<int>(raw) : static_cast<std::int16_t>(raw) % 2000;
    a.type = static_cast<FBAttachType>(b.Next() % 8);
    int ref = b.Next() % (pCount + 2);
    if (ref < pCount) a.reference = "R" + std::to_string(ref);
    if (ref == pCount) a.reference = "Missing";
    a.multiplier = kMult[b.Next() % 6];
    return a;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t pSize) {
    Bytes b(pData, pSize);
    int count = 1 + b.Next() % kMaxRegions;
    int w = b.Next() * 4, h = b.Next() * 2;
    std::vector<FBRegionPlacement> regions;
    for (int i = 0; i < count; ++i) {
        FBRegionPlacement r;
        r.name = "R" + std::to_string(i);
        r.x = Attach(b, count);
        r.y = Attach(b, count);
        r.w = Attach(b, count);
        r.h = Attach(b, count);
        regions.push_back(r);
    }
    std::vector<FBRegionRect> rects, reversedRects;
    std::string error, reversedError;
    bool ok = FBSolveRegions(regions, w, h, rects, error);
    std::vector<FBRegionPlacement> reversed(regions.rbegin(), regions.rend());
    bool reversedOk = FBSolveRegions(reversed, w, h, reversedRects, reversedError);
    if (ok != reversedOk) std::abort();
    if (!ok) {
        if (error.empty() || !rects.empty()) std::abort();
        return 0;
    }
    if (rects.size() != regions.size()) std::abort();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        if (rects[i].w < 0 || rects[i].h < 0) std::abort();
        if (!(rects[i] == reversedRects[rects.size() - 1 - i])) std::abort();
    }
    return 0;
}
