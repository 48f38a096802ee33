#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "picture_io/byte_order.h"
#include "raster/bit_words.h"

namespace pcb {
namespace {

// Dot 0 is shifted down by 63 and dot 63 by 0; `dot` has to stay below 64.
bool DotOf(const std::array<uint64_t, 64>& a, uint32_t word, uint32_t dot) {
  return (a[word] >> (63 - dot) & 1) != 0;
}

TEST(BitWords, TransposeMovesEveryDotToItsMirrorAcrossTheDiagonal) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 20; ++round) {
    std::array<uint64_t, 64> block;
    // Round 0 blackens dot 0 of every word, which has to turn into one fully black word 0. Later
    // rounds combine two random words, leaving about a quarter of the dots black.
    for (uint64_t& w : block) w = round == 0 ? uint64_t{1} << 63 : rng() & rng();
    std::array<uint64_t, 64> turned = block;
    TransposeBlock64(turned);
    for (uint32_t i = 0; i < 64; ++i) {
      for (uint32_t j = 0; j < 64; ++j) {
        ASSERT_EQ(DotOf(turned, j, i), DotOf(block, i, j)) << round << ": " << i << "," << j;
      }
    }
    TransposeBlock64(turned);
    EXPECT_EQ(turned, block);
  }
}

TEST(BitWords, RowWordsAreTheBytesInDotOrder) {
  std::vector<uint8_t> row(8 * 3 + 8);
  // 17 is odd, so the 32 bytes all differ even after wrapping (byte 15 is 258, stored as 2), and a
  // misplaced byte shows.
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(17 * i + 3);
  std::array<uint64_t, 3> words{};
  LoadRowWords(row.data(), 3, words.data());
  for (uint32_t k = 0; k < 3; ++k) {
    uint64_t expected = 0;
    for (uint32_t b = 0; b < 8; ++b) expected = expected << 8 | row[8 * k + b];
    EXPECT_EQ(words[k], expected) << k;
  }
  std::array<uint8_t, 8> stored{};
  StoreWordBE(stored.data(), words[1]);
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), row.begin() + 8));
}

TEST(BitWords, ValidBitsCoverTheDotsLeftInTheRow) {
  struct Case {
    uint32_t x, width;
    uint64_t valid;
  };
  // From x = 64 in a row of 70, six dots are left, so the top six bits are set: all ones shifted
  // up by 58. At or past the width the mask is 0.
  for (const Case& c : {Case{0, 64, ~uint64_t{0}}, Case{0, 1, uint64_t{1} << 63},
                        Case{64, 70, ~uint64_t{0} << 58}, Case{64, 64, 0}, Case{65, 64, 0},
                        Case{0, 200, ~uint64_t{0}}}) {
    EXPECT_EQ(ValidBitsFrom(c.x, c.width), c.valid) << c.x << " " << c.width;
  }
}

// The short forms touch only the bytes they are given, and agree with the full ones there.
TEST(BitWords, ShortLoadsAndStoresStayWithinTheirBytes) {
  const uint64_t word = 0x0123456789ABCDEFu;
  for (std::size_t bytes = 1; bytes <= 8; ++bytes) {
    std::array<uint8_t, 9> buffer;
    buffer.fill(0x5A);
    StoreWordBEWithin(buffer.data(), word, bytes);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
      const uint8_t expected = i < bytes ? static_cast<uint8_t>(word >> (56 - 8 * i)) : 0x5A;
      EXPECT_EQ(buffer[i], expected) << bytes << " bytes, byte " << i;
    }
    // Eight bytes are handled apart because a shift by 64 is undefined. For three bytes the mask
    // clears the low 40 bits and leaves 0x0123450000000000.
    const uint64_t top = bytes == 8 ? word : word & ~(~uint64_t{0} >> (8 * bytes));
    EXPECT_EQ(LoadWordBEWithin(buffer.data(), bytes), top) << bytes << " bytes";
  }
}

TEST(ByteOrder, FieldsAreLeastSignificantByteFirst) {
  std::array<uint8_t, 8> b{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  EXPECT_EQ(ReadLE16(b, 1), 0x3322);
  EXPECT_EQ(ReadLE32(b, 3), 0x77665544u);
  WriteLE32(b, 0, 0xA1B2C3D4u);
  WriteLE16(b, 4, 0xE5F6);
  EXPECT_EQ(b, (std::array<uint8_t, 8>{0xD4, 0xC3, 0xB2, 0xA1, 0xF6, 0xE5, 0x77, 0x88}));
  EXPECT_EQ(ReadLE32(b, 0), 0xA1B2C3D4u);
  EXPECT_EQ(ReadLE16(b, 4), 0xE5F6);
}

}  // namespace
}  // namespace pcb
