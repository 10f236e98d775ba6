/*
 * Turns regions whose edges and sizes are attached to one another, or to the parent, into pixel
 * rectangles. Each call builds one solver, which indexes the names and then visits the regions
 * depth first, so that a rectangle is computed only after those it depends on. Unknown names,
 * duplicates, cycles and attachments across axes end the run with a message and an empty result.
 */
#include <fbsdk/fbregions.h>

#include <cmath>
#include <algorithm>
#include <map>

namespace ORSDK2015 {

namespace {

enum class Axis { X, Y };

const char* TypeName(FBAttachType t) {
  switch (t) {
    case kFBAttachLeft: return "left";
    case kFBAttachRight: return "right";
    case kFBAttachTop: return "top";
    case kFBAttachBottom: return "bottom";
    case kFBAttachWidth: return "width";
    case kFBAttachHeight: return "height";
    case kFBAttachCenter: return "center";
    case kFBAttachNone: return "none";
  }
  return "?";
}

// Left, right and width serve only X and width; top, bottom and height serve only Y and height.
// Center and none fit both, so a height attached to a width is refused.
bool FitsAxis(FBAttachType t, Axis a) {
  switch (t) {
    case kFBAttachLeft:
    case kFBAttachRight:
    case kFBAttachWidth: return a == Axis::X;
    case kFBAttachTop:
    case kFBAttachBottom:
    case kFBAttachHeight: return a == Axis::Y;
    case kFBAttachCenter:
    case kFBAttachNone: return true;
  }
  return false;
}

// The reference's coordinate an attachment reads, before the multiplier.
double Edge(const FBRegionRect& r, FBAttachType t) {
  switch (t) {
    case kFBAttachLeft: return r.x;
    case kFBAttachRight: return r.Right();
    case kFBAttachTop: return r.y;
    case kFBAttachBottom: return r.Bottom();
    case kFBAttachWidth: return r.w;
    case kFBAttachHeight: return r.h;
    case kFBAttachCenter: return 0.0;  // per axis, below
    case kFBAttachNone: return 0.0;
  }
  return 0.0;
}

// Pixels stay far from int's limits, so edges and sizes never overflow.
constexpr double kLimit = 1 << 24;
// The clamp comes before the conversion, as a huge double would not fit an integer. Halves round
// away from zero: 2.5 gives 3 and -2.5 gives -3.
int Round(double v) { return static_cast<int>(std::lround(std::clamp(v, -kLimit, kLimit))); }

class Solver {
 public:
  Solver(const std::vector<FBRegionPlacement>& pRegions, int pWidth, int pHeight)
      : mRegions(pRegions), mParent{0, 0, pWidth, pHeight} {}

  bool Run(std::vector<FBRegionRect>& pRects, std::string& pError) {
    // All names are indexed before any region is visited, because a region may refer to one that
    // comes later in the list.
    for (std::size_t i = 0; i < mRegions.size(); ++i) {
      const std::string& n = mRegions[i].name;
      if (n.empty()) return Fail("a region has no name", pError);
      if (!mIndex.emplace(n, i).second) return Fail("two regions are named \"" + n + "\"", pError);
    }
    mState.assign(mRegions.size(), 0);
    mRects.assign(mRegions.size(), FBRegionRect{});
    for (std::size_t i = 0; i < mRegions.size(); ++i)
      if (!Visit(i, pError)) return false;
    // Copied out only when every region is solved, so a caller never receives a partial layout.
    pRects = mRects;
    return true;
  }

 private:
  bool Fail(const std::string& pWhy, std::string& pError) {
    pError = pWhy;
    return false;
  }

  // Depth first: a region is solved once every region it refers to is.
  bool Visit(std::size_t i, std::string& pError) {
    if (mState[i] == 2) return true;
    const FBRegionPlacement& r = mRegions[i];
    if (mState[i] == 1) {
      std::string chain;
      // The message starts where the cycle does, not at the region first visited. With C, A, B on
      // the stack and B referring to A, it reads "A" -> "B" -> "A".
      for (auto it = std::find(mStack.begin(), mStack.end(), i); it != mStack.end(); ++it)
        chain += "\"" + mRegions[*it].name + "\" -> ";
      return Fail("regions refer to each other in a cycle: " + chain + "\"" + r.name + "\"", pError);
    }
    mState[i] = 1;
    mStack.push_back(i);
    const FBRegionAttach* parts[4] = {&r.x, &r.y, &r.w, &r.h};
    static const char* const kPart[4] = {"X", "Y", "width", "height"};
    for (int p = 0; p < 4; ++p) {
      const FBRegionAttach& a = *parts[p];
      Axis axis = (p == 0 || p == 2) ? Axis::X : Axis::Y;
      if (!FitsAxis(a.type, axis))
        return Fail("region \"" + r.name + "\": its " + kPart[p] + " cannot attach to a " + TypeName(a.type) + " edge",
                    pError);
      // An empty reference means the parent rectangle, which is known from the start and needs no
      // visit.
      if (a.reference.empty() || a.type == kFBAttachNone) continue;
      auto found = mIndex.find(a.reference);
      if (found == mIndex.end())
        return Fail(
            "region \"" + r.name + "\": its " + kPart[p] + " refers to the unknown region \"" + a.reference + "\"",
            pError);
      if (!Visit(found->second, pError)) return false;
    }
    mStack.pop_back();
    mRects[i] = Place(r);
    mState[i] = 2;
    return true;
  }

  // Valid only once Visit has checked the name and solved that region; an earlier call would read
  // an empty rectangle.
  const FBRegionRect& Ref(const FBRegionAttach& a) const {
    return a.reference.empty() ? mParent : mRects[mIndex.at(a.reference)];
  }

  // With a parent 400 wide, a center attachment with multiplier 1 and value -50 gives 200 - 50 =
  // 150. Without an attachment the value itself is the position.
  double Position(const FBRegionAttach& a, Axis axis) const {
    if (a.type == kFBAttachNone) return a.value;
    const FBRegionRect& ref = Ref(a);
    double edge =
        a.type == kFBAttachCenter ? (axis == Axis::X ? ref.x + ref.w / 2.0 : ref.y + ref.h / 2.0) : Edge(ref, a.type);
    return edge * a.multiplier + a.value;
  }

  // Attached to an edge, the size is the distance from the start to that edge. With the right edge
  // at 400, value -10 and start 20, the width is 390 - 20 = 370.
  double Size(const FBRegionAttach& a, Axis axis, double start) const {
    if (a.type == kFBAttachNone) return a.value;
    if (a.type == kFBAttachWidth || a.type == kFBAttachHeight) return Edge(Ref(a), a.type) * a.multiplier + a.value;
    return Position(a, axis) - start;
  }

  FBRegionRect Place(const FBRegionPlacement& r) const {
    // The unrounded start is passed to Size, so rounding happens once per number. With x at 10.4
    // and the right edge at 100, the width is 89.6, stored as 90.
    double x = Position(r.x, Axis::X);
    double y = Position(r.y, Axis::Y);
    FBRegionRect out;
    out.x = Round(x);
    out.y = Round(y);
    // A parent too small for what is attached to it leaves the region empty.
    out.w = std::max(0, Round(Size(r.w, Axis::X, x)));
    out.h = std::max(0, Round(Size(r.h, Axis::Y, y)));
    return out;
  }

  // Refers to the caller's vector, which must outlive the solver.
  const std::vector<FBRegionPlacement>& mRegions;
  FBRegionRect mParent;
  std::map<std::string, std::size_t> mIndex;
  std::vector<int> mState;  // 0 not seen, 1 on the stack, 2 solved
  std::vector<std::size_t> mStack;
  std::vector<FBRegionRect> mRects;
};

}  // namespace

bool FBSolveRegions(const std::vector<FBRegionPlacement>& pRegions, int pWidth, int pHeight,
                    std::vector<FBRegionRect>& pRects, std::string& pError) {
  // Cleared first, so a failed run does not leave an earlier layout behind.
  pRects.clear();
  return Solver(pRegions, pWidth, pHeight).Run(pRects, pError);
}

}  // namespace ORSDK2015
