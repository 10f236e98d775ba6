#include "state.h"

#include "platform/platform.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>

namespace ORSDK2015 {

// ---- FBFCurve -----------------------------------------------------------------

namespace {
bool KeyBefore(const FBFCurveKey& a, const FBFCurveKey& b) { return a.time < b.time; }

// Sorted by time, the later of two keys at one time kept, in place.
void Order(std::vector<FBFCurveKey>& keys) {
  // Keys mostly arrive in time order, one per time (recorded takes): that
  // case is one pass that moves nothing.
  auto tie = std::adjacent_find(keys.begin(), keys.end(),
                                [](const FBFCurveKey& a, const FBFCurveKey& b) { return !(a.time < b.time); });
  if (tie == keys.end()) return;
  if (!std::is_sorted(tie, keys.end(), KeyBefore)) {
    std::stable_sort(keys.begin(), keys.end(), KeyBefore);
    tie = keys.begin();
  }
  auto out = tie;
  for (auto k = tie + 1; k != keys.end(); ++k) {
    if (out->time == k->time)
      *out = *k;
    else
      *++out = *k;
  }
  keys.erase(out + 1, keys.end());
}

bool HasKeyAt(const std::vector<FBFCurveKey>& k, const FBTime& t) {
  auto it = std::lower_bound(k.begin(), k.end(), FBFCurveKey{t, 0.0, kFBInterpolationConstant, kFBTangentModeAuto},
                             KeyBefore);
  return it != k.end() && it->time == t;
}

double Slope(const std::vector<FBFCurveKey>& k, std::size_t i) {
  if (k[i].tangentMode == kFBTangentModeFlat || i == 0 || i + 1 >= k.size()) return 0.0;
  double dt = (k[i + 1].time - k[i - 1].time).GetSecondDouble();
  return dt > 0.0 ? (k[i + 1].value - k[i - 1].value) / dt : 0.0;
}

double EvaluateSorted(const std::vector<FBFCurveKey>& k, const FBTime& t) {
  if (k.empty()) return 0.0;
  if (t <= k.front().time) return k.front().value;
  if (t >= k.back().time) return k.back().value;
  auto it = std::upper_bound(k.begin(), k.end(), FBFCurveKey{t, 0.0, kFBInterpolationConstant, kFBTangentModeAuto},
                             KeyBefore);
  std::size_t i = static_cast<std::size_t>(it - k.begin()) - 1;
  const FBFCurveKey& a = k[i];
  const FBFCurveKey& b = k[i + 1];
  double span = (b.time - a.time).GetSecondDouble();
  double u = (t - a.time).GetSecondDouble() / span;
  switch (a.interpolation) {
    case kFBInterpolationConstant: return a.value;
    case kFBInterpolationLinear: return a.value + (b.value - a.value) * u;
    default: {
      double m0 = Slope(k, i) * span, m1 = Slope(k, i + 1) * span;
      double u2 = u * u, u3 = u2 * u;
      return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * b.value + (u3 - u2) * m1;
    }
  }
}
}  // namespace

namespace {
std::atomic<std::size_t> gCurvesWithKeys{0};
}  // namespace

namespace detail {
bool AnyCurveHasKeys() { return gCurvesWithKeys.load(std::memory_order_relaxed) != 0; }
}  // namespace detail

namespace {
// From this many keys a live curve grows into a buffer filled ahead.
constexpr std::size_t kGrowAheadFrom = 4096;
// Keys copied into the next buffer for each live key: the next is twice the
// size, so that by the time the current one is full it holds them all.
constexpr std::size_t kCopiedPerKey = 3;
// Live keys between two releases of a buffer a curve grew out of: the
// curves of a take fill up in the same evaluation, and freeing all their
// old buffers at once would stall it as the copy did.
constexpr std::size_t kKeysPerRelease = 64;
// Key memory from this size on is asked for in large pages.
constexpr std::size_t kLargePagesFrom = std::size_t(2) << 20;

struct Retired {
  std::vector<std::vector<FBFCurveKey>> buffers;
  std::size_t keysSinceRelease = 0;
};
Retired& RetiredBuffers() {
  static Retired* retired = new Retired;  // never destroyed: curves may outlive statics
  return *retired;
}
}  // namespace

void FBFCurve::DropNext() {
  if (mNext.capacity() > 0) std::vector<FBFCurveKey>().swap(mNext);
}

void FBFCurve::AppendLive(const FBFCurveKey& pKey) {
  Retired& retired = RetiredBuffers();
  if (mKeys.size() == mKeys.capacity() && !mKeys.empty() && mNext.size() == mKeys.size() &&
      mNext.capacity() > mKeys.size()) {
    mKeys.swap(mNext);
    retired.buffers.push_back(std::move(mNext));
    mNext = std::vector<FBFCurveKey>();
  }
  mKeys.push_back(pKey);
  if (mKeys.capacity() >= kGrowAheadFrom) {
    if (mNext.capacity() < 2 * mKeys.capacity()) {
      DropNext();
      mNext.reserve(2 * mKeys.capacity());  // untouched memory: mapped as it is filled
    }
    const std::size_t upTo = std::min(mKeys.size(), mNext.size() + kCopiedPerKey + 1);
    mNext.insert(mNext.end(), mKeys.begin() + static_cast<std::ptrdiff_t>(mNext.size()),
                 mKeys.begin() + static_cast<std::ptrdiff_t>(upTo));
  }
  if (++retired.keysSinceRelease >= kKeysPerRelease && !retired.buffers.empty()) {
    retired.buffers.pop_back();
    retired.keysSinceRelease = 0;
  }
}

FBFCurve::FBFCurve(const FBFCurve& pOther)
    : mKeys(pOther.mKeys), mEditDepth(pOther.mEditDepth), mInOrder(pOther.mInOrder) {
  Recount();
}

FBFCurve& FBFCurve::operator=(const FBFCurve& pOther) {
  DropNext();
  mKeys = pOther.mKeys;
  mEditDepth = pOther.mEditDepth;
  mInOrder = pOther.mInOrder;
  Recount();
  return *this;
}

FBFCurve::~FBFCurve() {
  if (mCounted) gCurvesWithKeys.fetch_sub(1, std::memory_order_relaxed);
}

void FBFCurve::Recount() {
  bool has = !mKeys.empty();
  if (has == mCounted) return;
  mCounted = has;
  if (has)
    gCurvesWithKeys.fetch_add(1, std::memory_order_relaxed);
  else
    gCurvesWithKeys.fetch_sub(1, std::memory_order_relaxed);
}

void FBFCurve::KeyClear() {
  DropNext();
  mKeys.clear();
  Recount();
}

void FBFCurve::EditBegin(int pKeyCount) {
  DropNext();
  if (pKeyCount > 0 && mKeys.capacity() < mKeys.size() + static_cast<std::size_t>(pKeyCount)) {
    mKeys.reserve(mKeys.size() + static_cast<std::size_t>(pKeyCount));
    if (mKeys.capacity() * sizeof(FBFCurveKey) >= kLargePagesFrom)
      platform::AskLargePages(mKeys.data(), mKeys.capacity() * sizeof(FBFCurveKey));
  }
  if (mEditDepth++ == 0) mInOrder = true;
}

void FBFCurve::EditEnd(int) {
  if (mEditDepth <= 0) {
    host::Log("FBFCurve::EditEnd without EditBegin");
    return;
  }
  if (--mEditDepth == 0) Sort();
}

void FBFCurve::Sort() {
  if (!mInOrder) Order(mKeys);
  mInOrder = true;
  Recount();
}

namespace {
// A curve keeps its values as the scene file does, in single precision: a
// value beyond it would come back from the file as infinity.
bool Holdable(double pValue) { return std::isfinite(pValue) && std::fabs(pValue) <= FLT_MAX; }
}  // namespace

int FBFCurve::KeyAdd(const FBTime& pTime, double pValue, FBInterpolation pInterpolation, FBTangentMode pTangentMode) {
  if (pTime.IsInfinite() || !Holdable(pValue)) {
    host::Log("FBFCurve::KeyAdd: refused a key at %s with value %g", pTime.GetTimeString().c_str(), pValue);
    return -1;
  }
  FBFCurveKey key{pTime, pValue, pInterpolation, pTangentMode};
  if (mEditDepth > 0) {
    // Keys added in time order (recorded takes, files) need no sort at the end.
    if (!mKeys.empty() && !(mKeys.back().time < pTime)) mInOrder = false;
    mKeys.push_back(key);
    if (!mCounted) Recount();
    return -1;
  }
  if (mKeys.empty() || mKeys.back().time < pTime) {
    AppendLive(key);
    Recount();
    return KeyGetCount() - 1;
  }
  DropNext();
  auto it = std::lower_bound(mKeys.begin(), mKeys.end(), key, KeyBefore);
  if (it != mKeys.end() && it->time == pTime)
    *it = key;
  else
    it = mKeys.insert(it, key);
  Recount();
  return static_cast<int>(it - mKeys.begin());
}

bool FBFCurve::KeyRemove(int pIndex) {
  if (pIndex < 0 || pIndex >= KeyGetCount()) return false;
  DropNext();
  mKeys.erase(mKeys.begin() + pIndex);
  Recount();
  return true;
}

const FBFCurveKey* FBFCurve::KeyGet(int pIndex) const {
  return pIndex >= 0 && pIndex < KeyGetCount() ? &mKeys[static_cast<std::size_t>(pIndex)] : nullptr;
}

bool FBFCurve::KeyReplaceBy(const FBFCurve& pSource, const FBTime& pStart, const FBTime& pStop, bool pUseExactGivenSpan,
                            bool pKeyStartEndOnNoKey) {
  if (mEditDepth > 0) {
    host::Log("FBFCurve::KeyReplaceBy inside an edit bracket");
    return false;
  }
  // Outside its edit bracket a curve's keys are in order already.
  std::vector<FBFCurveKey> copy;
  if (pSource.mEditDepth > 0 || &pSource == this) {
    copy = pSource.mKeys;
    Order(copy);
  }
  const std::vector<FBFCurveKey>& src = copy.empty() ? pSource.mKeys : copy;
  FBTime lo = pStart, hi = pStop;
  if (!pUseExactGivenSpan) {
    if (src.empty()) return true;
    lo = std::max(lo, src.front().time);
    hi = std::min(hi, src.back().time);
  }
  if (lo > hi) return false;
  DropNext();
  FBFCurveKey edge[2];
  bool keyEdge[2] = {false, false};
  if (pKeyStartEndOnNoKey && !mKeys.empty()) {
    const FBTime at[2] = {lo, hi};
    for (int e = 0; e < 2; ++e) {
      if (at[e].IsInfinite() || (e == 1 && keyEdge[0] && lo == hi) || HasKeyAt(src, at[e])) continue;
      edge[e] = {at[e], EvaluateSorted(mKeys, at[e]), kFBInterpolationCubic, kFBTangentModeAuto};
      keyEdge[e] = true;
    }
  }
  // Old keys before the span, the lower edge, the source's keys in the span,
  // the upper edge, old keys after: in order as they are put.
  const FBFCurveKey loKey{lo, 0.0, kFBInterpolationConstant, kFBTangentModeAuto};
  const FBFCurveKey hiKey{hi, 0.0, kFBInterpolationConstant, kFBTangentModeAuto};
  auto before = std::lower_bound(mKeys.begin(), mKeys.end(), loKey, KeyBefore);
  auto after = std::upper_bound(before, mKeys.end(), hiKey, KeyBefore);
  auto from = std::lower_bound(src.begin(), src.end(), loKey, KeyBefore);
  auto to = std::upper_bound(from, src.end(), hiKey, KeyBefore);
  const std::size_t count = static_cast<std::size_t>((before - mKeys.begin()) + (to - from) + (mKeys.end() - after)) +
                            (keyEdge[0] ? 1 : 0) + (keyEdge[1] ? 1 : 0);
  auto fill = [&](std::vector<FBFCurveKey>& out) {
    if (keyEdge[0]) out.push_back(edge[0]);
    out.insert(out.end(), from, to);
    if (keyEdge[1]) out.push_back(edge[1]);
  };
  if (before == mKeys.begin() && after == mKeys.end()) {
    // Every old key is replaced: the curve's own memory takes the new ones.
    mKeys.clear();
    mKeys.reserve(count);
    fill(mKeys);
  } else {
    std::vector<FBFCurveKey> out;
    out.reserve(count);
    out.insert(out.end(), mKeys.begin(), before);
    fill(out);
    out.insert(out.end(), after, mKeys.end());
    mKeys.swap(out);
  }
  Recount();
  return true;
}

double FBFCurve::Evaluate(const FBTime& pTime) const {
  if (mEditDepth > 0) {
    std::vector<FBFCurveKey> keys = mKeys;
    Order(keys);
    return EvaluateSorted(keys, pTime);
  }
  return EvaluateSorted(mKeys, pTime);
}

// ---- FBAnimationNode ----------------------------------------------------------

FBAnimationNode* FBAnimationNode::NodeList::operator[](int pIndex) const {
  return pIndex >= 0 && pIndex < GetCount() ? mNodes[static_cast<std::size_t>(pIndex)].get() : nullptr;
}

FBAnimationNode::FBAnimationNode(const char* pName, int pDataCount, bool pWithCurves)
    : mName(pName ? pName : ""), mDataCount(pDataCount < 1 ? 1 : pDataCount) {
  if (mDataCount == 1) {
    if (pWithCurves) {
      mCurve = std::make_unique<FBFCurve>();
      FCurve = mCurve.get();
    }
  } else {
    static const char* const kAxes[] = {"X", "Y", "Z", "W"};
    for (int i = 0; i < mDataCount; ++i) {
      std::string child = i < 4 ? kAxes[i] : std::to_string(i);
      Nodes.mNodes.push_back(std::make_unique<FBAnimationNode>(child.c_str(), 1, pWithCurves));
    }
  }
  mWritten.assign(static_cast<std::size_t>(mDataCount), 0.0);
}

FBAnimationNode::~FBAnimationNode() = default;

bool FBAnimationNode::KeyAdd(const FBTime& pTime, const double* pData, FBInterpolation pInterpolation,
                             FBTangentMode pTangentMode) {
  if (!pData) return false;
  if (FCurve) return FCurve->KeyAdd(pTime, pData[0], pInterpolation, pTangentMode) >= 0 || FCurve->IsEditing();
  if (Nodes.GetCount() == 0) return false;
  // Every channel or none: a key on some axes only would leave the others
  // at whatever they held.
  for (int i = 0; i < Nodes.GetCount(); ++i)
    if (!pTime.IsInfinite() && !Holdable(pData[i])) {
      host::Log("node \"%s\": refused a key at %s: %g is not a value a curve holds", GetName(),
                pTime.GetTimeString().c_str(), pData[i]);
      return false;
    }
  bool ok = true;
  for (int i = 0; i < Nodes.GetCount(); ++i)
    ok = Nodes[i]->KeyAdd(pTime, pData + i, pInterpolation, pTangentMode) && ok;
  return ok;
}

int FBAnimationNode::KeyCount() const {
  if (FCurve) return FCurve->KeyGetCount();
  int n = 0;
  for (int i = 0; i < Nodes.GetCount(); ++i) n = std::max(n, Nodes[i]->KeyCount());
  return n;
}

bool FBAnimationNode::WriteData(const double* pData, FBEvaluateInfo* pInfo) {
  if (!pData || !pInfo) return false;
  for (int i = 0; i < mDataCount; ++i)
    if (!std::isfinite(pData[i])) {
      host::Log("node \"%s\": refused a non-finite value", GetName());
      return false;
    }
  std::copy(pData, pData + mDataCount, mWritten.begin());
  mWrittenId = pInfo->GetEvaluationId();
  mEverWritten = true;
  return true;
}

bool FBAnimationNode::ReadData(double* pData, FBEvaluateInfo* pInfo) const {
  if (!pData) return false;
  if (IsWritten(pInfo)) {
    std::copy(mWritten.begin(), mWritten.end(), pData);
    return true;
  }
  return ReadData(pData, pInfo ? pInfo->GetLocalTime() : detail::State().localTime);
}

bool FBAnimationNode::ReadData(double* pData, const FBTime& pTime) const {
  if (!pData) return false;
  if (FCurve) {
    pData[0] = FCurve->Evaluate(pTime);
    return true;
  }
  if (Nodes.GetCount() == 0) return false;
  for (int i = 0; i < Nodes.GetCount(); ++i)
    if (!Nodes[i]->ReadData(pData + i, pTime)) return false;
  return true;
}

FBProperty* FBAnimationNode::GetTarget() const { return static_cast<FBProperty*>(mTarget.GetPlug()); }

FBAnimationNode* FBAnimationNode::GetAnimationToRecord() const {
  FBProperty* t = GetTarget();
  return t ? t->GetAnimationNode() : nullptr;
}

bool FBAnimationNode::GetLastWritten(double* pData) const {
  if (!mEverWritten || !pData) return false;
  std::copy(mWritten.begin(), mWritten.end(), pData);
  return true;
}

// ---- FBPlayerControl ----------------------------------------------------------

namespace {
bool GetPlaying(HIObject) { return detail::State().playing; }
bool GetRecording(HIObject) { return detail::State().recordMode; }
bool GetPlotting(HIObject) { return detail::State().plotting; }
FBTime GetLoopStart(HIObject) { return detail::State().loopStart; }
FBTime GetLoopStop(HIObject) { return detail::State().loopStop; }
bool GetLoopActive(HIObject) { return detail::State().loopActive; }
void SetLoopStart(HIObject, FBTime t) {
  if (!t.IsInfinite()) detail::State().loopStart = t;
}
void SetLoopStop(HIObject, FBTime t) {
  if (!t.IsInfinite()) detail::State().loopStop = t;
}
void SetLoopActive(HIObject, bool on) { detail::State().loopActive = on; }
}  // namespace

FBPlayerControl::FBPlayerControl() {
  IsPlaying.CreateInternal(nullptr, "IsPlaying", &GetPlaying);
  IsRecording.CreateInternal(nullptr, "IsRecording", &GetRecording);
  IsPlotting.CreateInternal(nullptr, "IsPlotting", &GetPlotting);
  LoopStart.CreateInternal(nullptr, "LoopStart", &GetLoopStart, &SetLoopStart);
  LoopStop.CreateInternal(nullptr, "LoopStop", &GetLoopStop, &SetLoopStop);
  LoopActive.CreateInternal(nullptr, "LoopActive", &GetLoopActive, &SetLoopActive);
  for (FBProperty* p : {static_cast<FBProperty*>(&IsPlaying), static_cast<FBProperty*>(&IsRecording),
                        static_cast<FBProperty*>(&IsPlotting)})
    p->ModifyPropertyFlag(kFBPropertyFlagReadOnly, true);
}

FBPlayerControl& FBPlayerControl::TheOne() {
  static FBPlayerControl* one = new FBPlayerControl;
  return *one;
}

bool FBPlayerControl::Play() {
  detail::State().playing = true;
  return true;
}

bool FBPlayerControl::Stop() {
  detail::HostState& s = detail::State();
  // Stopping a recorded take ends record mode too.
  if (s.playing && s.recordMode) s.recordMode = false;
  s.playing = false;
  return true;
}

bool FBPlayerControl::Goto(const FBTime& pTime) {
  if (pTime.IsInfinite()) return false;
  detail::State().localTime = pTime;
  return true;
}

bool FBPlayerControl::Record(bool pOn) {
  detail::State().recordMode = pOn;
  return true;
}

void FBPlayerControl::SetTransportFps(FBTimeMode pMode) {
  if (pMode != kFBTimeModeDefault) detail::State().fps = FBTime::ResolveMode(pMode);
}
FBTimeMode FBPlayerControl::GetTransportFps() const { return detail::State().fps; }

}  // namespace ORSDK2015
