// Times between the host's ticks and the file's: exact to the nearest tick of
// the file (halves away from zero), saturating at the ends, and back again to
// the same host time.
#include "fbx_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using ORSDK2015::FBTime;

namespace {

// The file's ticks for a host time, worked out in 128 bits.
std::int64_t FileTicks(std::int64_t pHost) {
  const __int128 num = __int128(pHost) * 46186158000, den = 705600000;
  __int128 q = num / den, r = num % den;
  if (2 * (r < 0 ? -r : r) >= den) q += num < 0 ? -1 : 1;
  if (q > INT64_MAX) return INT64_MAX;
  if (q < INT64_MIN) return INT64_MIN;
  return static_cast<std::int64_t>(q);
}

}  // namespace

TEST(FbxTime, HostTicksConvertExactlyAndBack) {
  std::vector<std::int64_t> times = {0,
                                     1,
                                     -1,
                                     117600,
                                     -117600,
                                     58800,
                                     -58800,
                                     705600000 / 25,
                                     705600000LL * 3600 * 4,
                                     -705600000LL * 3600 * 4,
                                     INT64_MAX / 7697693,
                                     INT64_MAX / 7697693 + 1,
                                     -(INT64_MAX / 7697693) - 1,
                                     INT64_MAX,
                                     INT64_MIN,
                                     INT64_MAX - 1,
                                     INT64_MIN + 1};
  std::uint64_t x = 0x9e3779b97f4a7c15ull;
  for (int k = 0; k < 2000; ++k) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    times.push_back(static_cast<std::int64_t>(x) >> (k % 40));
  }
  for (std::int64_t t : times) {
    SCOPED_TRACE(t);
    const std::int64_t file = orhost::fbx::ToFileTime(FBTime(t));
    EXPECT_EQ(file, FileTicks(t));
    // A file tick is finer than a host tick, so every time that fits comes back.
    if (file != INT64_MAX && file != INT64_MIN) {
      EXPECT_EQ(orhost::fbx::FromFileTime(file).Get(), t);
    }
  }
}
