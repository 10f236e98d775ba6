#include "host_threads.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace orhost {
namespace fbx {

namespace {

// Inflating and filling keys are bound by memory beyond a few threads.
constexpr unsigned kMaxThreads = 8;

}  // namespace

unsigned ThreadsFor(std::size_t pJobs, bool pWorthIt) {
  if (!pWorthIt || pJobs < 2) return 1;
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::min<std::size_t>({cores, kMaxThreads, pJobs}));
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
