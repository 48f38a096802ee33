#pragma once
// Work spread over the cores, for stages whose rows, columns or blocks are independent.
// The calling thread always takes part, so a machine where no worker thread can start still
// finishes every range, on one thread. PCBPRINT_THREADS=N (read once) limits the threads;
// PCBPRINT_THREADS=1 runs everything on the calling thread.

#include <cstddef>
#include <functional>

namespace pcb {

// The number of threads the ranges below may use (at least 1; 1 inside RunOnOneThread).
std::size_t ThreadCount();

// Calls `body(begin, end)` for consecutive, disjoint sub-ranges that together cover
// [0, count), each at least `grain` long except perhaps the last. Sub-ranges may run at the
// same time on different threads; the call returns when all of them have run.
// Inside RunOnOneThread every range is one call on the calling thread.
void ParallelFor(std::size_t count, std::size_t grain,
                 const std::function<void(std::size_t begin, std::size_t end)>& body);

// Runs `work` as PCBPRINT_THREADS=1 would, without changing the limit of the rest of the
// process: how results of one thread are compared with those of many.
void RunOnOneThread(const std::function<void()>& work);

}  // namespace pcb
