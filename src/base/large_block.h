#pragma once
// Memory for whole pictures and files. A fresh page costs the system a fault when it is first
// touched; a board of tens of millions of dots touches thousands of them in every buffer, which
// cost more than several filter stages together. Blocks of a megabyte and more are therefore taken
// straight from the system, aligned and sized to whole huge pages and marked for them, so that one
// fault fills two megabytes; where the system offers no huge pages they behave as any other memory.
// Smaller blocks come from the ordinary heap.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace pcb {

// What becomes of a block given back: kept for the next requests, which then cost no faults,
// or returned to the system at once. The latter is for blocks of tens of megabytes that a
// long job takes one after another, which kept would hold memory past their use.
enum class OnRelease : uint8_t { Keep, Return };

// The bytes of a block taken for `bytes`, and its release; throw std::bad_alloc as new does.
void* AllocateLargeBlock(std::size_t bytes);
void ReleaseLargeBlock(void* block, std::size_t bytes, OnRelease then = OnRelease::Keep) noexcept;

template <class T, OnRelease kThen = OnRelease::Keep>
struct LargeBlockAllocator {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = LargeBlockAllocator<U, kThen>;
  };

  LargeBlockAllocator() = default;
  template <class U>
  explicit(false) LargeBlockAllocator(const LargeBlockAllocator<U, kThen>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(AllocateLargeBlock(n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) noexcept {
    ReleaseLargeBlock(block, n * sizeof(T), kThen);
  }

  // Elements made without a value are left as the memory has them, as make_unique_for_overwrite
  // leaves them: a block that is written whole anyway is not filled twice. An element made with
  // a value gets it.
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  friend bool operator==(const LargeBlockAllocator&,
                         const LargeBlockAllocator<U, kThen>&) noexcept {
    return true;
  }
};

// The bytes of a file, a source picture or a raster. ByteBlock(n) and resize(n) leave the new
// bytes unset; ByteBlock(n, 0) and resize(n, 0) clear them.
using ByteBlock = std::vector<uint8_t, LargeBlockAllocator<uint8_t>>;

// Room of at least `bytes` for work that a stage makes and drops again, taken as a large block
// whatever its size: it then mostly comes from memory that an earlier stage gave back, which
// costs no faults any more, where a fresh heap block of a few hundred kilobytes costs one for
// every page. Its bytes are unset.
ByteBlock ScratchBlock(std::size_t bytes);

}  // namespace pcb
