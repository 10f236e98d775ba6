// Where an animated model goes: the world positions of its origin at its
// translation keys, which the viewer draws as the model's path (a camera's
// move, a take read back).
#pragma once

#include <fbsdk/fbsdk.h>

#include <vector>

namespace orhost {
namespace viewer {

// More keys than a pane has pixels across show no more of a path.
constexpr int kMaxPathPoints = 4096;

// pPoints: the model's world position at each key time of its "Lcl
// Translation" curves, in time order, its parents evaluated at that time
// too; at most kMaxPathPoints of them, evenly spread over the keys, the
// first and last kept. Empty for a model whose translation has fewer than
// two key times.
void ModelPath(ORSDK2015::FBModel& pModel, std::vector<ORSDK2015::FBVector3d>& pPoints);

}  // namespace viewer
}  // namespace orhost
