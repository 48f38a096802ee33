#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include "base/parallel.h"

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

// Every block of every stage runs once, in its stage's order, and only after the stage before
// has finished the block after it, on all threads and on one.
TEST(ParallelForEachPinned, CallsEveryIndexOnce) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{15},
                                  std::size_t{100}}) {
    for (const bool oneThread : {false, true}) {
      std::vector<std::atomic<int>> calls(count);
      const auto run = [&] { ParallelForEachPinned(count, [&](std::size_t i) { ++calls[i]; }); };
      if (oneThread) {
        RunOnOneThread(run);
      } else {
        run();
      }
      for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(calls[i].load(), 1) << "index " << i << " of " << count;
      }
    }
  }
}

// Every step of every chain runs once, in its chain's order, only once its wait is met, and
// never at the same time as another step of the same slot; on all threads and on one.
TEST(RunChains, RunsEveryStepOnceAfterWhatItWaitsFor) {
  // The waits of the banded passes of the widening, and of a chain that waits for the one
  // before it to be two steps ahead.
  enum class Waits { Bands, TwoAhead, None };
  struct Case {
    std::size_t chains, steps;
    Waits waits;
  };
  for (const bool oneThread : {false, true}) {
    for (const Case c : {Case{0, 4, Waits::None}, Case{3, 0, Waits::None}, Case{1, 7, Waits::Bands},
                         Case{5, 1, Waits::Bands}, Case{60, 48, Waits::Bands},
                         Case{7, 20, Waits::TwoAhead}, Case{31, 9, Waits::None}}) {
      const std::size_t last = c.chains == 0 ? 0 : c.chains - 1;
      auto waitFor = [&](std::size_t chain, std::size_t step) -> ChainWait {
        switch (c.waits) {
          case Waits::Bands:
            if (step % 2 == 0) {
              return step == 0 ? ChainWait{chain, 0} : ChainWait{std::min(chain + 1, last), step};
            }
            return chain == 0 ? ChainWait{chain, 0} : ChainWait{chain - 1, step + 1};
          case Waits::TwoAhead:
            return chain == 0 ? ChainWait{chain, 0}
                              : ChainWait{chain - 1, std::min(step + 2, c.steps)};
          case Waits::None:
            break;
        }
        return ChainWait{chain, 0};
      };
      std::vector<std::atomic<std::size_t>> done(c.chains);
      std::vector<std::atomic<bool>> slotBusy(ThreadCount());
      std::atomic<std::size_t> faults = 0;
      std::atomic<std::size_t> calls = 0;
      auto run = [&] {
        RunChains(c.chains, c.steps, waitFor,
                  [&](std::size_t chain, std::size_t step, std::size_t slot) {
                    ++calls;
                    if (slot >= slotBusy.size() || slotBusy[slot].exchange(true)) {
                      ++faults;
                      return;
                    }
                    const ChainWait wait = waitFor(chain, step);
                    if (done[chain].load() != step || done[wait.chain].load() < wait.steps) {
                      ++faults;
                    }
                    done[chain].store(step + 1);
                    slotBusy[slot].store(false);
                  });
      };
      if (oneThread) {
        RunOnOneThread(run);
      } else {
        run();
      }
      EXPECT_EQ(faults.load(), 0u) << c.chains << " " << c.steps;
      EXPECT_EQ(calls.load(), c.chains * c.steps) << c.chains << " " << c.steps;
      for (std::size_t k = 0; k < c.chains; ++k) EXPECT_EQ(done[k].load(), c.steps);
    }
  }
}

// A step that fails ends the run instead of leaving the other threads waiting for its chain.
TEST(RunChains, AFailingStepStopsTheRunAndIsThrownOn) {
  for (const bool oneThread : {false, true}) {
    std::atomic<std::size_t> calls = 0;
    auto run = [&] {
      RunChains(
          12, 40,
          [](std::size_t chain, std::size_t step) {
            return chain == 0 ? ChainWait{chain, 0} : ChainWait{chain - 1, step + 1};
          },
          [&](std::size_t chain, std::size_t step, std::size_t) {
            ++calls;
            if (chain == 5 && step == 7) throw std::runtime_error("step failed");
          });
    };
    if (oneThread) {
      EXPECT_THROW(RunOnOneThread(run), std::runtime_error);
    } else {
      EXPECT_THROW(run(), std::runtime_error);
    }
    EXPECT_LT(calls.load(), std::size_t{12 * 40});
  }
}

}  // namespace
}  // namespace pcb
