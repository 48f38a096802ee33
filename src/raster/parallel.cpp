#include "raster/parallel.h"

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string_view>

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

void RunOnOneThread(const std::function<void()>& work) {
  tbb::task_arena one(1);
  one.execute([&] { work(); });
}

}  // namespace pcb
