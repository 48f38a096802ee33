#pragma once
// Memory for the records of a pass, handed out in pieces that go back only with the whole. A
// fresh page costs a fault when it is first touched (several microseconds on a virtual
// machine), and a pass may fill hundreds of pages with short-lived records. Taken in blocks of
// a huge page, they reuse what an earlier stage of the pass has touched and given back already
// (the source file's memory), or come in whole huge pages. Threads may take pieces at once.

#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

#include "base/large_block.h"

namespace pcb {

class PassMemory {
 public:
  // Room for `count` objects of T, which need no construction or destruction.
  template <class T>
  T* Take(std::size_t count) {
    static_assert(std::is_trivially_default_constructible_v<T> &&
                  std::is_trivially_destructible_v<T> && alignof(T) <= alignof(std::max_align_t));
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    T* const piece = static_cast<T*>(count > kBlock / sizeof(T) ? Apart(count * sizeof(T))
                                                                : InBlock(count * sizeof(T)));
    std::uninitialized_default_construct_n(piece, count);
    return piece;
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{2} << 20;
  // Pieces start on cache lines of their own, so that threads filling neighbouring pieces do
  // not share a line.
  static constexpr std::size_t kPiece = 64;

  struct Block {
    ByteBlock bytes = ByteBlock(kBlock);
    std::atomic<std::size_t> used{0};
  };

  // `size` bytes (at most a block) from the current block, or from a new one.
  void* InBlock(std::size_t size);
  // A new block, unless another thread replaced the full one already.
  void StartBlock(const Block* full);
  // A piece larger than a block, from the heap.
  void* Apart(std::size_t bytes);

  std::mutex mutex_;
  std::vector<std::unique_ptr<Block>> blocks_;
  std::vector<std::unique_ptr<std::byte[]>> apart_;
  std::atomic<Block*> current_{nullptr};
};

// Hands a container its memory from a PassMemory; what it gives back is reused only with
// the whole.
template <class T>
struct PassAllocator {
  using value_type = T;

  explicit PassAllocator(PassMemory& memory) noexcept : memory(&memory) {}
  template <class U>
  explicit(false) PassAllocator(const PassAllocator<U>& other) noexcept : memory(other.memory) {}

  T* allocate(std::size_t n) { return memory->Take<T>(n); }
  // The memory goes back with the whole PassMemory.
  void deallocate(T*, std::size_t) noexcept {}

  template <class U>
  friend bool operator==(const PassAllocator& a, const PassAllocator<U>& b) noexcept {
    return a.memory == b.memory;
  }

  PassMemory* memory;
};

}  // namespace pcb
