#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "filters/white_widening.h"
#include "raster_text.h"

namespace pcb {
namespace {

using test::RasterFromRows;
using test::RowsOf;

// ---- The plain version: the four-state scan of every line, pass after pass, in 16 bits. ----

// Dot i of the line is isBlack(i); clear(i) turns it white.
template <class IsBlack, class Clear>
void PlainScanLine(uint32_t length, uint32_t limit, uint32_t minBlack, IsBlack isBlack,
                   Clear clear) {
  enum { kBefore, kLeft, kGap, kRight } state = kBefore;
  uint16_t b = 0, c = 0, d = 0;
  for (uint32_t step = 0; step <= length; ++step) {
    const auto j = static_cast<uint16_t>(step);
    const bool atEnd = step == length;
    switch (state) {
      case kBefore:
        if (!atEnd && isBlack(j)) {
          b = j;
          state = kLeft;
        }
        break;
      case kLeft:
        if (!atEnd && !isBlack(j)) {
          c = j;
          state = kGap;
        }
        break;
      case kGap:
        if (!atEnd && isBlack(j)) {
          d = j;
          state = kRight;
        }
        break;
      case kRight:
        if (atEnd || !isBlack(j)) {
          const auto gap = static_cast<uint16_t>(d - c);
          if (uint32_t{gap} < limit) {
            const auto left = static_cast<uint16_t>(c - b);
            const auto right = static_cast<uint16_t>(j - d);
            if (uint32_t{left} > minBlack) {
              clear(static_cast<uint16_t>(c - 1));
            } else if (uint32_t{right} > minBlack) {
              clear(d);
              d = static_cast<uint16_t>(d + 1);
            } else if (right > left) {
              if (right > 2) {
                clear(d);
                d = static_cast<uint16_t>(d + 1);
              }
            } else if (left > 2) {
              clear(static_cast<uint16_t>(c - 1));
            }
          }
          b = d;
          c = j;
          state = kGap;
        }
        break;
    }
  }
}

void PlainWidenHorizontal(MonoRaster& r, uint32_t minWhite, uint32_t minBlack) {
  if (minWhite <= 1) return;
  for (uint32_t t = minWhite; t >= 2; --t) {
    for (uint32_t y = 0; y < r.height(); ++y) {
      uint8_t* row = r.row(y);
      PlainScanLine(
          r.width(), t, minBlack, [row](uint32_t x) { return TestPixel(row, x) != 0; },
          [row](uint32_t x) { ClearPixel(row, x); });
    }
  }
}

void PlainWidenVertical(MonoRaster& r, uint32_t minWhite, uint32_t minBlack) {
  if (minWhite <= 1) return;
  for (uint32_t t = minWhite; t >= 2; --t) {
    for (uint32_t x = 0; x < r.width(); ++x) {
      PlainScanLine(
          r.height(), t, minBlack, [&r, x](uint32_t y) { return TestPixel(r.row(y), x) != 0; },
          [&r, x](uint32_t y) { ClearPixel(r.row(y), x); });
    }
  }
}

MonoRaster Column(const std::string& line) {
  std::vector<std::string> rows;
  for (char ch : line) rows.emplace_back(1, ch);
  return RasterFromRows(rows);
}

std::string ColumnText(const MonoRaster& r) {
  std::string s;
  for (const std::string& row : RowsOf(r)) s += row;
  return s;
}

// ---- Worked examples, along a row and along a column. ----

struct Example {
  uint32_t minWhite, minBlack;
  std::string in, out;
};

void PrintTo(const Example& e, std::ostream* os) {
  *os << "M=" << e.minWhite << " B=" << e.minBlack << " " << e.in;
}

const Example kExamples[] = {
    {3, 2, "111101111000", "111001111000"},
    {5, 1, "11111111011111111", "11111100011111111"},
    {5, 8, "11111111011111111", "11111110001111111"},
    {2, 5, "11101110", "11001110"},
    {2, 5, "1101110", "1100110"},
    {2, 5, "1101100", "1101100"},
    {3, 1, "0110110110", "0100100110"},
    {2, 1, "1110111", "1100111"},
    // A one-dot gap with M = 5 is 2 wide after t = 5, 3 after t = 4, and stays 3.
    {5, 2, "1111111111011111111111", "1111111100011111111111"},
    {6, 2, "1111111111011111111111", "1111111000011111111111"},
    // The white before the first and after the last run is no gap; one run is no pair.
    {9, 0, "0001111110000", "0001111110000"},
    {9, 0, "0010010", "0000010"},
    {9, 0, "0000000", "0000000"},
    {0, 0, "11011", "11011"},
    {1, 0, "11011", "11011"},
    // The middle run gives its first dot to one gap and its last to the next, in one pass.
    {2, 2, "110111110111", "110011100111"},
};

class WhiteWideningExample : public testing::TestWithParam<Example> {};

TEST_P(WhiteWideningExample, AlongARow) {
  const Example& ex = GetParam();
  MonoRaster r = RasterFromRows({ex.in});
  WidenWhiteHorizontal(r, ex.minWhite, ex.minBlack);
  EXPECT_EQ(RowsOf(r).at(0), ex.out);
  MonoRaster plain = RasterFromRows({ex.in});
  PlainWidenHorizontal(plain, ex.minWhite, ex.minBlack);
  EXPECT_EQ(RowsOf(plain).at(0), ex.out) << "plain version";
}

TEST_P(WhiteWideningExample, AlongAColumn) {
  const Example& ex = GetParam();
  MonoRaster r = Column(ex.in);
  WidenWhiteVertical(r, ex.minWhite, ex.minBlack);
  EXPECT_EQ(ColumnText(r), ex.out);
}

TEST_P(WhiteWideningExample, EachRoutineLeavesTheOtherDirectionAlone) {
  const Example& ex = GetParam();
  MonoRaster row = RasterFromRows({ex.in});
  WidenWhiteVertical(row, ex.minWhite, ex.minBlack);  // columns of one dot have no gap
  EXPECT_EQ(RowsOf(row).at(0), ex.in);
  MonoRaster column = Column(ex.in);
  WidenWhiteHorizontal(column, ex.minWhite, ex.minBlack);
  EXPECT_EQ(ColumnText(column), ex.in);
}

INSTANTIATE_TEST_SUITE_P(Examples, WhiteWideningExample, testing::ValuesIn(kExamples));

// ---- Fast against plain. ----

// Runs and gaps of random lengths, most of them short, so that many gaps are narrow.
MonoRaster RunRaster(std::mt19937& rng, uint32_t width, uint32_t height, int density,
                     uint32_t longest) {
  MonoRaster r(width, height);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<uint32_t> length(1, longest);
  for (uint32_t y = 0; y < height; ++y) {
    bool black = percent(rng) < density;
    for (uint32_t x = 0; x < width;) {
      const uint32_t n = percent(rng) < 70 ? 1 + rng() % 4 : length(rng);
      for (uint32_t i = 0; i < n && x < width; ++i, ++x) {
        if (black) SetPixel(r.row(y), x);
      }
      black = percent(rng) < density ? !black : black;
    }
  }
  return r;
}

using test::RandomRaster;

MonoRaster Transposed(const MonoRaster& r) {
  MonoRaster t(r.height(), r.width());
  for (uint32_t y = 0; y < r.height(); ++y) {
    for (uint32_t x = 0; x < r.width(); ++x) {
      if (TestPixel(r.row(y), x)) SetPixel(t.row(x), y);
    }
  }
  return t;
}

const uint32_t kSides[] = {1, 2, 3, 7, 8, 9, 63, 64, 65, 127, 128, 129, 200};

uint32_t RandomMinBlack(std::mt19937& rng) {
  switch (rng() % 4) {
    case 0:
      return 0;
    case 1:
      return 0xFFFFFFFFu;  // a negative MinimumPixelE
    default:
      return rng() % 12;
  }
}

TEST(WidenWhite, MatchesThePlainVersionOnRandomRasters) {
  std::mt19937 rng(31337);
  for (int round = 0; round < 4; ++round) {
    for (uint32_t width : kSides) {
      for (uint32_t height : {uint32_t(1 + rng() % 20), kSides[rng() % std::size(kSides)]}) {
        const uint32_t minWhite = rng() % 24;
        const uint32_t minBlack = RandomMinBlack(rng);
        const int density = int(rng() % 101);
        const MonoRaster start = round % 2 ? RunRaster(rng, width, height, density, 40)
                                           : RandomRaster(rng, width, height, density);
        MonoRaster fast = start, plain = start;
        WidenWhiteHorizontal(fast, minWhite, minBlack);
        PlainWidenHorizontal(plain, minWhite, minBlack);
        ASSERT_EQ(RowsOf(fast), RowsOf(plain))
            << "rows " << width << " x " << height << " M " << minWhite << " B " << minBlack;
        fast = start;
        plain = start;
        WidenWhiteVertical(fast, minWhite, minBlack);
        PlainWidenVertical(plain, minWhite, minBlack);
        ASSERT_EQ(RowsOf(fast), RowsOf(plain))
            << "columns " << width << " x " << height << " M " << minWhite << " B " << minBlack;
        // A column is scanned as the row of the turned picture would be.
        MonoRaster turned = Transposed(start);
        WidenWhiteHorizontal(turned, minWhite, minBlack);
        ASSERT_TRUE(Transposed(turned) == fast);
      }
    }
  }
}

TEST(WidenWhite, ColumnsThroughSolidBlocks) {
  // Copper fills cover whole 64 x 64 blocks; narrow gaps cut across them.
  std::mt19937 rng(64);
  for (int round = 0; round < 6; ++round) {
    const uint32_t width = 130 + rng() % 100, height = 150 + rng() % 150;
    MonoRaster start(width, height);
    for (uint32_t y = 5; y + 5 < height; ++y) {
      for (uint32_t x = 3; x + 3 < width; ++x) SetPixel(start.row(y), x);
    }
    for (int cut = 0; cut < 12; ++cut) {
      const uint32_t y = 6 + rng() % (height - 20), gap = 1 + rng() % 4;
      for (uint32_t x = 0; x < width; ++x) {
        if (rng() % 3 == 0) continue;
        for (uint32_t i = 0; i < gap; ++i) ClearPixel(start.row(y + i), x);
      }
    }
    for (const uint32_t minWhite : {3u, 6u, 30u}) {
      MonoRaster fast = start, plain = start;
      WidenWhiteVertical(fast, minWhite, 20);
      PlainWidenVertical(plain, minWhite, 20);
      EXPECT_FALSE(plain == start);
      ASSERT_TRUE(fast == plain) << "round " << round << " M " << minWhite;
    }
  }
}

TEST(WidenWhite, NeitherReadsNorWritesTheBitsPastTheWidth) {
  std::mt19937 rng(5);
  for (uint32_t width : {1u, 5u, 9u, 63u, 65u, 100u, 130u}) {
    const MonoRaster start = RunRaster(rng, width, 70, 60, 10);
    const uint8_t spare = static_cast<uint8_t>(~start.lastByteMask());
    for (const bool vertical : {false, true}) {
      MonoRaster fast = start, plain = start;
      // The spare bits set black: read as dots, they would end or start runs at the edge.
      for (uint32_t y = 0; y < fast.height(); ++y) fast.row(y)[fast.stride() - 1] |= spare;
      if (vertical) {
        WidenWhiteVertical(fast, 6, 2);
        PlainWidenVertical(plain, 6, 2);
      } else {
        WidenWhiteHorizontal(fast, 6, 2);
        PlainWidenHorizontal(plain, 6, 2);
      }
      if (vertical || width > 4) {
        EXPECT_FALSE(plain == start);
      }
      EXPECT_EQ(RowsOf(fast), RowsOf(plain)) << width;
      for (uint32_t y = 0; y < fast.height(); ++y) {
        ASSERT_EQ(fast.row(y)[fast.stride() - 1] & spare, spare) << width << " row " << y;
      }
    }
  }
}

TEST(WidenWhite, HugeLimitFinishesWithTheSettledRaster) {
  // Every limit above the longest possible gap (length − 2) lets every gap through, so all
  // those passes act alike; each one that changes something clears a dot. A plain count of
  // length + dots therefore reaches the same raster as 0xFFFFFFFF.
  std::mt19937 rng(77);
  for (int round = 0; round < 30; ++round) {
    const uint32_t width = 1 + rng() % 70, height = 1 + rng() % 70;
    const uint32_t minBlack = round % 3 == 0 ? 0xFFFFFFFFu : rng() % 8;
    const MonoRaster start = RunRaster(rng, width, height, 30 + int(rng() % 60), 30);
    for (const uint32_t minWhite : {0xFFFFFFFFu, 0x80000000u}) {
      MonoRaster fast = start, plain = start;
      WidenWhiteHorizontal(fast, minWhite, minBlack);
      PlainWidenHorizontal(plain, width + width * height, minBlack);
      ASSERT_EQ(RowsOf(fast), RowsOf(plain)) << "rows, round " << round;
      fast = start;
      plain = start;
      WidenWhiteVertical(fast, minWhite, minBlack);
      PlainWidenVertical(plain, height + width * height, minBlack);
      ASSERT_EQ(RowsOf(fast), RowsOf(plain)) << "columns, round " << round;
    }
  }
}

TEST(WidenWhite, LinesOfTheLargestLength) {
  // 65535 dots: the last position is the largest 16-bit number; the line is scanned to its
  // end like any other, with a run that ends at the last dot.
  std::mt19937 rng(65535);
  MonoRaster row = RunRaster(rng, 65535, 2, 50, 30);
  for (uint32_t x = 65520; x < 65535; ++x) {
    if ((x >= 65524 && x < 65527) || x >= 65528) {
      SetPixel(row.row(0), x);
    } else {
      ClearPixel(row.row(0), x);
    }
  }
  MonoRaster plain = row;
  WidenWhiteHorizontal(row, 4, 3);
  PlainWidenHorizontal(plain, 4, 3);
  EXPECT_TRUE(row == plain);
  // The last run, 7 dots up to the end of the line, gave its first dot at t = 4 and t = 3.
  EXPECT_EQ(RowsOf(row).at(0).substr(65520), "000011100011111");

  MonoRaster column = Transposed(RunRaster(rng, 65535, 3, 50, 30));
  plain = column;
  WidenWhiteVertical(column, 4, 3);
  PlainWidenVertical(plain, 4, 3);
  EXPECT_TRUE(column == plain);
}

// ---- Real artwork: the board's copper layer, resampled to 900 dpi at its own size. ----

TEST(WidenWhite, MatchesThePlainVersionOnTheBoard) {
  const MonoRaster board = test::BoardAt900Dpi();
  if (board.width() == 0) GTEST_SKIP() << "no readable board artwork in " << PCBPRINT_TESTDATA_DIR;
  struct Setting {
    uint32_t minWhite, minBlack;
  };
  for (const Setting s : {Setting{5, 24}, Setting{9, 0}}) {
    MonoRaster fast = board, plain = board;
    WidenWhiteHorizontal(fast, s.minWhite, s.minBlack);
    WidenWhiteVertical(fast, s.minWhite, s.minBlack);
    PlainWidenHorizontal(plain, s.minWhite, s.minBlack);
    PlainWidenVertical(plain, s.minWhite, s.minBlack);
    EXPECT_FALSE(fast == board);
    EXPECT_TRUE(fast == plain) << "M " << s.minWhite << " B " << s.minBlack;
  }
}

}  // namespace
}  // namespace pcb
