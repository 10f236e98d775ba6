// The file service's threads are sized by the cores the process may run on,
// not by the machine's: a narrowed affinity (as `taskset` sets) narrows them.
#include "host_threads.h"

#include <gtest/gtest.h>

#include <thread>

#if defined(__linux__)
#include <sched.h>

namespace {

// The first `n` cores of the calling thread's affinity; false if it has fewer.
bool NarrowTo(int n) {
  cpu_set_t now, narrow;
  CPU_ZERO(&now);
  CPU_ZERO(&narrow);
  if (sched_getaffinity(0, sizeof now, &now) != 0) return false;
  int kept = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && kept < n; ++cpu)
    if (CPU_ISSET(cpu, &now)) {
      CPU_SET(cpu, &narrow);
      ++kept;
    }
  return kept == n && sched_setaffinity(0, sizeof narrow, &narrow) == 0;
}

}  // namespace

TEST(HostThreads, NoMoreThreadsThanTheCoresTheProcessMayUse) {
  // Each case on a thread of its own, so that the narrowing dies with it.
  for (int cores : {1, 2, 3}) {
    SCOPED_TRACE(cores);
    bool narrowed = false;
    unsigned many = 0, few = 0;
    std::thread([&] {
      narrowed = NarrowTo(cores);
      many = orhost::fbx::ThreadsFor(100, true);
      few = orhost::fbx::ThreadsFor(2, true);
    }).join();
    if (!narrowed) GTEST_SKIP() << "this process may use fewer than " << cores << " cores";
    EXPECT_EQ(many, unsigned(cores));
    EXPECT_EQ(few, unsigned(cores < 2 ? cores : 2));
  }
}
#endif

TEST(HostThreads, OneThreadWhenNotWorthItOrLimited) {
  EXPECT_EQ(orhost::fbx::ThreadsFor(100, false), 1u);
  EXPECT_EQ(orhost::fbx::ThreadsFor(1, true), 1u);
  orhost::fbx::LimitThreads(1);
  EXPECT_EQ(orhost::fbx::ThreadsFor(100, true), 1u);
  orhost::fbx::LimitThreads(0);
  EXPECT_GE(orhost::fbx::ThreadsFor(100, true), 1u);
  EXPECT_LE(orhost::fbx::ThreadsFor(100, true), 8u);
}
