/*
 * Checks ResampleToRaster, which scales a 1-bit or 24-bit source bitmap to a black-and-white
 * raster. Most tests go through Resampled, which runs the same job in several ways (best or
 * portable gather, all threads or one) and requires equal rasters. That result is then compared
 * with hand-written dots, with a table of the source pixels behind each dot, or with
 * ReferenceResample, a slow and direct calculation of the same rule. Random sources, trimmed
 * sources and a real board widen the range of sizes and settings.
 */
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "bmp_fixture.h"
#include "board_fixture.h"
#include "filters/resample.h"
#include "picture_io/source_bitmap.h"
#include "raster/mono_raster.h"

namespace pcb {
namespace {

// A BMP in memory with rows given top first as stored bytes.
SourceBitmap BitmapOf(uint16_t depth, uint32_t width, const std::vector<std::vector<uint8_t>>& rows,
                      uint32_t rowBytes) {
  return SourceBitmap(test::Block(test::BmpFromStoredRows(depth, width, rows, rowBytes)));
}

// 'X' is black (a 0 bit), '.' white.
SourceBitmap PackedSource(const std::vector<std::string>& text) {
  // The first string sets the width for the whole picture; a row is then filled up to a multiple
  // of 4 bytes.
  const uint32_t width = static_cast<uint32_t>(text.front().size());
  const uint32_t rowBytes = (width + 31) / 32 * 4;
  std::vector<std::vector<uint8_t>> rows;
  for (const std::string& t : text) {
    // Starting from zero bits means starting from black, so the unused bits after the last column
    // stay black. A sample taken past the width would therefore show up as a stray black dot.
    std::vector<uint8_t> row(rowBytes, 0x00);
    for (uint32_t x = 0; x < width; ++x) {
      if (t[x] != 'X') row[x / 8] = static_cast<uint8_t>(row[x / 8] | 0x80 >> (x % 8));
    }
    rows.push_back(row);
  }
  return BitmapOf(1, width, rows, rowBytes);
}

// The ways of resampling that must give the same bytes: the best gather on all threads, the
// portable gather, and one thread.
struct Way {
  const char* name;
  GatherKernel kernel;
  bool oneThread;
};
// The first entry provides the raster that the others are compared with and that Resampled
// returns.
constexpr Way kWays[] = {{"best, all threads", GatherKernel::Best, false},
                         {"portable, all threads", GatherKernel::Portable, false},
                         {"best, one thread", GatherKernel::Best, true},
                         {"portable, one thread", GatherKernel::Portable, true}};

// The first way's raster, after checking that every other way gives the same.
MonoRaster Resampled(const SourceBitmap& s, uint32_t width, uint32_t height,
                     const ResampleSettings& settings) {
  std::vector<MonoRaster> results;
  for (const Way& way : kWays) {
    // The rows start as anything: the resampling writes every byte of them.
    MonoRaster r(width, height, MonoRaster::ToBeWritten{});
    // The same filler is used for each way, so a byte that all of them left alone would still
    // agree here; it shows up when the result is compared with the reference or with expected
    // dots.
    std::fill(r.bytes().begin(), r.bytes().end(), uint8_t{0xA5});
    auto run = [&] { ResampleToRaster(s, r, settings, way.kernel); };
    if (way.oneThread) {
      RunOnOneThread(run);
    } else {
      run();
    }
    // A difference is reported but does not end the run, so the remaining ways are still tried and
    // named.
    if (!results.empty()) {
      EXPECT_TRUE(r == results.front()) << way.name;
    }
    results.push_back(std::move(r));
  }
  return std::move(results.front());
}

// Every dot's sample set, straight from the per-byte, per-dot description.
MonoRaster ReferenceResample(const SourceBitmap& s, uint32_t width, uint32_t height,
                             const ResampleSettings& st) {
  // Starts all white and works dot by dot, with no shared tables or word-wide steps, so that it
  // can serve as a yardstick for the faster kernels.
  MonoRaster r(width, height);
  const int32_t sw = s.width(), sh = s.height();
  const uint16_t rowBytes = s.sourceRowBytes();
  const uint16_t depth = s.bitsPerPixel();
  const uint8_t* base = s.bytes().data() + s.pixelOffset();
  // The ratio is target over source, divided in extended precision and rounded to double;
  // positions are then found by dividing by it. Both roundings belong to the rule, because they
  // decide which side of a half a position falls on.
  const double ratioX = static_cast<double>(static_cast<long double>(width) / sw);
  const double ratioY = static_cast<double>(static_cast<long double>(height) / sh);
  auto black = [&](int64_t row, int64_t n) {
    // BMP rows are stored bottom row first, so row 0 of the picture is the last one in memory.
    const uint8_t* p = base + (sh - 1 - row) * rowBytes;
    if (depth == 1) {
      const int bit = p[n / 8] >> (7 - n % 8) & 1;
      return st.invert ? bit == 1 : bit == 0;
    }
    // A true-colour pixel counts as black only if all three of its bytes are zero; even (1, 0, 0)
    // is white. Inverting swaps the two, so any non-zero byte then makes black.
    const bool zero = p[3 * n] == 0 && p[3 * n + 1] == 0 && p[3 * n + 2] == 0;
    return st.invert ? !zero : zero;
  };
  for (uint32_t j = 0; j < height; ++j) {
    for (uint32_t i = 0; i < r.stride(); ++i) {
      const double sy = static_cast<double>(static_cast<long double>(j) / ratioY);
      int64_t v = static_cast<int64_t>(sy);
      // Only the value 1 rounds half up; any other value cuts the fraction off. From 4 to 3
      // pixels, dot 2 lies at 2.67 and takes pixel 3 with rounding, pixel 2 without.
      if (st.roundingVertical == 1 && sy - v >= 0.5) ++v;
      // Rounding can step past the end: from 3 to 6 pixels the last dot lies at 2.5, rounds to 3
      // and is held at pixel 2.
      if (v > sh - 1) v = sh - 1;
      int64_t rows[3] = {v};
      int rowCount = 1;
      // Mode 1 adds the next row, 2 the previous one, 3 both, and other values add none.
      // Neighbours are counted from the held position and left out at the edges, so a sample is
      // never taken outside the picture.
      if ((st.rowCheckMode == 1 || st.rowCheckMode == 3) && v < sh - 1) rows[rowCount++] = v + 1;
      if ((st.rowCheckMode == 2 || st.rowCheckMode == 3) && v > 0) rows[rowCount++] = v - 1;
      uint8_t byte = 0;
      for (uint32_t k = 0; k < 8; ++k) {
        const uint32_t x = 8 * i + k;
        const double sx = static_cast<double>(static_cast<long double>(x) / ratioX);
        int64_t c = static_cast<int64_t>(sx);
        if (st.roundingHorizontal == 1 && sx - c >= 0.5) ++c;
        if (c > sw - 1) c = sw - 1;
        int64_t columns[3] = {c};
        int columnCount = 1;
        if ((st.columnCheckMode == 1 || st.columnCheckMode == 3) && c < sw - 1) {
          columns[columnCount++] = c + 1;
        }
        if ((st.columnCheckMode == 2 || st.columnCheckMode == 3) && c > 0) {
          columns[columnCount++] = c - 1;
        }
        bool dot = false;
        // The dot is black as soon as one pixel in the crossing of these rows and columns is
        // black; there are at most 3 x 3 of them.
        for (int a = 0; a < rowCount; ++a) {
          for (int b = 0; b < columnCount; ++b) {
            if (black(rows[a], columns[b])) {
              dot = true;
              break;
            }
          }
          if (dot) break;
        }
        if (dot) byte = static_cast<uint8_t>(byte | 0x80 >> k);
      }
      r.row(j)[i] = byte;
    }
    // The loop above also works out the spare dots of the last byte, which repeat the edge pixel;
    // the mask turns them white again.
    r.row(j)[r.stride() - 1] &= r.lastByteMask();
  }
  return r;
}

using SampleSets = std::vector<std::set<uint32_t>>;

// Which source columns make each dot of a one-row raster black: one black column at a time.
SampleSets ColumnsSampled(uint32_t sourceWidth, uint32_t width, const ResampleSettings& st) {
  // Works backwards from the output: with a single black column in the source, a dot turns black
  // exactly when that column is among its samples. This needs settings without inversion, as
  // otherwise all the other columns would count as black.
  SampleSets sets(width);
  for (uint32_t n = 0; n < sourceWidth; ++n) {
    std::string row(sourceWidth, '.');
    row[n] = 'X';
    const MonoRaster r = Resampled(PackedSource({row}), width, 1, st);
    for (uint32_t x = 0; x < width; ++x) {
      if (TestPixel(r.row(0), x)) sets[x].insert(n);
    }
  }
  return sets;
}

// The same probe turned on its side: a source one pixel wide and a raster one dot wide, with a
// single black row at a time.
SampleSets RowsSampled(uint32_t sourceHeight, uint32_t height, const ResampleSettings& st) {
  SampleSets sets(height);
  for (uint32_t n = 0; n < sourceHeight; ++n) {
    std::vector<std::string> rows(sourceHeight, std::string(1, '.'));
    rows[n][0] = 'X';
    const MonoRaster r = Resampled(PackedSource(rows), 1, height, st);
    for (uint32_t j = 0; j < height; ++j) {
      if (TestPixel(r.row(j), 0)) sets[j].insert(n);
    }
  }
  return sets;
}

// One table serves columns and rows alike, so both directions are held to the same rule.
struct AxisCase {
  uint32_t source, target;
  int32_t rounding;
  uint8_t checkMode;
  SampleSets expected;
};

// The entries with rounding 2 and with mode 4 show that values outside the known ones act like 0.
// From 10 to 5 pixels the ratio is 0.5, so dot 1 lies at pixel 2, and mode 3 widens that to {1, 2,
// 3}.
const AxisCase kAxisCases[] = {
    // Twice the size, rounding half up: the fraction 0.5 goes to the next pixel, the last
    // one is held at the edge.
    {3, 6, 1, 0, {{0}, {1}, {1}, {2}, {2}, {2}}},
    {3, 6, 0, 0, {{0}, {0}, {1}, {1}, {2}, {2}}},
    {3, 6, 2, 0, {{0}, {0}, {1}, {1}, {2}, {2}}},
    {3, 6, 1, 1, {{0, 1}, {1, 2}, {1, 2}, {2}, {2}, {2}}},
    {10, 5, 0, 0, {{0}, {2}, {4}, {6}, {8}}},
    {10, 5, 0, 1, {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}}},
    {10, 5, 0, 2, {{0}, {1, 2}, {3, 4}, {5, 6}, {7, 8}}},
    {10, 5, 0, 3, {{0, 1}, {1, 2, 3}, {3, 4, 5}, {5, 6, 7}, {7, 8, 9}}},
    {10, 5, 0, 4, {{0}, {2}, {4}, {6}, {8}}},
    {3, 3, 0, 1, {{0, 1}, {1, 2}, {2}}},
    {3, 3, 0, 2, {{0}, {0, 1}, {1, 2}}},
    {4, 3, 1, 0, {{0}, {1}, {3}}},
};

TEST(ResampleToRaster, SourceColumnsOfEachDot) {
  for (const AxisCase& c : kAxisCases) {
    const ResampleSettings st{.roundingHorizontal = c.rounding, .columnCheckMode = c.checkMode};
    EXPECT_EQ(ColumnsSampled(c.source, c.target, st), c.expected)
        << c.source << "->" << c.target << " rounding " << c.rounding << " mode "
        << int{c.checkMode};
  }
}

TEST(ResampleToRaster, SourceRowsOfEachRasterRow) {
  // Rows are counted from the top: row 1 is below row 0.
  for (const AxisCase& c : kAxisCases) {
    const ResampleSettings st{.roundingVertical = c.rounding, .rowCheckMode = c.checkMode};
    EXPECT_EQ(RowsSampled(c.source, c.target, st), c.expected)
        << c.source << "->" << c.target << " rounding " << c.rounding << " mode "
        << int{c.checkMode};
  }
}

// Quotients that land on .5 only when divided in extended precision; a plain double
// division gives a fraction just below it and the neighbouring pixel.
TEST(ResampleToRaster, ExtendedPrecisionQuotients) {
  struct Case {
    uint32_t source, target, n, index;
  };
  // In each case n is half the target, so the true position is half of an odd source size: 73 x
  // 279 / 146 is exactly 139.5 and has to round up to 140.
  for (const Case& c :
       {Case{279, 146, 73, 140}, Case{323, 338, 169, 162}, Case{371, 394, 197, 186}}) {
    // The index is checked on its own first, then through whole rasters in both directions, where
    // the one black pixel must land on dot n.
    EXPECT_EQ(SourceIndexFor(c.n, ResampleRatio(c.target, c.source), true, c.source), c.index);
    std::string row(c.source, '.');
    row[c.index] = 'X';
    const MonoRaster across = Resampled(PackedSource({row}), c.target, 1, ResampleSettings{});
    EXPECT_TRUE(TestPixel(across.row(0), c.n)) << c.source;
    std::vector<std::string> column(c.source, std::string(1, '.'));
    column[c.index][0] = 'X';
    const MonoRaster down = Resampled(PackedSource(column), 1, c.target, ResampleSettings{});
    EXPECT_TRUE(TestPixel(down.row(c.n), 0)) << c.source;
  }
}

TEST(ResampleToRaster, TrueColourBlackRule) {
  struct Case {
    std::array<uint8_t, 3> bgr;
    bool invert, black;
  };
  for (const Case& c :
       {Case{{0, 0, 0}, false, true}, Case{{0, 0, 0}, true, false}, Case{{1, 0, 0}, false, false},
        Case{{1, 0, 0}, true, true}, Case{{0, 1, 0}, true, true}, Case{{0, 0, 1}, true, true},
        Case{{200, 200, 200}, false, false}, Case{{200, 200, 200}, true, true}}) {
    // The colour sits in the middle of a 3 x 3 picture of the opposite kind, reached only
    // through the neighbour columns and rows of the corner dot.
    const std::array<uint8_t, 3> other =
        c.invert ? std::array<uint8_t, 3>{0, 0, 0} : std::array<uint8_t, 3>{255, 255, 255};
    // Three pixels take 9 bytes; the remaining 3 fill the row up to 12.
    std::vector<std::vector<uint8_t>> rows(3, std::vector<uint8_t>(12, 0));
    for (uint32_t v = 0; v < 3; ++v) {
      for (uint32_t x = 0; x < 3; ++x) {
        const auto& px = v == 1 && x == 1 ? c.bgr : other;
        std::copy(px.begin(), px.end(), rows[v].begin() + 3 * x);
      }
    }
    const SourceBitmap s = BitmapOf(24, 3, rows, 12);
    // The single dot lies at column 0 and row 0, and mode 1 adds column 1 and row 1. Of the four
    // pixels sampled, the three outside the middle are white under the given inversion, so the
    // middle one alone decides.
    const ResampleSettings st{.invert = c.invert,
                              .roundingHorizontal = 0,
                              .roundingVertical = 0,
                              .rowCheckMode = 1,
                              .columnCheckMode = 1};
    const MonoRaster r = Resampled(s, 1, 1, st);
    EXPECT_EQ(TestPixel(r.row(0), 0) != 0, c.black)
        << int{c.bgr[0]} << "," << int{c.bgr[1]} << "," << int{c.bgr[2]} << " " << c.invert;
    EXPECT_EQ(r, ReferenceResample(s, 1, 1, st));
  }
}

TEST(ResampleToRaster, DotsPastTheWidthAreWhite) {
  std::vector<std::string> text(2, std::string(100, 'X'));
  const MonoRaster r = Resampled(PackedSource(text), 2745, 2, ResampleSettings{});
  // 2745 dots are 343 full bytes and one dot more, so the last byte may hold just its top bit,
  // 0x80.
  ASSERT_EQ(r.stride(), 344u);
  for (uint32_t j = 0; j < 2; ++j) {
    for (uint32_t i = 0; i + 1 < 344; ++i) ASSERT_EQ(r.row(j)[i], 0xFF);
    EXPECT_EQ(r.row(j)[343], 0x80);
  }
}

TEST(ResampleToRaster, OwnSizeCopiesEveryPixel) {
  // Nine columns cross a byte boundary, so the second byte of each row, with its single dot, is
  // tested as well.
  const std::vector<std::string> text = {"X..X.XX.X", ".X......X", "XXXXXXXXX", "........."};
  const MonoRaster r = Resampled(PackedSource(text), 9, 4, ResampleSettings{});
  std::vector<std::string> rows;
  for (uint32_t j = 0; j < 4; ++j) {
    std::string t;
    for (uint32_t x = 0; x < 9; ++x) t += TestPixel(r.row(j), x) ? 'X' : '.';
    rows.push_back(t);
  }
  EXPECT_EQ(rows, text);
}

SourceBitmap RandomSource(std::mt19937& rng, uint16_t depth, uint32_t width, uint32_t height) {
  const uint32_t pixelBytes = BytesForPixels(width, depth);
  // Up to 5 extra bytes per row, so the row length is often not the multiple of 4 that BMP files
  // normally use, and the row length of the source itself has to be respected.
  const uint32_t rowBytes = pixelBytes + rng() % 6;
  std::uniform_int_distribution<int> byte(0, 255);
  // One density per picture, from nearly all white to nearly all black, so that both sparse and
  // crowded samples occur.
  const double density = std::uniform_real_distribution<double>(0.02, 0.98)(rng);
  std::bernoulli_distribution zero(density);
  std::vector<std::vector<uint8_t>> rows;
  for (uint32_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row(rowBytes);
    for (uint8_t& b : row) b = static_cast<uint8_t>(byte(rng));  // garbage padding
    for (uint32_t x = 0; x < width; ++x) {
      if (depth == 1) {
        const uint8_t m = static_cast<uint8_t>(0x80 >> (x % 8));
        row[x / 8] = static_cast<uint8_t>(zero(rng) ? row[x / 8] & ~m : row[x / 8] | m);
      } else {
        uint8_t* p = row.data() + 3 * x;
        p[0] = p[1] = p[2] = 0;
        // A pixel that is not black gets just one non-zero byte, in a random channel, so a test
        // that overlooked one channel would take some of them for black.
        if (!zero(rng)) p[rng() % 3] = static_cast<uint8_t>(1 + rng() % 255);
      }
    }
    rows.push_back(row);
  }
  SourceBitmap s = BitmapOf(depth, width, rows, rowBytes);
  // The top row is stored last; without its padding any read past its pixels leaves the buffer.
  ByteBlock b(s.bytes().begin(), s.bytes().end() - (rowBytes - pixelBytes));
  return SourceBitmap(std::move(b));
}

TEST(ResampleToRaster, MatchesReferenceOnRandomSources) {
  std::mt19937 rng(7741);
  // The widths sit around 8 and 64, where a row begins a new byte or a new group of eight bytes.
  const uint32_t sides[] = {1, 7, 8, 9, 63, 64, 65, 127, 200};
  int runs = 0;
  for (uint16_t depth : {1, 24}) {
    for (uint32_t sourceWidth : sides) {
      for (int round = 0; round < 10; ++round) {
        const uint32_t sourceHeight = 1 + rng() % 23;
        const SourceBitmap s = RandomSource(rng, depth, sourceWidth, sourceHeight);
        // Confirms that the shortened buffer is still accepted; a rejected source would give a
        // white raster and say nothing about sampling.
        ASSERT_TRUE(IsReadableSource(s));
        // Down, up, equal and odd target sizes.
        const uint32_t pick = rng() % 4;
        // One pick in four keeps the width, one goes up to a single dot beyond it, and two reach
        // about three times the width plus 70, so that even a source one pixel wide gives rasters
        // of up to 73 dots.
        const uint32_t width = pick == 0   ? sourceWidth
                               : pick == 1 ? 1 + rng() % (sourceWidth + 1)
                                           : 1 + rng() % (3 * sourceWidth + 70);
        const uint32_t height = 1 + rng() % (3 * sourceHeight + 5);
        // Rounding also takes the value 2, which has to behave like 0.
        const ResampleSettings st{.invert = rng() % 2 == 0,
                                  .roundingHorizontal = static_cast<int32_t>(rng() % 3),
                                  .roundingVertical = static_cast<int32_t>(rng() % 3),
                                  .rowCheckMode = static_cast<uint8_t>(rng() % 4),
                                  .columnCheckMode = static_cast<uint8_t>(rng() % 4)};
        ASSERT_EQ(Resampled(s, width, height, st), ReferenceResample(s, width, height, st))
            << depth << " bits " << sourceWidth << "x" << sourceHeight << " -> " << width << "x"
            << height << " rounding " << st.roundingHorizontal << "/" << st.roundingVertical
            << " modes " << int{st.rowCheckMode} << "/" << int{st.columnCheckMode} << " invert "
            << st.invert;
        ++runs;
      }
    }
  }
  // 2 depths x 9 widths x 10 rounds, so a loop that ends up skipping cases is noticed.
  EXPECT_EQ(runs, 180);
}

// Trimming leaves a source whose first column may lie inside a byte; its rows resample as
// the same columns would in a source of their own.
TEST(ResampleToRaster, SourceFromAColumnInsideAByte) {
  std::mt19937 rng(90210);
  std::bernoulli_distribution black(0.4);
  // Covers starts inside the first byte, on a byte boundary (8), and on both sides of column 64.
  for (uint32_t first : {1u, 3u, 7u, 8u, 13u, 63u, 66u}) {
    for (uint32_t width : {1u, 9u, 64u, 71u, 130u, 200u}) {
      const uint32_t height = 1 + rng() % 9;
      std::vector<std::string> whole(height), part(height);
      for (uint32_t v = 0; v < height; ++v) {
        for (uint32_t x = 0; x < first + width + rng() % 3; ++x) {
          whole[v] += black(rng) ? 'X' : '.';
        }
        part[v] = whole[v].substr(first, width);
      }
      SourceBitmap trimmed = PackedSource(whole);
      // Afterwards column 0 means column first of the stored row. Column mode 3 must not reach
      // back to the pixels before it, since the separate source has nothing there.
      trimmed.setFirstColumn(first);
      trimmed.setWidth(static_cast<int32_t>(width));
      const SourceBitmap own = PackedSource(part);
      // Roughly a third, half, the same and just over twice the width: for 9 columns that is 4, 5,
      // 9 and 19 dots.
      for (const uint32_t target : {1 + width / 3, (width + 1) / 2, width, 2 * width + 1}) {
        // Without neighbours, and with neighbour rows or columns joining.
        for (const auto& [rows, columns] : {std::pair<uint8_t, uint8_t>{0, 0}, {3, 0}, {0, 3}}) {
          const ResampleSettings st{
              .invert = rng() % 2 == 0, .rowCheckMode = rows, .columnCheckMode = columns};
          EXPECT_EQ(Resampled(trimmed, target, height + 1, st),
                    Resampled(own, target, height + 1, st))
              << "first " << first << " width " << width << " -> " << target << " modes "
              << int{rows} << "/" << int{columns};
        }
      }
    }
  }
}

TEST(ResampleToRaster, EveryModeOnOneSource) {
  std::mt19937 rng(99);
  // Random runs may miss a combination, so this one goes through all of them on a small source for
  // each depth.
  for (uint16_t depth : {1, 24}) {
    const SourceBitmap s = RandomSource(rng, depth, 37, 11);
    for (uint8_t rowMode = 0; rowMode < 4; ++rowMode) {
      for (uint8_t columnMode = 0; columnMode < 4; ++columnMode) {
        for (int32_t rounding = 0; rounding < 4; ++rounding) {
          for (bool invert : {false, true}) {
            // The counter packs two switches: bit 0 is the horizontal rounding and bit 1 the
            // vertical, so 2 means vertical only.
            const ResampleSettings st{invert, rounding & 1, rounding >> 1, rowMode, columnMode};
            for (auto [w, h] : {std::pair{37u, 11u}, std::pair{81u, 29u}, std::pair{13u, 4u}}) {
              ASSERT_EQ(Resampled(s, w, h, st), ReferenceResample(s, w, h, st))
                  << depth << " " << w << "x" << h << " " << int{rowMode} << int{columnMode}
                  << rounding << invert;
            }
          }
        }
      }
    }
  }
}

TEST(ResampleToRaster, UnreadableSourceLeavesTheRasterWhite) {
  SourceBitmap s = PackedSource({"XXXX", "XXXX"});
  // Byte 28 is the low byte of the bits per pixel in a BMP header; 8 bits is neither of the depths
  // handled here.
  s.bytes()[28] = 8;
  // The raster was filled with 0xA5 beforehand, so the white result shows that ResampleToRaster
  // clears it even when it cannot read the source.
  const MonoRaster r = Resampled(s, 4, 2, ResampleSettings{});
  EXPECT_EQ(r, MonoRaster(4, 2));
}

using test::LoadBoard;

TEST(ResampleToRaster, RealBoardAtItsOwnSize) {
  const std::optional<SourceBitmap> s = LoadBoard();
  // Without the artwork file the test is skipped rather than failed, so the remaining tests run
  // without it.
  if (!s) GTEST_SKIP() << "board artwork not found under " << PCBPRINT_TESTDATA_DIR;
  ASSERT_TRUE(IsReadableSource(*s));
  // 5466 dots are 683 bytes and 2 dots, so the last byte of each row has 6 spare bits, which are
  // checked for white below.
  const uint32_t width = 5466, height = 5118;
  const MonoRaster r = Resampled(*s, width, height, ResampleSettings{});
  uint64_t blackDots = 0;
  for (uint32_t j = 0; j < height; ++j) {
    const uint8_t* source = s->pixelRow(j);
    for (uint32_t x = 0; x < width; ++x) {
      // Read directly from the stored bits, where 0 is black, while a raster dot is black when its
      // bit is set.
      const bool sourceBlack = (source[x / 8] >> (7 - x % 8) & 1) == 0;
      ASSERT_EQ(TestPixel(r.row(j), x) != 0, sourceBlack) << x << "," << j;
      blackDots += sourceBlack;
    }
    ASSERT_EQ(r.row(j)[r.stride() - 1] & ~r.lastByteMask(), 0);
  }
  // Guards against an empty comparison: an all-white board would pass the loop without testing a
  // single black dot.
  EXPECT_GT(blackDots, 0u);
}

TEST(ResampleToRaster, RealBoardAtNineHundredDpiMatchesReference) {
  const std::optional<SourceBitmap> s = LoadBoard();
  if (!s) GTEST_SKIP() << "board artwork not found under " << PCBPRINT_TESTDATA_DIR;
  // Three kinds of setting on real artwork: the defaults, both neighbours in each direction
  // without rounding, and an inverted run that treats rows and columns differently (next row,
  // previous column, rounding across only).
  for (const ResampleSettings& st : {ResampleSettings{}, ResampleSettings{false, 0, 0, 3, 3},
                                     ResampleSettings{true, 1, 0, 1, 2}}) {
    EXPECT_EQ(Resampled(*s, 4100, 3838, st), ReferenceResample(*s, 4100, 3838, st))
        << int{st.rowCheckMode} << int{st.columnCheckMode};
  }
}

}  // namespace
}  // namespace pcb
