/*
 * Checks a filter that cuts corner contacts, where two black dots in a 2 x 2 window touch only
 * diagonally, by clearing the left dot of the pair. Small drawn cases fix the rule.
 * PlainSeparateSpikes then serves as the reference, run beside SeparateSpikes on copies of the
 * same raster. The random and board tests also demand that something changed, since two idle
 * filters would agree as well.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "io/whole_file.h"
#include "filters/resample.h"
#include "filters/spike_separation.h"
#include "raster_text.h"
#include "board_fixture.h"

namespace pcb {
namespace {

using test::RasterFromRows;
using test::RowsOf;

// The plain version: column by column from the left, each top to bottom, reading the raster
// as the earlier windows left it.
void PlainSeparateSpikes(MonoRaster& raster) {
  const uint32_t w = raster.width();
  const uint32_t h = raster.height();
  // A window needs two columns and two rows, so a smaller raster has nothing to separate.
  if (w < 2 || h < 2) return;
  // The direction matters: a window clears only in its left column, so its right column still
  // holds the input. A rising staircase thus loses all but its top dot; going from the right, a
  // cleared dot would no longer touch the next one and every second dot would survive.
  for (uint32_t x = 0; x + 1 < w; ++x) {
    for (uint32_t y = 1; y < h; ++y) {
      const bool a = TestPixel(raster.row(y - 1), x) != 0;
      const bool u = TestPixel(raster.row(y - 1), x + 1) != 0;
      const bool c = TestPixel(raster.row(y), x) != 0;
      const bool r = TestPixel(raster.row(y), x + 1) != 0;
      // With a and u above c and r, this is 01 over 10, and c goes. The other branch is 10 over
      // 01, and a goes.
      if (!a && c && !r && u) {
        ClearPixel(raster.row(y), x);
      } else if (a && !c && r && !u) {
        ClearPixel(raster.row(y - 1), x);
      }
    }
  }
}

struct Case {
  const char* name;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

TEST(SpikeSeparation, WorkedCases) {
  const std::vector<Case> cases = {
      {"rising contact: the lower left goes", {"01", "10"}, {"01", "00"}},
      {"falling contact: the upper left goes", {"10", "01"}, {"00", "01"}},
      {"all black stays", {"11", "11"}, {"11", "11"}},
      {"all white stays", {"00", "00"}, {"00", "00"}},
      {"three black stay", {"11", "10"}, {"11", "10"}},
      {"three black stay, other corner", {"01", "11"}, {"01", "11"}},
      {"rising staircase keeps its top",
       {"0001", "0010", "0100", "1000"},
       {"0001", "0000", "0000", "0000"}},
      {"falling staircase keeps its bottom",
       {"1000", "0100", "0010", "0001"},
       {"0000", "0000", "0000", "0001"}},
      {"one dot touching two on the right goes once", {"01", "10", "01"}, {"01", "00", "01"}},
      {"two dots touching one on the right both go", {"10", "01", "10"}, {"00", "01", "00"}},
      {"no contact across the last column", {"00", "01", "00"}, {"00", "01", "00"}},
      {"a whitened lower dot is the next window's upper dot",
       {"01", "10", "11"},
       {"01", "00", "11"}},
      {"horizontal neighbours protect a contact", {"0110", "1100"}, {"0110", "1100"}},
  };
  // In the rows 10, 01, 10 the first window clears its upper left dot and the second its lower
  // left one, because the right dot they share stays black.
  for (const Case& c : cases) {
    MonoRaster raster = RasterFromRows(c.before);
    SeparateSpikes(raster);
    EXPECT_EQ(RowsOf(raster), c.after) << c.name;
  }
}

TEST(SpikeSeparation, TooSmallRastersStay) {
  for (const std::vector<std::string>& rows :
       {std::vector<std::string>{"1", "0", "1"}, std::vector<std::string>{"0101"}}) {
    MonoRaster raster = RasterFromRows(rows);
    SeparateSpikes(raster);
    EXPECT_EQ(RowsOf(raster), rows);
  }
  // Nothing is compared here; the call only has to return on a default-built raster.
  MonoRaster none;
  SeparateSpikes(none);
}

TEST(SpikeSeparation, SpareBitsAreNeitherReadNorWritten) {
  // Width 3, one contact between the last column and the first spare bit if that were read.
  MonoRaster raster(3, 2);
  // Column 0 is the highest bit, so width 3 uses 0x80, 0x40 and 0x20. Read as column 3, this bit
  // would make a rising contact with dot 2 and clear the 0x20 below.
  raster.row(0)[0] = 0x10;  // spare bit 3 black in row 0
  raster.row(1)[0] = 0x20;  // dot 2 black in row 1
  SeparateSpikes(raster);
  EXPECT_EQ(raster.row(0)[0], 0x10);
  EXPECT_EQ(raster.row(1)[0], 0x20);

  // The contact inside the picture goes; black spare bits stay as they are.
  MonoRaster both(3, 2);
  both.row(0)[0] = 0x5F;  // 010 11111
  both.row(1)[0] = 0x9F;  // 100 11111
  SeparateSpikes(both);
  EXPECT_EQ(both.row(0)[0], 0x5F);
  // Only dot 0, the bit 0x80, goes from row 1: 0x9F becomes 0x1F.
  EXPECT_EQ(both.row(1)[0], 0x1F);
}


// Diagonal strokes of single dots and checkerboard patches: long chains of contacts.
MonoRaster ChainRaster(std::mt19937& rng, uint32_t width, uint32_t height) {
  MonoRaster raster(width, height);
  for (int n = 0; n < 12; ++n) {
    // The position is signed because a stroke running left or up leaves the raster at -1, which
    // ends the loop.
    int x = static_cast<int>(rng() % width);
    int y = static_cast<int>(rng() % height);
    const int dx = rng() % 2 ? 1 : -1;
    const int dy = rng() % 2 ? 1 : -1;
    for (; x >= 0 && y >= 0 && x < static_cast<int>(width) && y < static_cast<int>(height);
         x += dx, y += dy) {
      SetPixel(raster.row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x));
    }
  }
  const uint32_t px = rng() % width, py = rng() % height;
  for (uint32_t y = py; y < std::min(height, py + 20); ++y) {
    for (uint32_t x = px; x < std::min(width, px + 70); ++x) {
      if ((x + y) % 2 == 0) SetPixel(raster.row(y), x);
    }
  }
  return raster;
}

TEST(SpikeSeparation, MatchesThePlainFilterOnRandomRasters) {
  std::mt19937 rng(31337);
  // The widths lie around multiples of 8 and 64, so that rows end just before, on and just after
  // such an edge.
  const uint32_t widths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 63, 64, 65, 66, 127, 128, 129, 200, 513};
  int changed = 0;
  for (int round = 0; round < 40; ++round) {
    for (uint32_t width : widths) {
      // Tall rasters as well: they are split into bands of rows.
      const uint32_t height = 1 + rng() % (round < 20 ? 12u : round < 34 ? 150u : 900u);
      const MonoRaster original =
          round % 2 ? ChainRaster(rng, width, height)
                    : test::RandomRaster(rng, width, height, static_cast<double>(rng() % 101),
                                         test::SpareBits::Random);
      MonoRaster fast = original;
      MonoRaster plain = original;
      SeparateSpikes(fast);
      PlainSeparateSpikes(plain);
      ASSERT_EQ(fast, plain) << "width " << width << " height " << height << " round " << round;
      changed += fast != original;
    }
  }
  // 40 rounds of 18 widths make 720 rasters, of which the 40 that are one column wide cannot
  // change.
  EXPECT_GT(changed, 300);
}

using test::BoardAt900Dpi;

TEST(SpikeSeparation, MatchesThePlainFilterOnTheBoard) {
  const MonoRaster board = BoardAt900Dpi();
  if (board.width() == 0) GTEST_SKIP() << "board artwork not found under PCBPRINT_TESTDATA_DIR";
  // The board as resampled has no corner contacts; a sparse diagonal grid of toggled dots
  // gives its track edges plenty.
  MonoRaster marked = board;
  for (uint32_t y = 0; y < marked.height(); ++y) {
    // Starting at y % 5 moves the toggled dots one column to the right per row, so those of
    // successive rows meet at their corners.
    for (uint32_t x = y % 5; x < marked.width(); x += 5) {
      marked.row(y)[x >> 3] ^= PixelMask(x);
    }
  }
  // The cast gives both pointers one type, which the braced list needs.
  for (const MonoRaster* input : {&board, static_cast<const MonoRaster*>(&marked)}) {
    MonoRaster fast = *input;
    MonoRaster plain = *input;
    SeparateSpikes(fast);
    PlainSeparateSpikes(plain);
    EXPECT_EQ(fast, plain);
    if (input == &marked) {
      EXPECT_NE(fast, marked);
    }
  }
}

}  // namespace
}  // namespace pcb
