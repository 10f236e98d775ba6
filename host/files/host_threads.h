// Work the file service spreads over a few threads of its own: the host may
// start threads where a plug-in may not, and a scene's arrays and curves are
// independent of each other.
#pragma once

#include <cstddef>
#include <functional>

namespace orhost {
namespace fbx {

// How many threads `pJobs` independent jobs are worth: one (the caller's)
// unless `pWorthIt`, else at most the cores this process may run on (its
// affinity) and no more than memory can feed.
unsigned ThreadsFor(std::size_t pJobs, bool pWorthIt);

// At most pMost threads from now on (0: no limit of the caller's), for
// measuring the work on one thread beside the work spread out.
void LimitThreads(unsigned pMost);

// Runs `pWork` on the caller's thread and on pThreads - 1 more, and waits for
// them all; each call takes its jobs from a counter of its own. Where a
// thread cannot be started, the others (the caller's at least) do its share.
void RunOnThreads(unsigned pThreads, const std::function<void()>& pWork);

}  // namespace fbx
}  // namespace orhost
