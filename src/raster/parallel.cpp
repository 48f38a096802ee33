#include "raster/parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_for_each.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace pcb {
namespace {

std::size_t ThreadLimitFromEnvironment() {
  const char* text = std::getenv("PCBPRINT_THREADS");
  if (text == nullptr) return 0;
  const std::string_view s(text);
  std::size_t n = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (error != std::errc() || end != s.data() + s.size() || n == 0) return 0;
  return n;
}

// The limit applies for the whole process, from the first parallel range on.
struct ThreadLimit {
  std::size_t threads;
  std::unique_ptr<tbb::global_control> control;

  ThreadLimit() {
    const auto available = static_cast<std::size_t>(tbb::info::default_concurrency());
    const std::size_t wanted = ThreadLimitFromEnvironment();
    threads = wanted == 0 || wanted > available ? available : wanted;
    if (threads < 1) threads = 1;
    if (wanted != 0) {
      control = std::make_unique<tbb::global_control>(
          tbb::global_control::max_allowed_parallelism, threads);
    }
  }
};

const ThreadLimit& Limit() {
  static const ThreadLimit limit;
  return limit;
}

}  // namespace

std::size_t ThreadCount() {
  const auto here = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
  return std::max<std::size_t>(1, std::min(Limit().threads, here));
}

void StartThreads() {
  if (ThreadCount() == 1) return;
  // A task that nobody waits for makes the arena ask for its workers at once.
  tbb::this_task_arena::enqueue([] {});
}

void ParallelFor(std::size_t count, std::size_t grain,
                 const std::function<void(std::size_t begin, std::size_t end)>& body) {
  if (count == 0) return;
  if (grain == 0) grain = 1;
  if (ThreadCount() == 1 || count <= grain) {
    body(0, count);
    return;
  }
  // Split by whole chunks of `grain`, so that no sub-range is shorter unless it ends the range.
  const std::size_t chunks = (count + grain - 1) / grain;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, chunks),
                    [&](const tbb::blocked_range<std::size_t>& r) {
                      body(r.begin() * grain, std::min(count, r.end() * grain));
                    });
}

void ParallelForEachPinned(std::size_t count,
                           const std::function<void(std::size_t index)>& body) {
  if (ThreadCount() == 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) body(i);
    return;
  }
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, count, 1),
      [&](const tbb::blocked_range<std::size_t>& r) {
        for (std::size_t i = r.begin(); i < r.end(); ++i) body(i);
      },
      tbb::static_partitioner());
}

void RunWavefront(
    std::size_t stages, std::size_t count, std::size_t block,
    const std::function<void(std::size_t stage, std::size_t begin, std::size_t end)>& body) {
  if (stages == 0 || count == 0) return;
  if (block == 0) block = 1;
  const std::size_t blocks = (count + block - 1) / block;
  auto run = [&](std::size_t unit) {
    const std::size_t b = unit % blocks;
    body(unit / blocks, b * block, std::min(count, (b + 1) * block));
  };
  if (ThreadCount() == 1 || stages == 1) {
    for (std::size_t unit = 0; unit < stages * blocks; ++unit) run(unit);
    return;
  }
  // A unit (stage s, block b) waits for (s, b - 1) and (s - 1, min(b + 1, last)); the unit
  // that ends the last wait hands it to the threads.
  const std::size_t last = blocks - 1;
  std::vector<std::atomic<uint8_t>> waits(stages * blocks);
  for (std::size_t s = 0; s < stages; ++s) {
    for (std::size_t b = 0; b < blocks; ++b) {
      const bool sameStage = b > 0;
      const bool stageBefore = s > 0;
      waits[s * blocks + b].store(static_cast<uint8_t>(int{sameStage} + int{stageBefore}),
                                  std::memory_order_relaxed);
    }
  }
  const std::array<std::size_t, 1> first{0};
  tbb::parallel_for_each(first.begin(), first.end(),
                         [&](std::size_t unit, tbb::feeder<std::size_t>& feeder) {
                           run(unit);
                           const std::size_t s = unit / blocks;
                           const std::size_t b = unit % blocks;
                           auto done = [&](std::size_t next) {
                             if (waits[next].fetch_sub(1, std::memory_order_acq_rel) == 1) {
                               feeder.add(next);
                             }
                           };
                           if (s + 1 < stages) {
                             // The units of the next stage that wait for this block.
                             if (b >= 1) done(unit + blocks - 1);
                             if (b == last) done(unit + blocks);
                           }
                           // Handed over last, so that this thread goes on with its own
                           // stage: the first stages are the slowest.
                           if (b < last) done(unit + 1);
                         });
}

void RunOnOneThread(const std::function<void()>& work) {
  tbb::task_arena one(1);
  one.execute([&] { work(); });
}

}  // namespace pcb
