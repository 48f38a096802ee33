#include "base/pass_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace pcb {
namespace {

// Pieces taken at once from several threads, small ones and ones larger than a block: each
// starts on a cache line of its own, none overlaps another, and each keeps what is written.
TEST(PassMemory, PiecesFromManyThreadsAreApartAndKeepTheirBytes) {
  PassMemory memory;
  constexpr std::size_t kThreads = 4;
  constexpr std::size_t kPieces = 300;
  std::vector<std::vector<std::pair<uint8_t*, std::size_t>>> taken(kThreads);
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      threads.emplace_back([&memory, &taken, t] {
        for (std::size_t i = 0; i < kPieces; ++i) {
          // Every 97th piece is larger than a block of 2 MiB.
          const std::size_t size = i % 97 == 96 ? (std::size_t{3} << 20) : 1 + (i * 37 + t) % 5000;
          uint8_t* piece = memory.Take<uint8_t>(size);
          std::fill_n(piece, size, static_cast<uint8_t>(t * 31 + i));
          taken[t].emplace_back(piece, size);
        }
      });
    }
  }
  std::vector<std::pair<uint8_t*, std::size_t>> all;
  for (std::size_t t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < kPieces; ++i) {
      const auto [piece, size] = taken[t][i];
      EXPECT_EQ(std::count(piece, piece + size, static_cast<uint8_t>(t * 31 + i)),
                static_cast<std::ptrdiff_t>(size));
      if (size <= (std::size_t{2} << 20)) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % 64, 0u);
      }
      all.push_back(taken[t][i]);
    }
  }
  std::sort(all.begin(), all.end());
  for (std::size_t k = 1; k < all.size(); ++k) {
    ASSERT_LE(all[k - 1].first + all[k - 1].second, all[k].first);
  }
}

TEST(PassMemory, ACountBeyondTheAddressSpaceThrows) {
  PassMemory memory;
  EXPECT_THROW(memory.Take<uint64_t>(SIZE_MAX / 4), std::bad_array_new_length);
}

}  // namespace
}  // namespace pcb
