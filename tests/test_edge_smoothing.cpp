#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "filters/edge_smoothing.h"
#include "raster_text.h"

namespace pcb {
namespace {

using test::RasterFromRows;
using test::RowsOf;

// ---- The plain version: pixel by pixel, every pass, nothing skipped. ----

bool Black(const MonoRaster& r, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= int64_t{r.width()} || y >= int64_t{r.height()}) return false;
  return TestPixel(r.row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x)) != 0;
}

void PlainSmoothPass(MonoRaster& r, const SmoothingOptions& o) {
  for (int64_t y = 0; y < r.height(); ++y) {
    for (int64_t x = 0; x < r.width(); ++x) {
      if (Black(r, x, y)) continue;
      const bool n = Black(r, x, y - 1), s = Black(r, x, y + 1);
      const bool w = Black(r, x - 1, y), e = Black(r, x + 1, y);
      const bool nw = Black(r, x - 1, y - 1), ne = Black(r, x + 1, y - 1);
      const bool sw = Black(r, x - 1, y + 1), se = Black(r, x + 1, y + 1);
      const int count = n + s + w + e;
      uint8_t* row = r.row(static_cast<uint32_t>(y));
      const auto ux = static_cast<uint32_t>(x);
      if (count == 4) {
        if (o.closeEnclosed) {
          SetPixel(row, ux);
        } else {
          for (int64_t dy = -1; dy <= 1; ++dy) {
            for (int64_t dx = -1; dx <= 1; ++dx) {
              if (dx != 0 || dy != 0) {
                ClearPixel(r.row(static_cast<uint32_t>(y + dy)), static_cast<uint32_t>(x + dx));
              }
            }
          }
        }
      } else if (count == 3) {
        SetPixel(row, ux);
      } else if ((o.cornerRules[0] && e && s && !nw) || (o.cornerRules[1] && w && s && !ne) ||
                 (o.cornerRules[2] && e && n && !sw) || (o.cornerRules[3] && w && n && !se)) {
        SetPixel(row, ux);
      }
    }
  }
}

void PlainSmooth(MonoRaster& r, uint32_t passes, const SmoothingOptions& o) {
  for (uint32_t p = 0; p < passes; ++p) PlainSmoothPass(r, o);
}

SmoothingOptions Options(const std::string& rules, bool close) {
  SmoothingOptions o;
  for (int i = 0; i < 4; ++i) o.cornerRules[i] = rules.at(i) == '1';
  o.closeEnclosed = close;
  return o;
}

// ---- Worked examples. ----

struct Example {
  const char* name;
  std::string rules;  // Glaetten1 .. Glaetten4
  bool close;
  uint32_t passes;
  std::vector<std::string> in;
  std::vector<std::string> out;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

const std::vector<Example> kExamples = {
    {"LShapeRule1OnePass", "1111", true, 1,
     {"00001", "00001", "00001", "11111"},
     {"00001", "00001", "00011", "11111"}},
    {"LShapeRule1TwoPasses", "1111", true, 2,
     {"00001", "00001", "00001", "11111"},
     {"00001", "00011", "00111", "11111"}},
    {"LShapeWithoutRule1", "0111", true, 3,
     {"00001", "00001", "00001", "11111"},
     {"00001", "00001", "00001", "11111"}},
    {"Staircase", "1000", true, 1,
     {"0001", "0011", "0111", "1111"},
     {"0011", "0111", "1111", "1111"}},
    {"Rule3FillsTheWholeColumn", "1111", true, 1,
     {"11111", "00001", "00001", "00001"},
     {"11111", "00011", "00011", "00011"}},
    {"Rule2FillsAlongTheBottomBar", "1111", true, 1,
     {"10000", "10000", "10000", "11111"},
     {"10000", "10000", "11111", "11111"}},
    {"Rule4FillsTheArea", "1111", true, 1,
     {"11111", "10000", "10000", "10000"},
     {"11111", "11111", "11111", "11111"}},
    {"Notch", "0000", true, 1,
     {"000", "101", "111"},
     {"000", "111", "111"}},
    {"RingClosed", "1111", true, 1,
     {"00000", "01110", "01010", "01110", "00000"},
     {"00000", "01110", "01110", "01110", "00000"}},
    {"RingOpened", "0000", false, 1,
     {"00000", "01110", "01010", "01110", "00000"},
     {"00000", "00000", "00000", "00000", "00000"}},
    {"PadHoleOpenedToThreeByThree", "0000", false, 1,
     {"0000000", "0111110", "0111110", "0110110", "0111110", "0111110", "0000000"},
     {"0000000", "0111110", "0100010", "0100010", "0100010", "0111110", "0000000"}},
    {"BetweenWestAndEastOnly", "1111", true, 1,
     {"000", "101", "000"},
     {"000", "101", "000"}},
    {"BetweenNorthAndSouthOnly", "1111", true, 1,
     {"010", "000", "010"},
     {"010", "000", "010"}},
    {"ZeroPasses", "1111", true, 0,
     {"00001", "00001", "00001", "11111"},
     {"00001", "00001", "00001", "11111"}},
};

class SmoothingExample : public testing::TestWithParam<Example> {};

TEST_P(SmoothingExample, GivesTheStatedRows) {
  const Example& ex = GetParam();
  const SmoothingOptions o = Options(ex.rules, ex.close);
  MonoRaster r = RasterFromRows(ex.in);
  EXPECT_EQ(SmoothEdges(r, ex.passes, o), ex.passes);
  EXPECT_EQ(RowsOf(r), ex.out);
  MonoRaster plain = RasterFromRows(ex.in);
  PlainSmooth(plain, ex.passes, o);
  EXPECT_EQ(RowsOf(plain), ex.out) << "plain version";
}

INSTANTIATE_TEST_SUITE_P(Examples, SmoothingExample, testing::ValuesIn(kExamples),
                         [](const testing::TestParamInfo<Example>& info) {
                           return std::string(info.param.name);
                         });

// ---- Fast against plain. ----

using test::RandomRaster;

void Disc(MonoRaster& r, int cx, int cy, int radius, bool black) {
  for (int y = cy - radius; y <= cy + radius; ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      if (x < 0 || y < 0 || x >= int(r.width()) || y >= int(r.height())) continue;
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) continue;
      if (black) {
        SetPixel(r.row(y), x);
      } else {
        ClearPixel(r.row(y), x);
      }
    }
  }
}

// Shapes with the edges smoothing is for: L-corners, 45-degree staircases, pads with
// one-dot holes, one-dot rings, notches and specks.
MonoRaster ShapeRaster(std::mt19937& rng, uint32_t width, uint32_t height) {
  MonoRaster r(width, height);
  std::uniform_int_distribution<int> px(0, int(width) - 1), py(0, int(height) - 1);
  std::uniform_int_distribution<int> kind(0, 5), len(1, 12);
  const int shapes = int(width * height / 60) + 1;
  for (int i = 0; i < shapes; ++i) {
    const int x = px(rng), y = py(rng), a = len(rng), b = len(rng);
    switch (kind(rng)) {
      case 0:  // bar
        for (int yy = y; yy < y + (b % 3) + 1; ++yy)
          for (int xx = x; xx < x + a; ++xx)
            if (xx < int(width) && yy < int(height)) SetPixel(r.row(yy), xx);
        break;
      case 1:  // diagonal track
        for (int t = 0; t < a + b; ++t)
          for (int k = 0; k < 3; ++k) {
            const int xx = x + t + k, yy = (a & 1) ? y + t : y - t;
            if (xx < int(width) && yy >= 0 && yy < int(height)) SetPixel(r.row(yy), xx);
          }
        break;
      case 2:  // pad with a one-dot hole
        Disc(r, x, y, a % 5 + 1, true);
        if (x < int(width) && y < int(height)) ClearPixel(r.row(y), x);
        break;
      case 3:  // one-dot ring
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int xx = x + dx, yy = y + dy;
            if (xx >= 0 && yy >= 0 && xx < int(width) && yy < int(height) && (dx || dy))
              SetPixel(r.row(yy), xx);
          }
        break;
      case 4:  // speck
        SetPixel(r.row(y), x);
        break;
      default:  // white speck
        ClearPixel(r.row(y), x);
        break;
    }
  }
  return r;
}

SmoothingOptions RandomOptions(std::mt19937& rng) {
  SmoothingOptions o;
  for (bool& rule : o.cornerRules) rule = rng() & 1;
  o.closeEnclosed = rng() & 1;
  return o;
}

const uint32_t kWidths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200};

TEST(SmoothEdges, MatchesThePlainVersionOnRandomRasters) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 6; ++round) {
    for (uint32_t width : kWidths) {
      const uint32_t height = 1 + rng() % 40;
      const int density = int(rng() % 101);
      const SmoothingOptions o = RandomOptions(rng);
      const uint32_t passes = 1 + rng() % 4;
      MonoRaster fast = RandomRaster(rng, width, height, density);
      MonoRaster plain = fast;
      SmoothEdges(fast, passes, o);
      PlainSmooth(plain, passes, o);
      ASSERT_EQ(RowsOf(fast), RowsOf(plain))
          << "width " << width << " height " << height << " density " << density << " passes "
          << passes;
    }
  }
}

TEST(SmoothEdges, MatchesThePlainVersionOnShapes) {
  std::mt19937 rng(7);
  for (int round = 0; round < 8; ++round) {
    for (uint32_t width : kWidths) {
      const uint32_t height = 1 + rng() % 70;
      const SmoothingOptions o = RandomOptions(rng);
      const uint32_t passes = 1 + rng() % 6;
      MonoRaster fast = ShapeRaster(rng, width, height);
      MonoRaster plain = fast;
      SmoothEdges(fast, passes, o);
      PlainSmooth(plain, passes, o);
      ASSERT_EQ(RowsOf(fast), RowsOf(plain))
          << "width " << width << " height " << height << " passes " << passes;
    }
  }
}

TEST(SmoothEdges, LaterPassesOnWideRastersMatchThePlainVersion) {
  // Many words per row and many passes: later passes look only near earlier changes.
  std::mt19937 rng(2024);
  for (int round = 0; round < 24; ++round) {
    const uint32_t width = 250 + rng() % 500, height = 20 + rng() % 40;
    const SmoothingOptions o = RandomOptions(rng);
    MonoRaster fast = round % 3 == 0 ? RandomRaster(rng, width, height, int(rng() % 70))
                                     : ShapeRaster(rng, width, height);
    MonoRaster plain = fast;
    const uint32_t passes = 2 + rng() % 10;
    SmoothEdges(fast, passes, o);
    PlainSmooth(plain, passes, o);
    ASSERT_EQ(RowsOf(fast), RowsOf(plain)) << "round " << round << " passes " << passes;
  }
}

TEST(SmoothEdges, AFillChainOfALaterPassRunsOnAcrossWords) {
  // Pass 1 fills the row above the bar up to the notch and then the notch; pass 2 carries the
  // fill (rule 2) on along the bar, through words that pass 1 left alone.
  std::vector<std::string> rows(12, std::string(200, '0'));
  rows[9][0] = '1';
  rows[10] = std::string(200, '1');
  rows[10][10] = '0';
  rows[11] = std::string(200, '1');
  const SmoothingOptions o = Options("0100", true);
  MonoRaster fast = RasterFromRows(rows);
  MonoRaster plain = fast;
  SmoothEdges(fast, 2, o);
  PlainSmooth(plain, 2, o);
  EXPECT_EQ(RowsOf(plain)[9], std::string(200, '1'));
  EXPECT_EQ(RowsOf(fast), RowsOf(plain));
}

TEST(SmoothEdges, NeitherReadsNorWritesTheBitsPastTheWidth) {
  std::mt19937 rng(99);
  for (uint32_t width : {1u, 5u, 9u, 63u, 65u, 100u, 130u}) {
    for (const bool close : {true, false}) {
      SmoothingOptions o = RandomOptions(rng);
      o.closeEnclosed = close;
      MonoRaster plain = ShapeRaster(rng, width, 30);
      MonoRaster fast = plain;
      // The spare bits set black: if they were read as pixels, the right edge would differ.
      const uint8_t spare = static_cast<uint8_t>(~fast.lastByteMask());
      for (uint32_t y = 0; y < fast.height(); ++y) fast.row(y)[fast.stride() - 1] |= spare;
      SmoothEdges(fast, 3, o);
      PlainSmooth(plain, 3, o);
      EXPECT_EQ(RowsOf(fast), RowsOf(plain)) << width;
      for (uint32_t y = 0; y < fast.height(); ++y) {
        ASSERT_EQ(fast.row(y)[fast.stride() - 1] & spare, spare) << width << " row " << y;
      }
    }
  }
}

// The raster after `passes` plain passes, found by stepping until the raster repeats; the
// pass at which it did and the length of the cycle it fell into (1: it settled).
struct Settled {
  MonoRaster raster;
  uint32_t at = 0;
  uint64_t cycle = 0;
};

Settled PlainAfterHugeCount(MonoRaster r, uint32_t passes, const SmoothingOptions& o) {
  std::vector<MonoRaster> seen{r};
  for (uint32_t done = 1; done <= passes; ++done) {
    PlainSmoothPass(r, o);
    for (std::size_t k = 0; k < seen.size(); ++k) {
      if (seen[k] == r) {
        const uint64_t cycle = done - k;
        return {seen[k + (uint64_t{passes} - done) % cycle], done, cycle};
      }
    }
    seen.push_back(r);
  }
  return {r, passes, 0};
}

TEST(SmoothEdges, HugeCountFinishesWithTheSettledRaster) {
  std::mt19937 rng(4242);
  int oscillating = 0;
  for (int round = 0; round < 80; ++round) {
    const uint32_t width = 1 + rng() % 40, height = 1 + rng() % 40;
    SmoothingOptions o = RandomOptions(rng);
    o.closeEnclosed = round % 3 == 0;
    const MonoRaster start = round % 2 ? ShapeRaster(rng, width, height)
                                       : RandomRaster(rng, width, height, int(rng() % 80));
    for (const uint32_t passes : {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 1000001u}) {
      const Settled expected = PlainAfterHugeCount(start, passes, o);
      ASSERT_GT(expected.cycle, 0u);
      if (expected.cycle > 1) ++oscillating;
      MonoRaster fast = start;
      EXPECT_EQ(SmoothEdges(fast, passes, o), passes);
      ASSERT_EQ(RowsOf(fast), RowsOf(expected.raster)) << "round " << round << " passes " << passes;
      if (expected.cycle == 1) {
        // The plain count at which it settled gives the same raster.
        MonoRaster byCount = start;
        PlainSmooth(byCount, expected.at, o);
        EXPECT_TRUE(byCount == fast);
      }
    }
  }
  // Openings can undo fills, so that the raster swings for ever; some rounds must do so, or
  // the skip over whole cycles was never tried.
  EXPECT_GT(oscillating, 0);
}

// ---- Real artwork: the board's copper layer, resampled to 900 dpi at its own size. ----

TEST(SmoothEdges, MatchesThePlainVersionOnTheBoard) {
  const MonoRaster board = test::BoardAt900Dpi();
  if (board.width() == 0) GTEST_SKIP() << "no readable board artwork in " << PCBPRINT_TESTDATA_DIR;
  for (const SmoothingOptions& o : {SmoothingOptions{}, Options("1111", false)}) {
    MonoRaster plain = board;
    for (uint32_t passes = 1; passes <= 3; ++passes) {
      PlainSmoothPass(plain, o);
      if (passes == 2) continue;
      MonoRaster fast = board;
      SmoothEdges(fast, passes, o);
      EXPECT_FALSE(fast == board);
      EXPECT_TRUE(fast == plain) << "passes " << passes;
    }
  }
}

}  // namespace
}  // namespace pcb
