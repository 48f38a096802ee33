#include "raster/large_block.h"

#include <sys/mman.h>

namespace pcb {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// From here on a block is worth its own mapping: half of the huge page it takes
// at least.
constexpr std::size_t kLargeFrom = kHugePage / 2;

// The address sanitizer watches only the heap: under it every block comes from
// there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif
#else
constexpr bool kMapLargeBlocks = true;
#endif

bool Mapped(std::size_t bytes) {
  return kMapLargeBlocks && bytes >= kLargeFrom;
}

std::size_t MappedLength(std::size_t bytes) {
  return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

} // namespace

void *AllocateLargeBlock(std::size_t bytes) {
  if (!Mapped(bytes))
    return ::operator new(bytes);
  if (bytes > SIZE_MAX - 2 * kHugePage)
    throw std::bad_alloc();
  const std::size_t length = MappedLength(bytes);
  // One huge page more than needed, so that an aligned start lies inside; the
  // rest goes back.
  const std::size_t taken = length + kHugePage;
  void *mapping = ::mmap(nullptr, taken, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED)
    throw std::bad_alloc();
  const auto first = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t start =
      (first + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (start > first)
    ::munmap(mapping, start - first);
  const std::uintptr_t end = start + length;
  if (first + taken > end)
    ::munmap(reinterpret_cast<void *>(end), first + taken - end);
  // Only advice: without huge pages the block is ordinary memory.
  ::madvise(reinterpret_cast<void *>(start), length, MADV_HUGEPAGE);
  return reinterpret_cast<void *>(start);
}

void ReleaseLargeBlock(void *block, std::size_t bytes) noexcept {
  if (block == nullptr)
    return;
  if (!Mapped(bytes)) {
    ::operator delete(block);
    return;
  }
  ::munmap(block, MappedLength(bytes));
}

} // namespace pcb
