#pragma once
// Work spread over the cores, for stages whose rows, columns or blocks are independent.
// The calling thread always takes part, and no more workers are asked for than the process's
// limits (address space, processes, the tasks of its control groups) leave room for, so a
// process that may start no worker still finishes every range, on one thread.
// PCBPRINT_THREADS=N (read once) limits the threads; PCBPRINT_THREADS=1 runs everything on the
// calling thread.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace pcb {

// The number of threads the ranges below may use (at least 1; 1 inside RunOnOneThread).
std::size_t ThreadCount();

// Rows per band when `rows` rows are shared out as one band per thread, but at least `fewest`
// (and at least 1): how the row-wise stages cut a raster into bands.
uint32_t RowsPerThread(uint32_t rows, uint32_t fewest);

// Asks for the worker threads without waiting for them, so that they are up by the time the
// first range comes: on some machines a worker takes milliseconds to start. Does nothing when
// one thread is all there is.
void StartThreads();

// Calls `body(begin, end)` for consecutive, disjoint sub-ranges that together cover
// [0, count), each at least `grain` long except perhaps the last. Sub-ranges may run at the
// same time on different threads; the call returns when all of them have run.
// Inside RunOnOneThread every range is one call on the calling thread.
void ParallelFor(std::size_t count, std::size_t grain,
                 const std::function<void(std::size_t begin, std::size_t end)>& body);

// Calls `body(index)` for every index in [0, count), the indices spread over the threads in
// the same way on every call with the same count: a later call on the same data then finds
// much of it in the caches where the earlier one left it. For a few large items each.
void ParallelForEachPinned(std::size_t count, const std::function<void(std::size_t index)>& body);

// What a step of RunChains waits for besides the step before it in its own chain: that chain
// `chain` has finished `steps` of its steps (0 for nothing).
struct ChainWait {
  std::size_t chain;
  std::size_t steps;
};

// Calls `body(chain, step, slot)` for every step in [0, steps) of every chain in [0, chains).
// A chain takes its steps in order, and step s of chain c starts only once the wait
// `waitFor(c, s)` is met; the waits must form no cycle. Each thread keeps to a range of
// neighbouring chains of its own as long as it finds a step to take there, so that what a
// chain works on tends to stay in one core's caches from step to step, and takes steps of
// other chains when its own wait; a thread that finishes a step goes on at once with the next
// step of the following chain when that one waited for just this step. A thread with nothing
// to take waits for the others, so the steps should be of some microseconds at least.
// `slot` names the running thread, below ThreadCount(): bodies with the same slot never run
// at the same time, so they may share scratch memory by it. On one thread the chains are
// swept in order, each taking the steps it can. A step that throws stops the steps not yet
// started; the first exception is thrown on once the running ones have returned.
void RunChains(std::size_t chains, std::size_t steps,
               const std::function<ChainWait(std::size_t chain, std::size_t step)>& waitFor,
               const std::function<void(std::size_t chain, std::size_t step, std::size_t slot)>&
                   body);

// Runs `work` as PCBPRINT_THREADS=1 would, without changing the limit of the rest of the
// process: how results of one thread are compared with those of many.
void RunOnOneThread(const std::function<void()>& work);

}  // namespace pcb
