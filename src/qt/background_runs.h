#pragma once
// Work off the window's thread, each run on a thread of its own that a stop request reaches
// through its std::stop_token. A run tells the window of its end by posting to the window's
// event loop; the window drops the runs that have ended. Dropping the set stops every run and
// waits for it, so no run outlives the window it posts to.

#include <atomic>
#include <list>
#include <memory>
#include <stop_token>
#include <thread>
#include <utility>

namespace pcb::qt {

class BackgroundRuns {
 public:
  BackgroundRuns() = default;
  BackgroundRuns(const BackgroundRuns&) = delete;
  BackgroundRuns& operator=(const BackgroundRuns&) = delete;
  ~BackgroundRuns() { stopAll(); }  // each thread joins as its run goes

  // Runs `work(stop)` on a new thread.
  template <class Work>
  void start(Work&& work) {
    auto run = std::make_unique<Run>();
    Run* raw = run.get();
    raw->thread =
        std::jthread([raw, work = std::forward<Work>(work)](std::stop_token stop) mutable {
          work(stop);
          raw->done = true;
        });
    runs_.push_back(std::move(run));
  }

  // Asks every run to stop; none is waited for.
  void stopAll() {
    for (auto& run : runs_) run->thread.request_stop();
  }

  // Drops the runs that have ended.
  void reap() {
    for (auto it = runs_.begin(); it != runs_.end();) {
      it = (*it)->done ? runs_.erase(it) : std::next(it);
    }
  }

 private:
  struct Run {
    std::atomic<bool> done{false};
    std::jthread thread;  // joins when the run is dropped
  };
  std::list<std::unique_ptr<Run>> runs_;
};

}  // namespace pcb::qt
