#include "model_path.h"

#include <algorithm>
#include <iterator>

using namespace ORSDK2015;

namespace orhost {
namespace viewer {

namespace {
// The key times of every curve under pNode, merged in order, each once.
void KeyTimes(const FBAnimationNode& pNode, std::vector<FBTime>& pTimes) {
  std::vector<FBTime> curve, merged;
  auto addCurve = [&](const FBFCurve& c) {
    curve.clear();
    for (int k = 0; k < c.KeyGetCount(); ++k) curve.push_back(c.KeyGet(k)->time);
    merged.clear();
    std::set_union(pTimes.begin(), pTimes.end(), curve.begin(), curve.end(), std::back_inserter(merged));
    pTimes.swap(merged);
  };
  if (pNode.FCurve) addCurve(*pNode.FCurve);
  for (int i = 0; i < pNode.Nodes.GetCount(); ++i)
    if (const FBAnimationNode* child = pNode.Nodes[i])
      if (child->FCurve) addCurve(*child->FCurve);
}
}  // namespace

void ModelPath(FBModel& pModel, std::vector<FBVector3d>& pPoints) {
  pPoints.clear();
  const FBAnimationNode* node = pModel.Translation.GetAnimationNode();
  if (!node || node->KeyCount() == 0) return;
  std::vector<FBTime> times;
  KeyTimes(*node, times);
  const std::size_t n = times.size();
  if (n < 2) return;
  const std::size_t count = std::min<std::size_t>(n, kMaxPathPoints);
  pPoints.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Evenly over the keys: the first at 0, the last at n - 1.
    const FBTime& t = times[count == n ? i : i * (n - 1) / (count - 1)];
    FBEvaluateInfo at(t, t, true, 0);
    FBMatrix g;
    pModel.GetMatrix(g, kModelTransformation, true, &at);
    pPoints.emplace_back(g(0, 3), g(1, 3), g(2, 3));
  }
}

}  // namespace viewer
}  // namespace orhost
