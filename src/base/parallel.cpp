#include "base/parallel.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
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

// The start of a small file of the kernel's, in `buffer`; empty when it cannot be read.
template <std::size_t kSize>
std::string_view ReadSmallFile(const std::string& path, std::array<char, kSize>& buffer) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = ::read(fd, buffer.data(), buffer.size());
  ::close(fd);
  return n > 0 ? std::string_view(buffer.data(), static_cast<std::size_t>(n)) : std::string_view();
}

// The number at the start of `text`, if there is one.
std::optional<uint64_t> LeadingNumber(std::string_view text) {
  uint64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end == text.data()) return std::nullopt;
  return n;
}

// The number of tasks on the whole system (which bounds those of one user), from the kernel's
// load figures ("0.93 2.06 4.00 1/160 27246": 160 tasks).
std::optional<uint64_t> TasksOnTheSystem() {
  std::array<char, 128> buffer;
  const std::string_view text = ReadSmallFile("/proc/loadavg", buffer);
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return LeadingNumber(text.substr(slash + 1));
}

// Whether the comma-separated `list` holds `name`.
bool NamesController(std::string_view list, std::string_view name) {
  while (!list.empty()) {
    const std::size_t comma = std::min(list.find(','), list.size());
    if (list.substr(0, comma) == name) return true;
    list.remove_prefix(std::min(comma + 1, list.size()));
  }
  return false;
}

// The room for new tasks that the control groups of the process leave: pids.max less
// pids.current of each group it is in that limits its tasks, and of each group above; the
// least of them, or nothing when no group limits. The groups are looked for where they are
// usually mounted: version 1 under /sys/fs/cgroup/pids, version 2 under /sys/fs/cgroup.
std::optional<uint64_t> TaskRoomInControlGroups() {
  std::array<char, 4096> buffer;
  std::string_view lines = ReadSmallFile("/proc/self/cgroup", buffer);
  std::optional<uint64_t> room;
  while (!lines.empty()) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    const std::string_view line = lines.substr(0, end);
    lines.remove_prefix(std::min(end + 1, lines.size()));
    // "hierarchy:controllers:path"; version 2 names no controllers.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string base;
    if (controllers.empty()) {
      base = "/sys/fs/cgroup";
    } else if (NamesController(controllers, "pids")) {
      base = "/sys/fs/cgroup/pids";
    } else {
      continue;
    }
    std::string group = base + std::string(line.substr(second + 1));
    while (group.size() > 1 && group.back() == '/') group.pop_back();
    for (;;) {
      std::array<char, 64> text;
      const std::optional<uint64_t> most = LeadingNumber(ReadSmallFile(group + "/pids.max", text));
      if (most) {
        const uint64_t now =
            LeadingNumber(ReadSmallFile(group + "/pids.current", text)).value_or(*most);
        room = std::min(room.value_or(UINT64_MAX), *most > now ? *most - now : 0);
      }
      if (group.size() <= base.size()) break;
      group.resize(group.rfind('/'));
    }
  }
  return room;
}

// How many threads, the calling one included, the process's resource limits leave room for.
// oneTBB ends the process when it cannot start a worker, so the workers must fit before they
// are asked for. Each takes a stack (4 MiB with oneTBB) and, with its first allocation, a heap
// of its own that reserves 64 MiB of address space (twice that while the heap is placed): in a
// limited address space the workers may take half of it, the rest staying for the pictures. Of
// the room for new tasks that a limit on the user's processes or a control group leaves, the
// workers take at most half.
std::size_t ThreadsTheLimitsAllow(std::size_t wanted) {
  constexpr uint64_t kAddressSpacePerWorker = uint64_t{132} << 20;
  uint64_t allowed = wanted;
  rlimit limit{};
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      allowed = std::min<uint64_t>(allowed, 1 + limit.rlim_cur / 2 / kAddressSpacePerWorker);
    }
  }
  if (::getrlimit(RLIMIT_NPROC, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    const uint64_t tasks = TasksOnTheSystem().value_or(limit.rlim_cur);
    const uint64_t room = tasks < limit.rlim_cur ? limit.rlim_cur - tasks : 0;
    allowed = std::min<uint64_t>(allowed, 1 + room / 2);
  }
  if (const std::optional<uint64_t> room = TaskRoomInControlGroups()) {
    allowed = std::min<uint64_t>(allowed, 1 + *room / 2);
  }
  return static_cast<std::size_t>(std::max<uint64_t>(allowed, 1));
}

// The limit applies for the whole process, from the first parallel range on.
struct ThreadLimit {
  std::size_t threads;
  std::unique_ptr<tbb::global_control> control;

  ThreadLimit() {
    const auto available = static_cast<std::size_t>(tbb::info::default_concurrency());
    const std::size_t wanted = ThreadLimitFromEnvironment();
    threads = wanted == 0 || wanted > available ? available : wanted;
    threads = ThreadsTheLimitsAllow(std::max<std::size_t>(threads, 1));
    if (threads < available) {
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

uint32_t RowsPerThread(uint32_t rows, uint32_t fewest) {
  const auto threads = static_cast<uint32_t>(std::min<std::size_t>(ThreadCount(), UINT32_MAX));
  return std::max({rows / threads + (rows % threads != 0 ? 1u : 0u), fewest, 1u});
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

void RunChains(std::size_t chains, std::size_t steps,
               const std::function<ChainWait(std::size_t chain, std::size_t step)>& waitFor,
               const std::function<void(std::size_t chain, std::size_t step, std::size_t slot)>&
                   body) {
  if (chains == 0 || steps == 0) return;
  // Steps done per chain, and whether a thread has taken the chain's next step.
  std::vector<std::atomic<std::size_t>> done(chains);
  std::vector<std::atomic<bool>> taken(chains);
  for (std::size_t c = 0; c < chains; ++c) {
    done[c].store(0, std::memory_order_relaxed);
    taken[c].store(false, std::memory_order_relaxed);
  }
  auto ready = [&](std::size_t c, std::size_t s) {
    const ChainWait wait = waitFor(c, s);
    return wait.steps == 0 || done[wait.chain].load(std::memory_order_acquire) >= wait.steps;
  };
  const std::size_t workers = std::min(ThreadCount(), chains);
  if (workers == 1) {
    for (std::size_t left = chains * steps; left != 0;) {
      for (std::size_t c = 0; c < chains; ++c) {
        for (std::size_t s = done[c].load(); s < steps && ready(c, s); ++s) {
          body(c, s, 0);
          done[c].store(s + 1);
          --left;
        }
      }
    }
    return;
  }
  std::atomic<std::size_t> finishedChains = 0;
  std::atomic<bool> stop = false;
  std::mutex failureLock;
  std::exception_ptr failure;
  // Takes the next step of chain c if it is free and ready; returns whether it did.
  auto tryStep = [&](std::size_t c, std::size_t slot) {
    const std::size_t s = done[c].load(std::memory_order_acquire);
    if (s == steps || taken[c].load(std::memory_order_relaxed) || !ready(c, s)) return false;
    if (taken[c].exchange(true, std::memory_order_acquire)) return false;
    // Another thread may have taken and finished the step meanwhile.
    const std::size_t now = done[c].load(std::memory_order_acquire);
    if (now != s || !ready(c, now)) {
      taken[c].store(false, std::memory_order_release);
      return false;
    }
    try {
      body(c, s, slot);
    } catch (...) {
      // The other threads would wait for this chain for ever: all stop, and the caller hears
      // of the first failure.
      std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
      stop.store(true, std::memory_order_relaxed);
      return false;
    }
    done[c].store(s + 1, std::memory_order_release);
    taken[c].store(false, std::memory_order_release);
    if (s + 1 == steps) finishedChains.fetch_add(1, std::memory_order_relaxed);
    return true;
  };
  // Takes a step as tryStep does, and then the steps of the following chains that waited for
  // just that step: waits that run down the chains (each chain waiting for the one before it)
  // then pass on at once, instead of when the threads of those chains next look.
  auto takeStep = [&](std::size_t c, std::size_t slot) {
    if (!tryStep(c, slot)) return false;
    for (std::size_t next = c + 1; next < chains; c = next++) {
      const std::size_t s = done[next].load(std::memory_order_acquire);
      if (s == steps) break;
      const ChainWait wait = waitFor(next, s);
      if (wait.chain != c || wait.steps != done[c].load(std::memory_order_acquire) ||
          !tryStep(next, slot)) {
        break;
      }
    }
    return true;
  };
  ParallelForEachPinned(workers, [&](std::size_t worker) {
    const std::size_t first = worker * chains / workers;
    const std::size_t last = (worker + 1) * chains / workers;
    uint32_t idle = 0;
    while (finishedChains.load(std::memory_order_relaxed) < chains &&
           !stop.load(std::memory_order_relaxed)) {
      bool ran = false;
      for (std::size_t c = first; c < last; ++c) {
        while (takeStep(c, worker)) ran = true;
      }
      // Nothing at home: one step elsewhere, from the chains after this range on.
      for (std::size_t i = 0; !ran && i < chains - (last - first); ++i) {
        ran = takeStep((last + i) % chains, worker);
      }
      if (ran) {
        idle = 0;
      } else if (++idle % 64 == 0) {
        std::this_thread::yield();
      }
    }
  });
  if (failure) std::rethrow_exception(failure);
}

void RunOnOneThread(const std::function<void()>& work) {
  tbb::task_arena one(1);
  one.execute([&] { work(); });
}

}  // namespace pcb
