#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/large_block.h"
#include "base/sanitizers.h"

namespace pcb {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A pattern that differs from byte to byte and between blocks.
uint8_t PatternAt(std::size_t i, uint8_t seed) { return static_cast<uint8_t>(i * 131 + seed); }

void Fill(ByteBlock& b, uint8_t seed) {
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = PatternAt(i, seed);
}

bool Holds(const ByteBlock& b, uint8_t seed) {
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (b[i] != PatternAt(i, seed)) return false;
  }
  return true;
}

// Sizes on both sides of the point where blocks get a mapping of their own, and of whole huge
// pages, growing and then shrinking, so that released blocks serve later ones whole and in pieces:
// each block comes white, holds every byte to its last, and outlives its neighbours.
TEST(LargeBlock, EveryBlockIsWhiteWholeAndItsOwn) {
  std::vector<std::size_t> sizes = {1,        kMiB - 1,     kMiB,        2 * kMiB - 1,
                                    2 * kMiB, 2 * kMiB + 1, 5 * kMiB + 3};
  sizes.insert(sizes.end(), sizes.rbegin(), sizes.rend());
  for (std::size_t size : sizes) {
    ByteBlock first(size, 0);
    ByteBlock second(size, 0);
    ByteBlock third(size + kMiB, 0);
    for (const ByteBlock* b : {&first, &second, &third}) {
      std::size_t nonZero = 0;
      for (uint8_t v : *b) nonZero += v != 0 ? 1 : 0;
      EXPECT_EQ(nonZero, 0u) << size;
    }
    Fill(first, 1);
    Fill(second, 2);
    Fill(third, 3);
    // Releasing one block leaves the others as they are.
    first = ByteBlock();
    EXPECT_TRUE(Holds(second, 2)) << size;
    EXPECT_TRUE(Holds(third, 3)) << size;
    // A copy has its own bytes; a move takes the block along.
    ByteBlock copy = second;
    Fill(second, 4);
    EXPECT_TRUE(Holds(copy, 2)) << size;
    ByteBlock moved = std::move(third);
    EXPECT_TRUE(Holds(moved, 3)) << size;
    // Growing moves the bytes into a larger block.
    copy.resize(copy.size() * 2 + 1, 0xA5);
    for (std::size_t i = 0; i < size; ++i) {
      if (copy[i] != PatternAt(i, 2)) {
        ADD_FAILURE() << "byte " << i << " of " << size << " lost in growing";
        break;
      }
    }
    EXPECT_EQ(copy.back(), 0xA5) << size;
  }
}

// A kept block that served smaller ones in pieces is whole again once they are back, so that
// the next block of its size needs no new mapping (which a fresh huge page costs to clear).
TEST(LargeBlock, PiecesGivenBackMakeTheKeptBlockWholeAgain) {
  if (kAddressSanitizer) GTEST_SKIP() << "under the address sanitizer every block is heap memory";
  // Sizes above what the other tests keep, so that only this block can serve them; the bytes
  // are never touched.
  constexpr std::size_t kWhole = 64 * kMiB;
  const uint8_t* whole = nullptr;
  {
    const ByteBlock block(kWhole);
    whole = block.data();
  }
  {
    const ByteBlock front(kWhole / 2);
    const ByteBlock back(kWhole / 2);
    if (front.data() != whole || back.data() != whole + kWhole / 2) {
      GTEST_SKIP() << "other kept blocks served the pieces";
    }
  }
  const ByteBlock again(kWhole);
  EXPECT_EQ(again.data(), whole);
}

TEST(LargeBlock, AnImpossibleSizeThrowsBadAlloc) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "the address sanitizer ends the program on a request this large";
  }
  EXPECT_THROW(ByteBlock(std::size_t{1} << 62), std::bad_alloc);
}

}  // namespace
}  // namespace pcb
