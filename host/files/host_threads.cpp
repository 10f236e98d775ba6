#include "host_threads.h"

#include "allowed_cores.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace orhost {
namespace fbx {

namespace {

// Inflating and filling keys are bound by memory beyond a few threads.
constexpr unsigned kMaxThreads = 8;

std::atomic<unsigned> gThreadLimit{0};

}  // namespace

void LimitThreads(unsigned pMost) { gThreadLimit.store(pMost, std::memory_order_relaxed); }

unsigned ThreadsFor(std::size_t pJobs, bool pWorthIt) {
  if (!pWorthIt || pJobs < 2) return 1;
  // The cores this process may use, asked each time: its affinity can change.
  unsigned most = std::min(AllowedCores(), kMaxThreads);
  if (unsigned limit = gThreadLimit.load(std::memory_order_relaxed)) most = std::min(most, limit);
  return static_cast<unsigned>(std::min<std::size_t>(most, pJobs));
}

void RunOnThreads(unsigned pThreads, const std::function<void()>& pWork) {
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < pThreads; ++t) {
    try {
      helpers.emplace_back(pWork);
    } catch (...) {
      break;
    }
  }
  pWork();
  for (std::thread& t : helpers) t.join();
}

}  // namespace fbx
}  // namespace orhost
