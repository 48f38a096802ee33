/*
 * Checks the fast mirror and quarter turn of one-bit rasters against slow versions that move one
 * dot at a time, and against small pictures drawn by hand. MirrorRows changes its raster in place,
 * so the expected picture is made before the call, while QuarterTurn returns a new raster with
 * width and height exchanged. The comparisons reach beyond the picture too: the padding bits of
 * the rows and the spare bytes behind the last row must be 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/large_block.h"
#include "filters/mirror_turn.h"
#include "picture_io/result_bitmap.h"
#include "raster_text.h"

namespace pcb {
namespace {

using test::RasterFromRows;
using test::RowsOf;

// Plain versions, one dot at a time, to hold the word-level ones against.
uint8_t ReverseBitsPlain(uint8_t b) {
  uint8_t r = 0;
  for (int k = 0; k < 8; ++k) {
    // Bit k goes to bit 7 - k: 0xC4 has bits 7, 6 and 2 set, which become bits 0, 1 and 5, giving
    // 0x23.
    if (b & (1u << k)) r = static_cast<uint8_t>(r | (0x80u >> k));
  }
  return r;
}

// Sets black dots only, so it relies on a new raster starting out all 0. The padding bits then
// stay 0 as well, whatever the source holds beyond its width.
MonoRaster MirrorPlain(const MonoRaster& raster) {
  MonoRaster out(raster.width(), raster.height());
  for (uint32_t y = 0; y < raster.height(); ++y) {
    for (uint32_t x = 0; x < raster.width(); ++x) {
      if (TestPixel(raster.row(y), x)) SetPixel(out.row(y), raster.width() - 1 - x);
    }
  }
  return out;
}

// Row x of the result is column x of the source read from the bottom up, so the dot at (x, y)
// lands at (height - 1 - y, x). In a picture 3 wide and 2 high, the top left dot goes to column 1
// of row 0.
MonoRaster TurnPlain(const MonoRaster& raster) {
  MonoRaster out(raster.height(), raster.width());
  for (uint32_t x = 0; x < raster.width(); ++x) {
    for (uint32_t j = 0; j < raster.height(); ++j) {
      if (TestPixel(raster.row(raster.height() - 1 - j), x)) SetPixel(out.row(x), j);
    }
  }
  return out;
}


bool SpareBytesAreZero(const MonoRaster& raster) {
  const uint8_t* end = raster.data() + raster.bytes().size();
  for (std::size_t i = 0; i < MonoRaster::kSpareBytes; ++i) {
    if (end[i] != 0) return false;
  }
  return true;
}

// Sides just below, at and above whole bytes and whole 64-bit words, where shifts, masks and
// strides change: 63, 64 and 65 dots need 8, 8 and 9 bytes a row.
const std::vector<uint32_t> kSides = {1,  2,  3,  5,  7,  8,  9,   15,  16,  17,  31,  32,  33,
                                      56, 63, 64, 65, 71, 72, 100, 127, 128, 129, 130, 192, 200};

TEST(ReverseBits, MatchesThePlainVersionForEveryByte) {
  static_assert(ReverseBits(0x01) == 0x80 && ReverseBits(0xC4) == 0x23);
  // The counter is wider than a byte, since a uint8_t could never reach 256 and the loop would not
  // end.
  for (unsigned b = 0; b < 256; ++b) {
    EXPECT_EQ(ReverseBits(static_cast<uint8_t>(b)), ReverseBitsPlain(static_cast<uint8_t>(b))) << b;
  }
}

TEST(MirrorRows, SmallPictures) {
  struct Case {
    std::vector<std::string> before, after;
  };
  const std::vector<Case> cases = {
      // Width 10: stride 2, 6 spare bits shifted out again.
      {{"1100000000"}, {"0000000011"}},
      {{"110000000000"}, {"000000000011"}},
      {{"11000000000000"}, {"00000000000011"}},
      // Width 16: no shift.
      {{"1000000001100000"}, {"0000011000000001"}},
      // Odd stride: the middle byte reversed once.
      {{"000000001100000000000000"}, {"000000000000001100000000"}},
      {{"1", "0"}, {"1", "0"}},
      {{"1011001", "0000001"}, {"1001101", "1000000"}},
  };
  for (const Case& c : cases) {
    MonoRaster raster = RasterFromRows(c.before);
    MirrorRows(raster);
    // The full stride, so that bits beyond the width must be 0 too.
    std::vector<std::string> expected = c.after;
    for (std::string& row : expected) row.resize(raster.stride() * 8, '0');
    EXPECT_EQ(RowsOf(raster, raster.stride() * 8), expected) << c.before.front();
  }
}

TEST(MirrorRows, MatchesThePlainVersionOnRandomRasters) {
  std::mt19937 rng(17);
  std::vector<uint32_t> widths = kSides;
  for (uint32_t w : {255u, 256u, 257u, 511u, 513u, 1000u, 4100u}) widths.push_back(w);
  for (uint32_t width : widths) {
    for (uint32_t height : {1u, 2u, 7u, 9u}) {
      MonoRaster raster = test::RandomBytesRaster(width, height, rng);
      const MonoRaster expected = MirrorPlain(raster);
      MirrorRows(raster);
      ASSERT_EQ(raster, expected) << width << " x " << height;
      ASSERT_TRUE(SpareBytesAreZero(raster)) << width << " x " << height;
    }
  }
}

TEST(MirrorRows, TwiceGivesThePictureBack) {
  std::mt19937 rng(5);
  for (uint32_t width : kSides) {
    const MonoRaster original = test::RandomBytesRaster(width, 3, rng);
    MonoRaster raster = original;
    MirrorRows(raster);
    MirrorRows(raster);
    EXPECT_EQ(raster, original) << width;
  }
}

TEST(QuarterTurn, ThreeByTwoTurnsClockwise) {
  // Top row a b c = 1 0 1, bottom row d e f = 0 1 1: new rows d a, e b, f c.
  const MonoRaster turned = QuarterTurn(RasterFromRows({"101", "011"}));
  EXPECT_EQ(turned.width(), 2u);
  EXPECT_EQ(turned.height(), 3u);
  // Eight dots are read from rows two dots wide, so the six padding bits are checked too.
  EXPECT_EQ(RowsOf(turned, 8), (std::vector<std::string>{"01000000", "10000000", "11000000"}));
}

TEST(QuarterTurn, NewStrideAndMaskFollowTheOldHeight) {
  struct Case {
    uint32_t oldHeight, stride;
    uint8_t mask;
  };
  for (const Case& c : {Case{1, 1, 0x80}, Case{7, 1, 0xFE}, Case{8, 1, 0xFF}, Case{9, 2, 0x80},
                        Case{16, 2, 0xFF}, Case{65, 9, 0x80}}) {
    MonoRaster raster(5, c.oldHeight);
    // 0xF8 is five black dots in the high bits, a whole row, so the source is black throughout and
    // the turned rows must be filled to their end.
    for (uint32_t y = 0; y < c.oldHeight; ++y) raster.row(y)[0] = 0xF8;
    const MonoRaster turned = QuarterTurn(raster);
    EXPECT_EQ(turned.stride(), c.stride) << c.oldHeight;
    EXPECT_EQ(turned.lastByteMask(), c.mask) << c.oldHeight;
    for (uint32_t x = 0; x < 5; ++x) {
      // With an old height of 9 the turned row has eight dots in its first byte and one in its
      // second, so that last byte must be exactly 0x80.
      EXPECT_EQ(turned.row(x)[c.stride - 1], c.mask) << c.oldHeight << " row " << x;
    }
  }
}

// Leaves a released block of the turned raster's size full of ones, which the turned raster's
// own block is then likely to be: the turn must write every byte of its rows.
void LeaveDirtyMemoryFor(const MonoRaster& raster) {
  // The turned raster has one row for each old column, each as long as the old height needs. A
  // block of another size would be less likely to be handed out again.
  const std::size_t bytes =
      std::size_t{StrideForWidth(raster.height())} * raster.width() + MonoRaster::kSpareBytes;
  // Freed when the function returns, so the call belongs directly before the turn, with no other
  // block taken in between.
  const ByteBlock dirty(bytes, 0xFF);
  ASSERT_EQ(dirty.back(), 0xFF);
}

TEST(QuarterTurn, MatchesThePlainVersionOnRandomRasters) {
  std::mt19937 rng(42);
  for (uint32_t width : kSides) {
    for (uint32_t height : kSides) {
      const MonoRaster raster = test::RandomBytesRaster(width, height, rng);
      LeaveDirtyMemoryFor(raster);
      const MonoRaster turned = QuarterTurn(raster);
      ASSERT_EQ(turned, TurnPlain(raster)) << width << " x " << height;
      ASSERT_TRUE(SpareBytesAreZero(turned)) << width << " x " << height;
    }
  }
  for (int i = 0; i < 40; ++i) {
    std::uniform_int_distribution<uint32_t> side(1, 700);
    const MonoRaster raster = test::RandomBytesRaster(side(rng), side(rng), rng);
    LeaveDirtyMemoryFor(raster);
    ASSERT_EQ(QuarterTurn(raster), TurnPlain(raster)) << raster.width() << " x " << raster.height();
  }
  // Large enough for a block of its own, which the turn then takes over as it was left.
  const MonoRaster large = test::RandomBytesRaster(3001, 2999, rng);
  LeaveDirtyMemoryFor(large);
  ASSERT_EQ(QuarterTurn(large), TurnPlain(large));
}

// The handover of a turned pass, made without the turned raster, holds the bytes of the turned
// raster's encoding: header, rows bottom up, black as 0 bits, white past every row.
TEST(QuarterTurn, EncodedInOneStepAsTurnedThenEncoded) {
  std::mt19937 rng(17);
  for (uint32_t width : kSides) {
    for (uint32_t height : kSides) {
      const MonoRaster raster = test::RandomBytesRaster(width, height, rng);
      const ByteBlock fused = EncodeQuarterTurnedResult(raster, 600);
      const ByteBlock stepwise = EncodeResultBitmapToMemory(QuarterTurn(raster), 600);
      ASSERT_TRUE(fused == stepwise) << width << " x " << height;
    }
  }
  // Turned, these become 0 by 12 and 5 by 0. Both ways must still agree when there is no dot to
  // write.
  for (const MonoRaster& empty : {MonoRaster(12, 0), MonoRaster(0, 5)}) {
    EXPECT_TRUE(EncodeQuarterTurnedResult(empty, 300) ==
                EncodeResultBitmapToMemory(QuarterTurn(empty), 300));
  }
}

TEST(QuarterTurn, FourTurnsGiveThePictureBack) {
  std::mt19937 rng(7);
  for (uint32_t width : {1u, 9u, 64u, 65u, 200u}) {
    for (uint32_t height : {1u, 8u, 63u, 130u}) {
      const MonoRaster original = test::RandomBytesRaster(width, height, rng);
      MonoRaster raster = original;
      for (int turn = 0; turn < 4; ++turn) raster = QuarterTurn(raster);
      EXPECT_EQ(raster, original) << width << " x " << height;
    }
  }
}

TEST(QuarterTurn, EmptyRastersStayEmpty) {
  const MonoRaster noRows = QuarterTurn(MonoRaster(12, 0));
  EXPECT_EQ(noRows.width(), 0u);
  EXPECT_EQ(noRows.height(), 12u);
  EXPECT_EQ(noRows.stride(), 0u);
  const MonoRaster noColumns = QuarterTurn(MonoRaster(0, 5));
  EXPECT_EQ(noColumns.width(), 5u);
  EXPECT_EQ(noColumns.height(), 0u);
}

// Pins the order of mirror and turn with a single dot. In a picture 10 wide and 9 high the mirror
// takes (0, 0) to (9, 0), and the turn takes that to (8, 9), the last dot of the last row. Without
// the mirror it would end at the right of the top row.
TEST(MirrorAndTurn, OldTopLeftEndsAtTheNewBottomRight) {
  for (uint32_t width : {1u, 10u, 64u, 77u}) {
    for (uint32_t height : {1u, 9u, 70u}) {
      MonoRaster raster(width, height);
      SetPixel(raster.row(0), 0);
      MirrorRows(raster);
      const MonoRaster turned = QuarterTurn(raster);
      MonoRaster expected(height, width);
      SetPixel(expected.row(width - 1), height - 1);
      EXPECT_EQ(turned, expected) << width << " x " << height;
    }
  }
}

}  // namespace
}  // namespace pcb
