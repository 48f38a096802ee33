#include "raster/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace pcb {
namespace {

TEST(ParallelFor, CoversEveryIndexOnceInRangesOfAtLeastTheGrain) {
  struct Case {
    std::size_t count, grain;
  };
  for (const Case c : {Case{0, 4}, Case{1, 4}, Case{7, 0}, Case{100, 1}, Case{4339, 16},
                       Case{65535, 64}}) {
    std::vector<std::atomic<int>> seen(c.count);
    std::atomic<std::size_t> shortRanges = 0;
    ParallelFor(c.count, c.grain, [&](std::size_t begin, std::size_t end) {
      ASSERT_LT(begin, end);
      ASSERT_LE(end, c.count);
      if (end - begin < c.grain && end != c.count) ++shortRanges;
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(seen[i], 1) << c.count << " " << i;
    EXPECT_EQ(shortRanges, 0u) << c.count;
  }
  EXPECT_GE(ThreadCount(), 1u);
}

}  // namespace
}  // namespace pcb
