/*
 * Checks two steps that erase short black runs from a one-bit raster, against a table of small
 * pictures and against slow dot-by-dot reference versions. The column step works down each bit
 * column up to the stride, spare bits included, and clears runs no longer than the limit, also at
 * the bottom edge. The row step stays within the width and is stricter at the right edge, where a
 * run must be shorter than the limit to go. Where a test chains both steps, the column step comes
 * first and the row step gets its result, in the fast and the plain version alike.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "io/whole_file.h"
#include "filters/resample.h"
#include "filters/short_black_runs.h"
#include "raster_text.h"
#include "board_fixture.h"

namespace pcb {
namespace {

using test::RasterFromRows;
using test::RowsOf;

// Plain versions: dot by dot, run by run, in the steps' own scan orders.
void PlainVertical(MonoRaster& raster, uint8_t limit) {
  // A run has at least one dot, so limit 0 could delete nothing; returning here only saves the
  // scan.
  if (limit == 0) return;
  const uint32_t h = raster.height();
  // The bound is the padded width, not width(): at width 3 and one byte per row, columns 3 to 7
  // are scanned too.
  for (uint32_t x = 0; x < 8 * raster.stride(); ++x) {
    bool inRun = false;
    uint32_t start = 0;
    auto clear = [&](uint32_t from, uint32_t to) {
      // The run covers the rows from `from` up to but not including `to`, and a length equal to
      // the limit goes. With limit 3, a run starting at row 2 and ended by white at row 5 is 3
      // long and is cleared. Only rows already passed are changed, so the scan below is not
      // disturbed.
      if (to - from <= limit) {
        for (uint32_t y = from; y < to; ++y) ClearPixel(raster.row(y), x);
      }
    };
    for (uint32_t y = 0; y < h; ++y) {
      const bool black = TestPixel(raster.row(y), x) != 0;
      if (!inRun && black) {
        inRun = true;
        start = y;
      } else if (inRun && !black) {
        clear(start, y);
        inRun = false;
      }
    }
    // No white dot closes a run that reaches the last row, so it is closed here with h as its end,
    // under the same rule as an inner run.
    if (inRun) clear(start, h);
  }
}

void PlainHorizontal(MonoRaster& raster, uint8_t limit) {
  // Limit 1 must return as well as 0: the inner rule below would otherwise delete single dots,
  // which this step keeps at that limit.
  if (limit <= 1) return;
  const uint32_t w = raster.width();
  for (uint32_t y = 0; y < raster.height(); ++y) {
    uint8_t* row = raster.row(y);
    bool inRun = false;
    uint32_t start = 0;
    for (uint32_t x = 0; x < w; ++x) {
      const bool black = TestPixel(row, x) != 0;
      if (!inRun && black) {
        inRun = true;
        start = x;
      } else if (inRun && !black) {
        // A run closed by white goes at exactly the limit too, even when it began in column 0. In
        // "1101" with limit 2 the first pair is cleared at x = 2, and the last dot is left to the
        // edge rule.
        if (x - start <= limit) {
          for (uint32_t i = start; i < x; ++i) ClearPixel(row, i);
        }
        inRun = false;
      }
    }
    // A run touching the right edge goes only when strictly shorter than the limit. In "0011" with
    // limit 2, start is 2 and 4 - 2 is not below 2, so the pair stays; in "0001" the length is 1
    // and the dot goes.
    if (inRun && w - start < limit) {
      for (uint32_t i = start; i < w; ++i) ClearPixel(row, i);
    }
  }
}

// Dots in all 8 × stride bit columns, spare bits included.
std::vector<std::string> AllBits(const MonoRaster& raster) {
  return RowsOf(raster, 8 * raster.stride());
}

enum class Step { Vertical, Horizontal };

// One picture before and after a single step, drawn with '1' for black. The name appears in the
// failure message, as the cases share one loop.
struct Case {
  const char* name;
  Step step;
  uint8_t limit;
  std::vector<std::string> before;
  std::vector<std::string> after;
};

TEST(ShortBlackRuns, WorkedCases) {
  const std::vector<Case> cases = {
      {"limit 0 leaves the columns",
       Step::Vertical,
       0,
       {"010", "111", "010"},
       {"010", "111", "010"}},
      {"limit 0 leaves the rows", Step::Horizontal, 0, {"0100", "0110"}, {"0100", "0110"}},
      {"limit 1 deletes one-row lines and specks",
       Step::Vertical,
       1,
       {"0000", "1110", "0000", "0001", "0001", "1000"},
       {"0000", "0000", "0000", "0001", "0001", "0000"}},
      {"limit 1 deletes a single dot on the bottom row",
       Step::Vertical,
       1,
       {"01", "01", "10"},
       {"01", "01", "00"}},
      {"the row step ignores limit 1",
       Step::Horizontal,
       1,
       {"0100", "0100", "1011"},
       {"0100", "0100", "1011"}},
      {"limit 2 deletes an inner pair", Step::Horizontal, 2, {"0110"}, {"0000"}},
      {"limit 2 keeps an edge pair", Step::Horizontal, 2, {"0011"}, {"0011"}},
      {"limit 2 deletes a single edge dot", Step::Horizontal, 2, {"0001"}, {"0000"}},
      {"limit 2 keeps a triple", Step::Horizontal, 2, {"01110", "11100"}, {"01110", "11100"}},
      {"limit 2 treats the first column like any other", Step::Horizontal, 2, {"1101"}, {"0000"}},
      {"limit 3 deletes the last three rows",
       Step::Vertical,
       3,
       {"0", "0", "1", "1", "1"},
       {"0", "0", "0", "0", "0"}},
      {"limit 3 keeps four rows",
       Step::Vertical,
       3,
       {"1", "1", "1", "1", "0"},
       {"1", "1", "1", "1", "0"}},
      {"limit 3 deletes a run from row 0",
       Step::Vertical,
       3,
       {"1", "1", "1", "0", "1", "1", "1", "1"},
       {"0", "0", "0", "0", "1", "1", "1", "1"}},
      {"a full column goes when the height is at most the limit",
       Step::Vertical,
       3,
       {"1", "1", "1"},
       {"0", "0", "0"}},
      {"a full row stays when the width equals the limit", Step::Horizontal, 3, {"111"}, {"111"}},
      {"a full row goes when the width is below the limit", Step::Horizontal, 4, {"111"}, {"000"}},
  };
  for (const Case& c : cases) {
    // A new raster for each case, because the steps change it in place.
    MonoRaster raster = RasterFromRows(c.before);
    if (c.step == Step::Vertical) {
      DeleteShortBlackRunsVertical(raster, c.limit);
    } else {
      DeleteShortBlackRunsHorizontal(raster, c.limit);
    }
    EXPECT_EQ(RowsOf(raster), c.after) << c.name;
  }
}

TEST(ShortBlackRuns, SpareBitsBelongToTheColumnStepOnly) {
  // Width 3: bits 3 to 7 of each byte are spare. Spare bit 3 is black in all three rows,
  // spare bit 4 in row 0 only.
  MonoRaster raster(3, 3);
  // Column 0 is the highest bit, so 0x78 is 01111000: picture columns 1 and 2 and spare columns 3
  // and 4 are black.
  raster.row(0)[0] = 0x78;
  raster.row(1)[0] = 0x70;
  raster.row(2)[0] = 0x70;
  ASSERT_EQ(AllBits(raster), (std::vector<std::string>{"01111000", "01110000", "01110000"}));
  // Spare column 4 holds a run of one row and is cleared; columns 1 to 3 hold runs of three rows
  // and stay.
  DeleteShortBlackRunsVertical(raster, 1);
  EXPECT_EQ(AllBits(raster), (std::vector<std::string>{"01110000", "01110000", "01110000"}));
  // The row step sees columns 1 and 2 as an edge run of length 2, which is not below the limit, so
  // nothing changes.
  DeleteShortBlackRunsHorizontal(raster, 2);
  EXPECT_EQ(AllBits(raster), (std::vector<std::string>{"01110000", "01110000", "01110000"}));

  MonoRaster edge = RasterFromRows({"001"});
  // A black spare dot right after the edge run: the run is one dot long and reaches the edge
  // (were the spare bit visited, it would be an inner pair, deleted as well).
  edge.row(0)[0] |= 0x10;
  // Only column 2 is cleared, since 3 - 2 is below 2. The spare dot in column 3 must survive,
  // which shows that the step stops at the width.
  DeleteShortBlackRunsHorizontal(edge, 2);
  EXPECT_EQ(AllBits(edge), (std::vector<std::string>{"00010000"}));
}

// Segments of random lengths along the rows or along the columns, each black with a chance
// drawn per raster, spare bits included, so that runs both shorter and longer than the
// limits occur.
MonoRaster RandomRunsRaster(std::mt19937& rng, uint32_t width, uint32_t height) {
  // Only black dots are written below, so white segments rely on a new raster starting out white.
  MonoRaster raster(width, height);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double density = unit(rng);
  // Segments are at most 40 or at most 300 dots long. Neighbours of the same colour merge, so
  // black runs can grow longer than this.
  const uint32_t maxRun = 1u + rng() % (rng() % 2 == 0 ? 40u : 300u);
  const bool vertical = rng() % 2 == 0;
  const uint32_t bits = 8 * raster.stride();
  if (vertical) {
    for (uint32_t x = 0; x < bits; ++x) {
      for (uint32_t y = 0; y < height;) {
        const uint32_t len = 1 + rng() % maxRun;
        const bool black = unit(rng) < density;
        // The inner loop advances y itself and cuts the last segment off at the bottom, which is
        // why the outer loop has no increment.
        for (uint32_t i = 0; i < len && y < height; ++i, ++y) {
          if (black) SetPixel(raster.row(y), x);
        }
      }
    }
  } else {
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < bits;) {
        const uint32_t len = 1 + rng() % maxRun;
        const bool black = unit(rng) < density;
        for (uint32_t i = 0; i < len && x < bits; ++i, ++x) {
          if (black) SetPixel(raster.row(y), x);
        }
      }
    }
  }
  return raster;
}

TEST(ShortBlackRuns, MatchesThePlainStepsOnRandomRasters) {
  std::mt19937 rng(20240611);
  // Widths just below, at and above multiples of 8 and 64 exercise partly filled last bytes and
  // words.
  const uint32_t widths[] = {1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200, 513};
  const uint8_t limits[] = {0, 1, 2, 3, 4, 7, 9, 16, 31, 64, 100, 254, 255};
  int changedVertical = 0;
  int changedHorizontal = 0;
  for (int round = 0; round < 6; ++round) {
    for (uint32_t width : widths) {
      for (uint8_t limit : limits) {
        // The first three rounds use heights of 1 to 40, the others up to 400, so that the larger
        // limits meet columns both shorter and longer than themselves.
        const uint32_t height = 1 + rng() % (round < 3 ? 40u : 400u);
        const MonoRaster original = RandomRunsRaster(rng, width, height);
        MonoRaster fast = original;
        MonoRaster plain = original;
        DeleteShortBlackRunsVertical(fast, limit);
        PlainVertical(plain, limit);
        ASSERT_EQ(fast, plain) << "column step, width " << width << " height " << height
                               << " limit " << int{limit};
        changedVertical += fast != original;
        // The row step's own effect is counted against this copy; compared with the original,
        // deletions by the column step would count as well.
        const MonoRaster between = fast;
        DeleteShortBlackRunsHorizontal(fast, limit);
        PlainHorizontal(plain, limit);
        ASSERT_EQ(fast, plain) << "row step, width " << width << " height " << height << " limit "
                               << int{limit};
        changedHorizontal += fast != between;
      }
    }
  }
  // The comparison means something only if both steps really deleted runs.
  EXPECT_GT(changedVertical, 500);
  // Of the 6 × 16 × 13 = 1248 rasters, the row step can change at most 1056, as it does nothing at
  // limits 0 and 1.
  EXPECT_GT(changedHorizontal, 300);
}

// Single runs one shorter than, as long as and one longer than the limit, at every offset
// across word boundaries (rows) and block boundaries (columns), inside and at the edge.
TEST(ShortBlackRuns, RunsAroundTheLimitAtEveryOffset) {
  for (uint8_t limit : {uint8_t{2}, uint8_t{9}, uint8_t{63}, uint8_t{64}, uint8_t{65}, uint8_t{200},
                        uint8_t{255}}) {
    // Even at limit 2 the line is 146 dots long and so spans more than two groups of 64.
    const uint32_t side = 3u * limit + 140;
    // The arithmetic is in uint32_t, so limit 255 gives lengths 254 to 256 without wrapping. Away
    // from the edge the first two lengths go and the third stays.
    for (uint32_t length = limit - 1u; length <= limit + 1u; ++length) {
      for (uint32_t at = 0; at + length <= side; at += (at % 64 < 2 || at % 64 > 61) ? 1 : 7) {
        MonoRaster row(side, 1);
        MonoRaster column(1, side);
        for (uint32_t i = at; i < at + length; ++i) {
          SetPixel(row.row(0), i);
          SetPixel(column.row(i), 0);
        }
        MonoRaster plainRow = row;
        MonoRaster plainColumn = column;
        DeleteShortBlackRunsHorizontal(row, limit);
        PlainHorizontal(plainRow, limit);
        ASSERT_EQ(row, plainRow) << "row, limit " << int{limit} << " length " << length << " at "
                                 << at;
        DeleteShortBlackRunsVertical(column, limit);
        PlainVertical(plainColumn, limit);
        ASSERT_EQ(column, plainColumn)
            << "column, limit " << int{limit} << " length " << length << " at " << at;
      }
    }
  }
}

TEST(ShortBlackRuns, TallRastersAcrossManyBlocksOfRows) {
  std::mt19937 rng(7);
  for (uint8_t limit : {uint8_t{1}, uint8_t{5}, uint8_t{9}, uint8_t{200}, uint8_t{255}}) {
    // At a height equal to the limit every run goes; one row more and only columns black from top
    // to bottom survive.
    for (uint32_t height :
         {limit + 0u, limit + 1u, limit + 2u, 2u * limit + 1, 2u * limit + 2, 1500u}) {
      if (height == 0) continue;
      const MonoRaster original = RandomRunsRaster(rng, 70, height);
      MonoRaster fast = original;
      MonoRaster plain = original;
      DeleteShortBlackRunsVertical(fast, limit);
      PlainVertical(plain, limit);
      ASSERT_EQ(fast, plain) << "height " << height << " limit " << int{limit};
    }
  }
}

TEST(ShortBlackRuns, EmptyRastersStayEmpty) {
  MonoRaster none;
  DeleteShortBlackRunsVertical(none, 9);
  DeleteShortBlackRunsHorizontal(none, 9);
  // This raster has a width but no rows, unlike the default one above, so a column scan has
  // nothing to read in any column.
  MonoRaster noRows(40, 0);
  DeleteShortBlackRunsVertical(noRows, 9);
  DeleteShortBlackRunsHorizontal(noRows, 9);
  EXPECT_EQ(noRows, MonoRaster(40, 0));
}

using test::BoardAt900Dpi;

TEST(ShortBlackRuns, MatchesThePlainStepsOnTheBoard) {
  const MonoRaster board = BoardAt900Dpi();
  // A width of 0 means the artwork could not be loaded, and the test is skipped rather than
  // failed.
  if (board.width() == 0) GTEST_SKIP() << "board artwork not found under PCBPRINT_TESTDATA_DIR";
  for (uint8_t limit : {uint8_t{1}, uint8_t{9}, uint8_t{40}}) {
    MonoRaster fast = board;
    MonoRaster plain = board;
    DeleteShortBlackRunsVertical(fast, limit);
    PlainVertical(plain, limit);
    ASSERT_EQ(fast, plain) << "column step, limit " << int{limit};
    DeleteShortBlackRunsHorizontal(fast, limit);
    PlainHorizontal(plain, limit);
    ASSERT_EQ(fast, plain) << "row step, limit " << int{limit};
    // Specks and thin tracks of the board go from limit 9 on.
    if (limit >= 9) {
      EXPECT_NE(fast, board) << "limit " << int{limit};
    }
  }
}

}  // namespace
}  // namespace pcb
