#include "base/large_block.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "base/sanitizers.h"

namespace pcb {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From here on a block is worth its own mapping: half of the huge page it takes at least.
constexpr std::size_t kLargeFrom = kHugePage / 2;

// The address sanitizer watches only the heap: under it every block comes from there.
constexpr bool kMapLargeBlocks = !kAddressSanitizer;

bool Mapped(std::size_t bytes) { return kMapLargeBlocks && bytes >= kLargeFrom; }

std::size_t MappedLength(std::size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

struct Span {
  std::uintptr_t start = 0;
  std::size_t length = 0;  // whole huge pages; 0 for a free slot
};

// Released blocks, kept for the next requests: a pass releases the file it read and each raster it
// replaces while it asks for others of the same size, and memory that has been touched once costs
// no faults again. A kept block is split to the size asked for, which keeps every piece aligned;
// what no slot can take, or what would keep more than kKeptAtMost back from the system, goes back
// to it.
class KeptBlocks {
 public:
  // A kept piece of exactly `length` bytes, or 0.
  std::uintptr_t take(std::size_t length) {
    const std::lock_guard<std::mutex> lock(mutex_);
    Span* best = nullptr;
    for (Span& s : slots_) {
      if (s.length >= length && (best == nullptr || s.length < best->length)) best = &s;
    }
    if (best == nullptr) return 0;
    const std::uintptr_t start = best->start;
    best->start += length;
    best->length -= length;
    kept_ -= length;
    return start;
  }

  // Keeps the block: joined to a kept block it adjoins, so that the pieces of a block split for
  // smaller requests come back to one, or in a free slot. Else the caller gives it back.
  bool keep(std::uintptr_t start, std::size_t length) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (length > kKeptAtMost - kept_) return false;
    Span joined{start, length};
    for (bool grew = true; grew;) {
      grew = false;
      for (Span& s : slots_) {
        if (s.length == 0) continue;
        if (s.start + s.length == joined.start) {
          joined = Span{s.start, s.length + joined.length};
        } else if (joined.start + joined.length == s.start) {
          joined.length += s.length;
        } else {
          continue;
        }
        s = Span{};
        grew = true;
      }
    }
    for (Span& s : slots_) {
      if (s.length == 0) {
        s = joined;
        kept_ += length;
        return true;
      }
    }
    return false;
  }

 private:
  static constexpr std::size_t kKeptAtMost = std::size_t{128} << 20;
  std::mutex mutex_;
  // A pass holds a few rasters and the records of its stages at a time.
  std::array<Span, 8> slots_{};
  std::size_t kept_ = 0;
};

KeptBlocks& Kept() {
  static KeptBlocks kept;
  return kept;
}

std::uintptr_t MapFresh(std::size_t length) {
  // One huge page more than needed, so that an aligned start lies inside; the rest goes back.
  const std::size_t taken = length + kHugePage;
  void* mapping =
      ::mmap(nullptr, taken, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  const auto first = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t start = (first + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (start > first) ::munmap(mapping, start - first);
  const std::uintptr_t end = start + length;
  if (first + taken > end) ::munmap(reinterpret_cast<void*>(end), first + taken - end);
  // Only advice: without huge pages the block is ordinary memory.
  ::madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
  return start;
}

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
  if (!Mapped(bytes)) return ::operator new(bytes);
  if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
  const std::size_t length = MappedLength(bytes);
  std::uintptr_t start = Kept().take(length);
  if (start == 0) start = MapFresh(length);
  return reinterpret_cast<void*>(start);
}

ByteBlock ScratchBlock(std::size_t bytes) { return ByteBlock(std::max(bytes, kLargeFrom)); }

void ReleaseLargeBlock(void* block, std::size_t bytes, OnRelease then) noexcept {
  if (block == nullptr) return;
  if (!Mapped(bytes)) {
    ::operator delete(block);
    return;
  }
  const std::size_t length = MappedLength(bytes);
  if (then == OnRelease::Return || !Kept().keep(reinterpret_cast<std::uintptr_t>(block), length)) {
    ::munmap(block, length);
  }
}

}  // namespace pcb
