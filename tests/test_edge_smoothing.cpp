/*
 * Checks SmoothEdges against hand-written results, against a slow pixel-by-pixel reference, and
 * against its own run on one thread. The worked examples go through both the fast and the plain
 * version, which pins down the reference that the later comparisons rely on. Those comparisons
 * take noise, generated shapes, drawings and the board artwork, smooth copies of the same start in
 * place, and demand equal pixels. Generators draw from a fixed-seed engine passed by reference, so
 * adding a draw or reordering cases changes the inputs of the cases after it. The thread tests
 * skip themselves below two threads, and the board tests when no artwork can be read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "board_fixture.h"
#include "filters/edge_smoothing.h"
#include "raster_text.h"

namespace pcb {
namespace {

using test::RasterFromRows;
using test::RowsOf;

// ---- The plain version: pixel by pixel, every pass, nothing skipped. ----

bool Black(const MonoRaster& r, int64_t x, int64_t y) {
  // Pixels outside the raster count as white. Signed 64-bit coordinates let callers ask for x - 1
  // at x = 0 and get -1 here, where an unsigned value would wrap.
  if (x < 0 || y < 0 || x >= int64_t{r.width()} || y >= int64_t{r.height()}) return false;
  return TestPixel(r.row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x)) != 0;
}

// Works in place, row by row from the top and left to right, and the result depends on that order.
// When a pixel is decided, its north, west and upper diagonal neighbours already hold this pass's
// result, while south, east and the lower diagonals still hold the old state unless an opening
// cleared them. Reading from a copy of the raster would give different pictures.
void PlainSmoothPass(MonoRaster& r, const SmoothingOptions& o) {
  for (int64_t y = 0; y < r.height(); ++y) {
    for (int64_t x = 0; x < r.width(); ++x) {
      // Fills apply to white pixels; a black pixel can turn white solely through the clearing of a
      // neighbour's ring below.
      if (Black(r, x, y)) continue;
      const bool n = Black(r, x, y - 1), s = Black(r, x, y + 1);
      const bool w = Black(r, x - 1, y), e = Black(r, x + 1, y);
      const bool nw = Black(r, x - 1, y - 1), ne = Black(r, x + 1, y - 1);
      const bool sw = Black(r, x - 1, y + 1), se = Black(r, x + 1, y + 1);
      const int count = n + s + w + e;
      uint8_t* row = r.row(static_cast<uint32_t>(y));
      const auto ux = static_cast<uint32_t>(x);
      // Four black sides require all four neighbours to lie inside the raster, so a pixel on the
      // border gets at most 3 and the clearing loop cannot step outside.
      if (count == 4) {
        if (o.closeEnclosed) {
          SetPixel(row, ux);
        } else {
          // Opens the hole to 3x3 by clearing the eight neighbours; the centre is white already.
          // The scan has yet to visit four of them and may fill them again in this same pass: with
          // rule 2 on, the lower left one turns black again if its own west and south are black,
          // since its north-east is the white centre.
          for (int64_t dy = -1; dy <= 1; ++dy) {
            for (int64_t dx = -1; dx <= 1; ++dx) {
              if (dx != 0 || dy != 0) {
                ClearPixel(r.row(static_cast<uint32_t>(y + dy)), static_cast<uint32_t>(x + dx));
              }
            }
          }
        }
      } else if (count == 3) {
        // A notch with three black sides is filled whatever the options say.
        SetPixel(row, ux);
      } else if ((o.cornerRules[0] && e && s && !nw) || (o.cornerRules[1] && w && s && !ne) ||
                 (o.cornerRules[2] && e && n && !sw) || (o.cornerRules[3] && w && n && !se)) {
        // With counts 3 and 4 handled, a rule matches two adjacent black sides whose opposite
        // diagonal is white. Rules 2 and 4 look west, so a fill can run along a row within one
        // pass; rules 3 and 4 look north, so it can run down through rows. Rule 1 looks east and
        // south, which are not yet visited, so its fills advance by one step per pass.
        SetPixel(row, ux);
      }
    }
  }
}

// Zero passes leave the raster untouched. There is no early stop once nothing changes, so the cost
// grows with the count; huge counts go through PlainAfterHugeCount.
void PlainSmooth(MonoRaster& r, uint32_t passes, const SmoothingOptions& o) {
  for (uint32_t p = 0; p < passes; ++p) PlainSmoothPass(r, o);
}

// Character i of the string switches cornerRules[i], so "0100" turns on rule 2 alone. A string
// shorter than four characters throws from at().
SmoothingOptions Options(const std::string& rules, bool close) {
  SmoothingOptions o;
  for (int i = 0; i < 4; ++i) o.cornerRules[i] = rules.at(i) == '1';
  o.closeEnclosed = close;
  return o;
}

// ---- Worked examples. ----

struct Example {
  // Also serves as the gtest parameter name, so it must be unique in the suite and hold nothing
  // but letters, digits and underscores.
  const char* name;
  std::string rules;  // Glaetten1 .. Glaetten4
  bool close;
  uint32_t passes;
  // One string per row from the top, one character per pixel, '1' for black.
  std::vector<std::string> in;
  std::vector<std::string> out;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

// The two-pass L shape shows how the scan order matters. Pass 1 fills (3,2), with east and south
// black and (2,1) white; (2,2) was decided just before it and stays white. Pass 2 fills (3,1),
// which now has black below it, and then (2,2), which now has black to its east. Changing an
// expected picture means tracing the scan in this way, not applying the rules to the whole picture
// at once.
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
  // The return value is the number of passes asked for, 0 included.
  EXPECT_EQ(SmoothEdges(r, ex.passes, o), ex.passes);
  EXPECT_EQ(RowsOf(r), ex.out);
  // The reference has to give the stated rows too; otherwise the random comparisons could agree on
  // a shared mistake.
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

// Sets or clears the pixels within the radius, border included: radius 1 gives a plus of five
// pixels. Parts outside the raster are clipped, so the centre may lie near an edge.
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
  // Overlaps are wanted, as later shapes cut into or join earlier ones. The number of shapes grows
  // with the area, one per 60 pixels plus one, so that a 1x1 raster still gets a shape. Sizes a
  // and b are drawn even for kinds that do not use them, which keeps four draws ahead of the kind.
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
        // The track is three pixels wide and a + b rows long; an odd a sends it down, an even a
        // sends it up. x and y start inside and xx only grows, so the left edge needs no test.
        for (int t = 0; t < a + b; ++t)
          for (int k = 0; k < 3; ++k) {
            const int xx = x + t + k, yy = (a & 1) ? y + t : y - t;
            if (xx < int(width) && yy >= 0 && yy < int(height)) SetPixel(r.row(yy), xx);
          }
        break;
      case 2:  // pad with a one-dot hole
        // The radius runs from 1 to 5. At radius 1 away from the border, clearing the centre
        // leaves a pixel with exactly its four sides black, the smallest case of an enclosed hole.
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

// Widths just below, at and just above multiples of 8 and 64, where a row's last byte or 64-bit
// group is partly filled, exactly full or just begun, plus very narrow rasters in which a pixel
// lacks a neighbour on one or both sides.
const uint32_t kWidths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200};

TEST(SmoothEdges, MatchesThePlainVersionOnRandomRasters) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 6; ++round) {
    for (uint32_t width : kWidths) {
      // Heights start at 1, so rasters without a row above or below are covered as well.
      const uint32_t height = 1 + rng() % 40;
      const int density = int(rng() % 101);
      const SmoothingOptions o = RandomOptions(rng);
      const uint32_t passes = 1 + rng() % 4;
      MonoRaster fast = RandomRaster(rng, width, height, density);
      MonoRaster plain = fast;
      SmoothEdges(fast, passes, o);
      PlainSmooth(plain, passes, o);
      // Compares rows as text so that a failure prints the differing rows, and stops at the first
      // mismatch because one bad case is enough to work on.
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
    // Every third round is noise, the others shapes, so changes are sometimes scattered over the
    // raster and sometimes gathered along edges.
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
  // Pass 1 blackens columns 1 to 9 of row 9 and stops at column 10, whose south is still white;
  // row 10 then fills its notch from west, east and south. In pass 2 column 10 has black to its
  // west and south, and the fill runs on to column 199, where the north-east lies outside and so
  // counts as white.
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
      // Both start from the same pixels; the spare bits are then set in the fast raster alone, so
      // a difference in the rows points to those bits being read.
      MonoRaster fast = plain;
      // The spare bits set black: if they were read as pixels, the right edge would differ.
      const uint8_t spare = static_cast<uint8_t>(~fast.lastByteMask());
      for (uint32_t y = 0; y < fast.height(); ++y) fast.row(y)[fast.stride() - 1] |= spare;
      SmoothEdges(fast, 3, o);
      PlainSmooth(plain, 3, o);
      EXPECT_EQ(RowsOf(fast), RowsOf(plain)) << width;
      for (uint32_t y = 0; y < fast.height(); ++y) {
        // The bits must still be black afterwards. The opening mode is tried as well as closing
        // because it is the one that clears pixels.
        ASSERT_EQ(fast.row(y)[fast.stride() - 1] & spare, spare) << width << " row " << y;
      }
    }
  }
}

// The raster after `passes` plain passes, found by stepping until the raster repeats; the
// pass at which it did and the length of the cycle it fell into (1: it settled).
struct Settled {
  MonoRaster raster;
  // Number of passes done when a raster seen before came back. For a cycle of 1 that is the first
  // pass that changed nothing.
  uint32_t at = 0;
  // Stays 0 when the count ran out before a repeat.
  uint64_t cycle = 0;
};

Settled PlainAfterHugeCount(MonoRaster r, uint32_t passes, const SmoothingOptions& o) {
  // seen[k] is the raster after k passes, with the start at index 0; the cycle arithmetic below
  // relies on this indexing.
  std::vector<MonoRaster> seen{r};
  for (uint32_t done = 1; done <= passes; ++done) {
    PlainSmoothPass(r, o);
    for (std::size_t k = 0; k < seen.size(); ++k) {
      if (seen[k] == r) {
        const uint64_t cycle = done - k;
        // A pass depends on nothing but the raster and the options, so after the first repeat the
        // sequence goes round for ever and the remaining passes reduce modulo the cycle. Example:
        // if pass 3 gives seen[1] again, the cycle is 2; for 10 passes, (10 - 3) % 2 = 1 selects
        // seen[2]. The index is at most done - 1, the last entry stored.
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
    // Two rounds in three open holes. With closing, a pass can only add black, so the raster must
    // settle; swinging needs the clearing of the opening mode.
    o.closeEnclosed = round % 3 == 0;
    const MonoRaster start = round % 2 ? ShapeRaster(rng, width, height)
                                       : RandomRaster(rng, width, height, int(rng() % 80));
    // The first two counts differ by one, so for a cycle longer than 1 they end in different
    // rasters, and a skip that lands one pass off would show.
    for (const uint32_t passes : {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 1000001u}) {
      const Settled expected = PlainAfterHugeCount(start, passes, o);
      // A cycle of 0 would mean that no repeat was found, leaving nothing to say about the skipped
      // passes.
      ASSERT_GT(expected.cycle, 0u);
      if (expected.cycle > 1) ++oscillating;
      MonoRaster fast = start;
      // The full count is reported back even for a raster that settled after a few passes.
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

// ---- Many threads against one. ----

enum class Drawing { Noise, Staircases, LShapes, SlotsClosedAtTheTop, FilledCorners };

const char* NameOf(Drawing d) {
  switch (d) {
    case Drawing::Noise: return "noise";
    case Drawing::Staircases: return "staircases";
    case Drawing::LShapes: return "L-shapes";
    case Drawing::SlotsClosedAtTheTop: return "slots closed at the top";
    case Drawing::FilledCorners: return "filled corners";
  }
  // Reached for a value outside the enumerators; without it the function could end with no return
  // value.
  return "?";
}

// Blackens the half-open range x0 to x1, y0 to y1, clipped to the raster. Callers may pass
// negative starts, ends past the border or an empty range, which draws nothing.
void Box(MonoRaster& r, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y1, r.height()); ++y) {
    for (int64_t x = std::max<int64_t>(x0, 0); x < std::min<int64_t>(x1, r.width()); ++x) {
      SetPixel(r.row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x));
    }
  }
}

// Drawings whose fills run down many rows within one pass, so that the row above a band of
// rows changes and what lies below it must be decided again: rule 3 down the side of a
// vertical bar, rule 4 over a field framed at the top and left, notches down a one-dot slot
// closed at its top; and staircases and L-shapes of every orientation, which change rows
// throughout.
MonoRaster Drawn(Drawing drawing, std::mt19937& rng, uint32_t width, uint32_t height) {
  if (drawing == Drawing::Noise) return RandomRaster(rng, width, height, int(rng() % 90) + 5);
  MonoRaster r(width, height);
  // Gives 0 to below - 1, and 0 without drawing from the engine when the range is empty.
  const auto pick = [&rng](int64_t below) {
    return below <= 0 ? int64_t{0} : static_cast<int64_t>(rng() % uint64_t(below));
  };
  const int64_t w = width, h = height;
  const int count = 2 + int(width * height / 2000);
  for (int i = 0; i < count; ++i) {
    const int64_t x = pick(w), y = pick(h), legX = 1 + pick(w), legY = 1 + pick(h);
    const int64_t thick = 1 + pick(4);
    switch (drawing) {
      case Drawing::Staircases: {
        const bool down = rng() & 1, right = rng() & 1;
        for (int64_t t = 0; t < legY; ++t) {
          const int64_t yy = down ? y + t : y - t;
          if (right) {
            // Each row is filled to the raster's side while its start moves one pixel per row, so
            // the edge is a 45-degree staircase. Once the start passes the side, the box is empty.
            Box(r, x + t, yy, w, yy + 1);
          } else {
            Box(r, 0, yy, x - t, yy + 1);
          }
        }
        break;
      }
      case Drawing::LShapes: {
        // A horizontal and a vertical bar meeting at a corner, in one of four orientations.
        const int orientation = int(rng() % 4);
        // Bit 0 of the orientation sends the horizontal bar left of x, bit 1 sends the vertical
        // bar above y. With orientation 3 both bars end at (x, y), so the corner is at the lower
        // right.
        const int64_t x0 = orientation & 1 ? x - legX : x, y0 = orientation & 2 ? y - legY : y;
        const int64_t barY = orientation & 2 ? y - thick : y;
        const int64_t barX = orientation & 1 ? x - thick : x;
        Box(r, x0, barY, x0 + legX, barY + thick);
        Box(r, barX, y0, barX + thick, y0 + legY);
        break;
      }
      case Drawing::SlotsClosedAtTheTop:
        // Columns x-2, x-1, x+1 and x+2 become black and column x stays white below a cap two rows
        // high. The first white pixel under the cap has north, west and east black and is filled,
        // which gives the next one its black north, and so on down the slot with no corner rule
        // needed.
        Box(r, x - 2, y, x + 3, y + 2);
        Box(r, x - 2, y, x, y + legY);
        Box(r, x + 1, y, x + 3, y + legY);
        break;
      case Drawing::FilledCorners:
        if (rng() & 1) {
          Box(r, x, y, x + legX, y + thick);  // rule 4: top and left sides black
          Box(r, x, y, x + thick, y + legY);
        } else {
          Box(r, x, y, x + legX, y + thick);  // rule 3: top bar, down the right side
          Box(r, x + legX - thick, y, x + legX, y + legY);
        }
        break;
      // Noise has returned before the loop; the case is here so that the switch names every
      // enumerator.
      case Drawing::Noise:
        break;
    }
  }
  return r;
}

struct ThreadCase {
  Drawing drawing;
  uint32_t width;
  uint32_t height;
};

TEST(SmoothEdges, ManyThreadsGiveTheBytesOfOneOnDrawnRasters) {
  if (ThreadCount() < 2) GTEST_SKIP() << "one thread only: nothing to compare";
  const ThreadCase cases[] = {
      {Drawing::Noise, 63, 200},        {Drawing::Noise, 129, 97},
      {Drawing::Noise, 1000, 64},       {Drawing::Staircases, 64, 300},
      {Drawing::Staircases, 200, 151},  {Drawing::LShapes, 65, 257},
      {Drawing::LShapes, 517, 120},     {Drawing::SlotsClosedAtTheTop, 127, 300},
      {Drawing::SlotsClosedAtTheTop, 700, 90}, {Drawing::FilledCorners, 128, 260},
      {Drawing::FilledCorners, 333, 77},       {Drawing::FilledCorners, 1, 40},
  };
  std::mt19937 rng(5150);
  for (const ThreadCase& c : cases) {
    const MonoRaster start = Drawn(c.drawing, rng, c.width, c.height);
    // Walks through the 16 combinations of corner rules, bit i switching rule i + 1: 9 is binary
    // 1001 and turns on rules 1 and 4. With two hole modes and four pass counts this makes 128
    // comparisons per drawing.
    for (uint32_t rules = 0; rules < 16; ++rules) {
      for (const bool close : {true, false}) {
        SmoothingOptions o;
        for (uint32_t i = 0; i < 4; ++i) o.cornerRules[i] = (rules >> i & 1) != 0;
        o.closeEnclosed = close;
        for (const uint32_t passes : {1u, 2u, 5u, 12u}) {
          MonoRaster one = start;
          // The same function confined to one thread is the yardstick here, which is far quicker
          // than the plain version and allows larger rasters and more passes.
          RunOnOneThread([&] { SmoothEdges(one, passes, o); });
          MonoRaster many = start;
          SmoothEdges(many, passes, o);
          ASSERT_TRUE(one == many) << NameOf(c.drawing) << " " << c.width << "x" << c.height
                                   << " rules " << rules << " close " << close << " passes "
                                   << passes;
        }
      }
    }
    // And both as the plain version has it, for the default rules.
    MonoRaster plain = start;
    // Equal results from one and many threads could still both be wrong, so one setting per
    // drawing is also held against the reference.
    PlainSmooth(plain, 2, SmoothingOptions{});
    MonoRaster many = start;
    SmoothEdges(many, 2, SmoothingOptions{});
    EXPECT_TRUE(many == plain) << NameOf(c.drawing) << " " << c.width << "x" << c.height;
  }
}

TEST(SmoothEdges, ManyThreadsGiveTheBytesOfOneWhenFillsRunThroughEveryRow) {
  if (ThreadCount() < 2) GTEST_SKIP() << "one thread only: nothing to compare";
  // A field framed at the top and left fills completely in one pass (rule 4), and a bar with
  // a notch slot closed at the top fills down the whole height: every row's result depends on
  // the final row above it.
  for (const uint32_t width : {9u, 64u, 65u, 190u}) {
    for (const uint32_t height : {16u, 17u, 100u, 401u}) {
      std::vector<std::string> rows(height, std::string(width, '0'));
      rows[0] = std::string(width, '1');
      for (std::string& row : rows) row[0] = '1';
      MonoRaster framed = RasterFromRows(rows);
      MonoRaster one = framed;
      RunOnOneThread([&] { SmoothEdges(one, 1, Options("0001", true)); });
      SmoothEdges(framed, 1, Options("0001", true));
      // Row 1 fills from the left once the row above is black, and row 2 needs row 1 finished. A
      // row decided from the old state of the one above it would stay white beyond its first
      // column.
      EXPECT_EQ(RowsOf(framed), std::vector<std::string>(height, std::string(width, '1')));
      EXPECT_TRUE(framed == one) << width << "x" << height;

      for (std::string& row : rows) row.assign(width, '0');
      rows[0] = std::string(width, '1');
      for (std::string& row : rows) row[width - 1] = '1';
      if (width > 2) {
        // Leaves column width - 2 as a one-dot slot between two black columns under the black top
        // row. At width 9 these are columns 6 and 8, with the slot at 7.
        for (std::string& row : rows) row[width - 3] = '1';
      }
      MonoRaster slot = RasterFromRows(rows);
      MonoRaster plain = slot;
      PlainSmooth(plain, 1, Options("0000", true));
      SmoothEdges(slot, 1, Options("0000", true));
      EXPECT_TRUE(slot == plain) << width << "x" << height;
      if (width > 2) {
        // The last row turns black only if the fill came down through each row before it, 400
        // steps at height 401. This also shows that the drawing does exercise the chain, which
        // equality with the plain version alone would not.
        EXPECT_EQ(RowsOf(slot).back()[width - 2], '1') << width << "x" << height;
      }
    }
  }
}

// ---- Real artwork: the board's copper layer, resampled to 900 dpi at its own size. ----

TEST(SmoothEdges, MatchesThePlainVersionOnTheBoard) {
  const MonoRaster board = test::BoardAt900Dpi();
  if (board.width() == 0) GTEST_SKIP() << "no readable board artwork in " << PCBPRINT_TESTDATA_DIR;
  for (const SmoothingOptions& o : {SmoothingOptions{}, Options("1111", false)}) {
    MonoRaster plain = board;
    for (uint32_t passes = 1; passes <= 3; ++passes) {
      // The plain raster is carried on from pass to pass while the fast one restarts from the
      // board, so this step must come before the skip: at 3 passes the plain raster needs its
      // second pass too.
      PlainSmoothPass(plain, o);
      if (passes == 2) continue;
      MonoRaster fast = board;
      SmoothEdges(fast, passes, o);
      // Guards against a comparison that passes because smoothing changed nothing.
      EXPECT_FALSE(fast == board);
      EXPECT_TRUE(fast == plain) << "passes " << passes;
    }
  }
}

TEST(SmoothEdges, ManyThreadsGiveTheBytesOfOneOnTheBoard) {
  if (ThreadCount() < 2) GTEST_SKIP() << "one thread only: nothing to compare";
  const MonoRaster board = test::BoardAt900Dpi();
  if (board.width() == 0) GTEST_SKIP() << "no readable board artwork in " << PCBPRINT_TESTDATA_DIR;
  for (uint32_t rules = 0; rules < 16; ++rules) {
    SmoothingOptions o;
    for (uint32_t i = 0; i < 4; ++i) o.cornerRules[i] = (rules >> i & 1) != 0;
    // closeEnclosed keeps its default here; the drawn rasters cover both modes. The 16 rule sets
    // and three counts make 48 comparisons on the full artwork.
    for (const uint32_t passes : {1u, 2u, 6u}) {
      MonoRaster one = board;
      RunOnOneThread([&] { SmoothEdges(one, passes, o); });
      MonoRaster many = board;
      SmoothEdges(many, passes, o);
      ASSERT_TRUE(one == many) << "rules " << rules << " passes " << passes;
    }
  }
}

}  // namespace
}  // namespace pcb
