#include "filters/black_widening.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "raster_text.h"

namespace pcb {
namespace {

using test::RandomRaster;
using test::RasterFromRows;
using test::RowsOf;

// ---------------------------------------------------------------------------------------------
// Plain version, pixel by pixel, in the words of the rules.

enum class Along { Rows, Columns };

// A run is the half-open stretch [s, g) of a line, and a line is a row or a column depending on
// `along`. Lines are changed in place and in rising order, so line k sees line k - 1 as this pass
// left it and line k + 1 as the pass found it. The fast version has to reproduce that order's
// result.
class PlainWidening {
 public:
  PlainWidening(MonoRaster& raster, Along along, uint32_t minWidth, uint32_t minGap, bool exact)
      : r_(raster), along_(along), w_(minWidth), d_(minGap), exact_(exact) {}

  // One pass; true when a pixel was added.
  bool Pass(bool preferBefore) {
    preferBefore_ = preferBefore;
    changed_ = false;
    // Columns are counted up to the stride, spare bits included, so a raster 5 dots wide has at
    // least 8 column lines.
    const int64_t lines = along_ == Along::Rows ? r_.height() : int64_t{r_.stride()} * 8;
    for (int64_t k = 0; k < lines; ++k) ScanLine(k);
    return changed_;
  }

 private:
  // The number of positions examined in a line. A column stops one short, so its last row is
  // neither scanned nor given a pixel, and a raster of a single row has nothing to examine.
  int64_t L() const {
    return along_ == Along::Rows ? int64_t{r_.width()} : int64_t{r_.height()} - 1;
  }
  // Bounds are not checked here. The scan stays inside the line by itself, and Neighbour filters
  // out pixels beyond an edge before it calls this.
  bool Pixel(int64_t line, int64_t pos) const {
    if (along_ == Along::Rows) {
      return TestPixel(r_.row(static_cast<uint32_t>(line)), static_cast<uint32_t>(pos)) != 0;
    }
    return TestPixel(r_.row(static_cast<uint32_t>(pos)), static_cast<uint32_t>(line)) != 0;
  }
  void Add(int64_t line, int64_t pos) {
    if (pos < 0) return;  // row -1 of a column: not in the raster
    if (along_ == Along::Rows) {
      SetPixel(r_.row(static_cast<uint32_t>(line)), static_cast<uint32_t>(pos));
    } else {
      SetPixel(r_.row(static_cast<uint32_t>(pos)), static_cast<uint32_t>(line));
    }
    // The target is white whenever this line is reached: g is the first white pixel after a run,
    // and s - 1 is chosen only while the gap before is not used up. So the flag means that a pixel
    // really turned black.
    changed_ = true;
  }
  bool LineBelowExists(int64_t k) const {
    // The last real column has no line after it, and neither has a spare column, although a spare
    // column does see the line before it.
    return along_ == Along::Rows ? k <= int64_t{r_.height()} - 2 : k <= int64_t{r_.width()} - 2;
  }
  // Pixel `pos` of neighbour line k + dk; pixels that do not exist are white.
  bool Neighbour(int64_t k, int dk, int64_t pos, bool posExists) const {
    if (!posExists) return false;
    if (dk < 0 && !(k >= 1)) return false;
    if (dk > 0 && !LineBelowExists(k)) return false;
    return Pixel(k + dk, pos);
  }
  // s1 and s2 lie beside the candidate pixel, in the line before and the line after. o1 and o2 lie
  // in the same two lines, one step farther from the run.
  struct Four {
    bool s1, s2, o1, o2;
  };
  Four Around(int64_t k, int64_t p, bool sideExists, int64_t q, bool outerExists) const {
    return {Neighbour(k, -1, p, sideExists), Neighbour(k, +1, p, sideExists),
            Neighbour(k, -1, q, outerExists), Neighbour(k, +1, q, outerExists)};
  }
  // True means that the pixel may be added. It is refused when a neighbour line is black one step
  // out but white beside the candidate, as the two would then touch at a corner alone: o1 = 1 with
  // s1 = 0 refuses, o1 = 1 with s1 = 1 does not.
  static bool Diagonal(const Four& f) { return !((f.o1 && !f.s1) || (f.o2 && !f.s2)); }
  // Looser than Diagonal, because one black pixel beside the candidate excuses a corner contact in
  // either line. In the right edge example, row 1 sees o1 = 1, s1 = 0 and s2 = 1, which Diagonal
  // would refuse and this accepts.
  static bool RightEdge(const Four& f) { return (!f.o1 && !f.o2) || f.s1 || f.s2; }

  // The candidate is s - 1. For a run that starts at 0 or 1, the pixels that would lie before the
  // line count as white.
  Four BeforeFour(int64_t k, int64_t s) const { return Around(k, s - 1, s >= 1, s - 2, s >= 2); }
  Four AfterFour(int64_t k, int64_t g) const {
    // In a column the farther pixel g + 1 has to lie above the last row, which is outside the
    // examined part. With 12 rows, g = 9 still looks at row 10, while g = 10 takes row 11 as
    // white.
    const bool outer =
        along_ == Along::Rows ? g <= int64_t{r_.width()} - 2 : g <= int64_t{r_.height()} - 3;
    return Around(k, g, true, g + 1, outer);
  }

  // Returns whether the after pixel was added.
  bool Choose(int64_t k, int64_t s, int64_t g, int64_t gapBefore, int64_t gapAfter) {
    // Both answers are found before either pixel is set. The gap has to be larger than the
    // distance so that it still measures at least d_ after losing a pixel: with d_ = 1, a gap of 2
    // may shrink to 1, but a gap of 1 is left alone.
    const bool before = gapBefore > int64_t{d_} && Diagonal(BeforeFour(k, s));
    const bool after = gapAfter > int64_t{d_} && Diagonal(AfterFour(k, g));
    // With exact_ a run gets no second choice. For "0100000000" with width 3 and distance 1, the
    // gap before is 1, so the before passes 1 and 3 add nothing and the run ends 2 wide after pass
    // 2. Without exact_, pass 1 falls back to the after pixel and the run reaches 3.
    if (preferBefore_) {
      if (before) {
        Add(k, s - 1);
      } else if (after && !exact_) {
        Add(k, g);
        return true;
      }
    } else {
      if (after) {
        Add(k, g);
        return true;
      }
      if (before && !exact_) Add(k, s - 1);
    }
    return false;
  }

  void Inner(int64_t k, int64_t s, int64_t g, int64_t n) {
    if (!(g - s < int64_t{w_})) {
      // A run that is wide enough gains nothing, but its end still has to be noted, since the next
      // run measures its gap before from e_.
      e_ = g;
      return;
    }
    // An added after pixel shortens the gap, so the end moves with it: if this run ends at g = 4
    // and the next starts at 7, the next gap before is 2 instead of 3. A before pixel leaves the
    // end where it was.
    e_ = Choose(k, s, g, s - e_, n - g) ? g + 1 : g;
  }
  void Trailing(int64_t k, int64_t s, int64_t g) {
    // No run follows on this line, so e_ needs no update here.
    if (!(g - s < int64_t{w_})) return;
    if (along_ == Along::Rows) {
      // The gap to the right edge is counted without the last dot: for width 10 and g = 2 it is 7,
      // although 8 white dots follow.
      Choose(k, s, g, s - e_, (int64_t{r_.width()} - 1) - g);
      return;
    }
    // In a pass that prefers before, a column's trailing run gets no pixel at all if its before
    // pixel passes the contact test; the gap before is not consulted. This is why the lower run of
    // "001000100000" grows downwards alone.
    if (preferBefore_ && Diagonal(BeforeFour(k, s))) return;
    // exact_ plays no part for this run, so a refused before pixel leads on to the after pixel
    // whatever its value.
    if ((int64_t{r_.height()} - 1) - g > int64_t{d_} && Diagonal(AfterFour(k, g))) Add(k, g);
  }
  void End(int64_t k, int64_t s) {
    // The run reaches the end of the examined part, so the before pixel is its one candidate in
    // both kinds of pass. For the column "00000011" 7 rows are examined and the run counts as 1
    // long, so with width 3 it gains rows 5 and 4 and then stops.
    const int64_t length =
        along_ == Along::Rows ? int64_t{r_.width()} - s : (int64_t{r_.height()} - 1) - s;
    if (!(length < int64_t{w_}) || !(s - e_ > int64_t{d_})) return;
    const Four f = BeforeFour(k, s);
    // Rows use the looser contact test at their right edge, while columns keep the strict one at
    // the bottom.
    if (along_ == Along::Rows ? RightEdge(f) : Diagonal(f)) Add(k, s - 1);
  }

  void ScanLine(int64_t k) {
    enum class State { BeforeFirst, InRun, InGap } state = State::BeforeFirst;
    // The start mark of a column is -1, so a first run at row 3 has a gap before of 4, where a row
    // run at x = 3 has 3. With distance 3 the column run may therefore grow upwards and the row
    // run may not grow to the left.
    e_ = along_ == Along::Rows ? 0 : -1;
    int64_t s = 0;
    int64_t g = 0;
    // The loop goes one step past the last position so that a run still open there gets its
    // decision. A run is decided when the next one starts, and its new pixels then lie behind i,
    // so the scan does not read what this pass added to the same line.
    for (int64_t i = 0; i <= L(); ++i) {
      if (i == L()) {
        if (state == State::InRun) End(k, s);
        if (state == State::InGap) Trailing(k, s, g);
        break;
      }
      const bool black = Pixel(k, i);
      switch (state) {
        case State::BeforeFirst:
          if (black) {
            s = i;
            state = State::InRun;
          }
          break;
        case State::InRun:
          if (!black) {
            g = i;
            state = State::InGap;
          }
          break;
        case State::InGap:
          if (black) {
            // The finished run is handled before s is overwritten with the start of the new one.
            Inner(k, s, g, i);
            s = i;
            state = State::InRun;
          }
          break;
      }
    }
  }

  MonoRaster& r_;
  Along along_;
  uint32_t w_;
  uint32_t d_;
  bool exact_;
  bool preferBefore_ = true;
  bool changed_ = false;
  // Where the latest finished run ends, counting an after pixel it was given; until a run has
  // finished, the start mark of the line.
  int64_t e_ = 0;
};

void PlainCall(MonoRaster& raster, Along along, uint32_t minWidth, uint32_t minGap, bool exact,
               bool off, WideningSide side) {
  // A run is at least 1 long, so with a width of 0 or 1 there would be none too thin.
  if (minWidth < 2 || off) return;
  PlainWidening widening(raster, along, minWidth, minGap, exact);
  switch (side) {
    case WideningSide::Alternating:
      // There are as many passes as the minimum width, beginning with one that prefers before:
      // width 3 makes before, after, before.
      for (uint32_t i = 0; i < minWidth; ++i) widening.Pass(i % 2 == 0);
      break;
    case WideningSide::AfterOnce:
      widening.Pass(false);
      break;
    case WideningSide::BeforeOnce:
      widening.Pass(true);
      break;
  }
}

void PlainHV(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool horizontalOff,
             bool verticalOff) {
  // Each cycle makes one column pass and then one row pass with the same preference, so the rows
  // work on what the columns have just added. The number of cycles is the minimum width.
  for (uint32_t i = 1; i <= minWidth; ++i) {
    const WideningSide side = i % 2 == 1 ? WideningSide::BeforeOnce : WideningSide::AfterOnce;
    PlainCall(raster, Along::Columns, minWidth, minGap, false, verticalOff, side);
    PlainCall(raster, Along::Rows, minWidth, minGap, false, horizontalOff, side);
  }
}

void FastCall(MonoRaster& raster, Along along, uint32_t minWidth, uint32_t minGap, bool exact,
              bool off, WideningSide side) {
  if (off) return;  // as the pass leaves a direction switched off
  if (along == Along::Rows) {
    WidenBlackHorizontal(raster, {minWidth, minGap, exact, side});
  } else {
    WidenBlackVertical(raster, {minWidth, minGap, exact, side});
  }
}

// ---------------------------------------------------------------------------------------------
// The worked examples.

// A column picture given as one string, row 0 first.
MonoRaster ColumnRaster(const std::string& column) {
  // Each character becomes a row one dot wide. The single column has no neighbour lines, so the
  // contact rules cannot refuse anything.
  std::vector<std::string> rows;
  for (char c : column) rows.emplace_back(1, c);
  return RasterFromRows(rows);
}

std::string ColumnOf(const MonoRaster& raster) {
  std::string column;
  for (const std::string& row : RowsOf(raster)) column += row;
  return column;
}

struct Example {
  const char* what;
  Along along;
  uint32_t minWidth;
  uint32_t minGap;
  bool exact;
  WideningSide side;
  std::vector<std::string> rows;  // for columns: one string per column of width 1
  std::vector<std::string> expected;
};

constexpr auto kAlt = WideningSide::Alternating;
constexpr auto kAfter = WideningSide::AfterOnce;
constexpr auto kBefore = WideningSide::BeforeOnce;

// The first example is the sum of the three after it: the before pass adds dots 1, 7 and 14, the
// after pass adds 3, 9 and 13, and the third pass finds each run 3 wide.
const std::vector<Example>& Examples() {
  static const std::vector<Example> kExamples = {
      {"three passes on a row",
       Along::Rows,
       3,
       1,
       false,
       kAlt,
       {"0010000010000001"},
       {"0111000111000111"}},
      {"its first pass takes before pixels, the end run too",
       Along::Rows,
       3,
       1,
       false,
       kBefore,
       {"0010000010000001"},
       {"0110000110000011"}},
      {"its second pass takes after pixels and the end run's before pixel",
       Along::Rows,
       3,
       1,
       false,
       kAfter,
       {"0110000110000011"},
       {"0111000111000111"}},
      {"its third pass changes nothing",
       Along::Rows,
       3,
       1,
       false,
       kBefore,
       {"0111000111000111"},
       {"0111000111000111"}},
      {"gap before not above the distance, not exact",
       Along::Rows,
       3,
       1,
       false,
       kAlt,
       {"0100000000"},
       {"0111000000"}},
      {"gap before not above the distance, exact",
       Along::Rows,
       3,
       1,
       true,
       kAlt,
       {"0100000000"},
       {"0110000000"}},
      {"diagonal contact refuses the before pixel",
       Along::Rows,
       2,
       1,
       false,
       kBefore,
       {"0001000000", "1100000000"},
       {"0001100000", "1100000000"}},
      {"right edge rule lets an end run grow",
       Along::Rows,
       2,
       1,
       false,
       kBefore,
       {"000100", "000001", "000011"},
       {"001100", "000011", "000011"}},
      {"a trailing run keeps the diagonal contact rule",
       Along::Rows,
       2,
       1,
       false,
       kBefore,
       {"0001000", "0000010", "0000110"},
       {"0011000", "0000010", "0000110"}},
      {"a row run at x = 0 never takes a before pixel",
       Along::Rows,
       3,
       0,
       true,
       kBefore,
       {"10000000"},
       {"10000000"}},
      {"a row run at x = 0 grows to the right",
       Along::Rows,
       3,
       0,
       false,
       kBefore,
       {"10000000"},
       {"11000000"}},
      {"a row run at x = 3 with distance 3 takes no before pixel",
       Along::Rows,
       2,
       3,
       true,
       kBefore,
       {"000100100000"},
       {"000100100000"}},
      {"upper column run grows both ways, trailing run only down",
       Along::Columns,
       3,
       1,
       false,
       kAlt,
       {"001000100000"},
       {"011100110000"}},
      {"last row unexamined, trailing gap after too small",
       Along::Columns,
       3,
       1,
       false,
       kAlt,
       {"00000101"},
       {"00000101"}},
      {"an end run grows upwards to its examined length",
       Along::Columns,
       3,
       1,
       false,
       kAlt,
       {"00000011"},
       {"00001111"}},
      {"a column's first run has gap before s + 1",
       Along::Columns,
       2,
       3,
       true,
       kBefore,
       {"000100100000"},
       {"001100100000"}},
      {"width 0 leaves the raster", Along::Rows, 0, 0, false, kAlt, {"0100000000"}, {"0100000000"}},
      {"width 1 leaves the raster",
       Along::Columns,
       1,
       0,
       false,
       kAlt,
       {"0100000000"},
       {"0100000000"}},
      // Row -1 does not exist: the before pixel is chosen, nothing is written and the run
      // takes no after pixel.
      {"a column run in row 0 with distance 0, preferring before",
       Along::Columns,
       2,
       0,
       false,
       kBefore,
       {"100110"},
       {"100110"}},
      {"a column run in row 0 with distance 0, preferring after",
       Along::Columns,
       2,
       0,
       false,
       kAfter,
       {"100110"},
       {"110110"}},
      {"a whole column end run with distance 0",
       Along::Columns,
       5,
       0,
       false,
       kAlt,
       {"1110"},
       {"1110"}},
  };
  return kExamples;
}

TEST(BlackWidening, WorkedExamples) {
  for (const Example& ex : Examples()) {
    SCOPED_TRACE(ex.what);
    // The results written by hand are held against the plain version too, since later tests use it
    // as their reference.
    for (bool fast : {true, false}) {
      SCOPED_TRACE(fast ? "fast" : "plain");
      if (ex.along == Along::Rows) {
        MonoRaster raster = RasterFromRows(ex.rows);
        if (fast) {
          FastCall(raster, ex.along, ex.minWidth, ex.minGap, ex.exact, false, ex.side);
        } else {
          PlainCall(raster, ex.along, ex.minWidth, ex.minGap, ex.exact, false, ex.side);
        }
        EXPECT_EQ(RowsOf(raster), ex.expected);
      } else {
        // Each string gets a raster of its own, so the strings of a column example are not
        // neighbours of each other.
        for (std::size_t c = 0; c < ex.rows.size(); ++c) {
          MonoRaster raster = ColumnRaster(ex.rows[c]);
          if (fast) {
            FastCall(raster, ex.along, ex.minWidth, ex.minGap, ex.exact, false, ex.side);
          } else {
            PlainCall(raster, ex.along, ex.minWidth, ex.minGap, ex.exact, false, ex.side);
          }
          EXPECT_EQ(ColumnOf(raster), ex.expected[c]);
        }
      }
    }
  }
}

// The diagonal contact example turned into columns (with an inner run, as a column's trailing
// run has rules of its own): the neighbour line is the column to the right.
TEST(BlackWidening, DiagonalContactOnColumns) {
  MonoRaster raster =
      RasterFromRows({"01", "01", "00", "10", "00", "00", "00", "00", "00", "10", "00", "00"});
  WidenBlackVertical(raster, {2, 1, false, kBefore});
  // Row 2 of column 0 is refused: O2 (row 1 of column 1) is black and S2 (row 2) white.
  EXPECT_EQ(RowsOf(raster), (std::vector<std::string>{"01", "01", "00", "10", "10", "00", "00",
                                                      "00", "00", "10", "00", "00"}));
}

TEST(BlackWidening, NoDirectionAndZeroCyclesLeaveTheRaster) {
  const MonoRaster start = RasterFromRows({"0100010000", "0000000000", "0001000000"});
  for (WideningSide side : {kAlt, kAfter, kBefore}) {
    MonoRaster raster = start;
    EXPECT_FALSE(WidenBlackHorizontal(raster, {1, 0, false, side}));
    EXPECT_FALSE(WidenBlackVertical(raster, {1, 0, false, side}));
    EXPECT_EQ(raster, start);
  }
  MonoRaster raster = start;
  WidenBlackHV(raster, 0, 0);
  EXPECT_EQ(raster, start);
  WidenBlackHV(raster, 1, 0);
  EXPECT_EQ(raster, start);
  WidenBlackHV(raster, 5, 0, {false, false});
  EXPECT_EQ(raster, start);
  WidenBlackHV(raster, 5, 0);
  EXPECT_NE(raster, start);
}

// ---------------------------------------------------------------------------------------------
// Fast against plain.

// Short strokes of several widths in both directions, and single dots.
MonoRaster StrokeRaster(std::mt19937& rng, uint32_t width, uint32_t height) {
  MonoRaster raster(width, height);
  // Width and height have to be at least 1, because size - 1 is the upper bound of the start
  // positions.
  std::uniform_int_distribution<uint32_t> px(0, width - 1), py(0, height - 1), len(1, 40),
      thick(1, 12), kind(0, 3);
  // One stroke for every 300 dots and one more: 90 x 70 dots give 6300 / 300 + 1 = 22.
  const uint32_t strokes = 1 + width * height / 300;
  for (uint32_t i = 0; i < strokes; ++i) {
    const uint32_t x0 = px(rng), y0 = py(rng), k = kind(rng);
    const uint32_t a = k == 3 ? 1 : len(rng), b = k == 3 ? 1 : thick(rng);
    // Kind 0 lies along the row, kinds 1 and 2 stand along the column and kind 3 is a single dot.
    const uint32_t w = k == 0 ? a : b, h = k == 0 ? b : a;
    for (uint32_t y = y0; y < std::min(height, y0 + h); ++y) {
      for (uint32_t x = x0; x < std::min(width, x0 + w); ++x) SetPixel(raster.row(y), x);
    }
  }
  return raster;
}

// The sizes sit on and next to the borders of bytes and 64-bit words, where shifts and masks
// change their form.
const std::vector<uint32_t> kWidths = {1, 2, 7, 8, 9, 63, 64, 65, 127, 128, 129, 200};
const std::vector<uint32_t> kHeights = {1, 2, 3, 7, 64, 65, 130};

TEST(BlackWidening, FastMatchesPlainOnRandomRasters) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<uint32_t> minWidth(0, 9), minGap(0, 4), coin(0, 1), sideOf(0, 2);
  std::uniform_real_distribution<double> density(2, 60);  // percent
  for (uint32_t width : kWidths) {
    for (uint32_t height : kHeights) {
      for (int round = 0; round < 6; ++round) {
        const MonoRaster start = round % 3 == 2 ? StrokeRaster(rng, width, height)
                                                : RandomRaster(rng, width, height, density(rng));
        const uint32_t w = minWidth(rng), d = minGap(rng);
        const bool exact = coin(rng) != 0;
        const auto side = static_cast<WideningSide>(sideOf(rng));
        for (Along along : {Along::Rows, Along::Columns}) {
          SCOPED_TRACE(testing::Message()
                       << width << "x" << height << " round " << round << " W " << w << " D " << d
                       << " exact " << exact << " side " << static_cast<int>(side)
                       << (along == Along::Rows ? " rows" : " columns"));
          MonoRaster fast = start, plain = start;
          FastCall(fast, along, w, d, exact, false, side);
          PlainCall(plain, along, w, d, exact, false, side);
          ASSERT_EQ(RowsOf(fast, fast.stride() * 8), RowsOf(plain, plain.stride() * 8));
        }
      }
    }
  }
}

TEST(BlackWidening, FastMatchesPlainInTheAlternatingDriver) {
  std::mt19937 rng(77);
  std::uniform_int_distribution<uint32_t> minWidth(0, 8), minGap(0, 3), coin(0, 3);
  std::uniform_real_distribution<double> density(2, 50);  // percent
  for (uint32_t width : kWidths) {
    for (uint32_t height : kHeights) {
      for (int round = 0; round < 3; ++round) {
        const MonoRaster start = round == 2 ? StrokeRaster(rng, width, height)
                                            : RandomRaster(rng, width, height, density(rng));
        const uint32_t w = minWidth(rng), d = minGap(rng), off = coin(rng);
        const bool hOff = off == 1, vOff = off == 2;
        SCOPED_TRACE(testing::Message() << width << "x" << height << " W " << w << " D " << d
                                        << " hOff " << hOff << " vOff " << vOff);
        MonoRaster fast = start, plain = start;
        WidenBlackHV(fast, w, d, {!hOff, !vOff});
        PlainHV(plain, w, d, hOff, vOff);
        ASSERT_EQ(RowsOf(fast, fast.stride() * 8), RowsOf(plain, plain.stride() * 8));
      }
    }
  }
}

// Many passes with a large width on pictures made of strokes: long chains of passes in which
// the run lists and the settling shortcut come into play.
TEST(BlackWidening, FastMatchesPlainOverManyPasses) {
  std::mt19937 rng(5);
  for (uint32_t width : {63u, 65u, 130u, 200u}) {
    for (uint32_t height : {64u, 97u}) {
      for (uint32_t d : {0u, 2u, 6u}) {
        const MonoRaster start = StrokeRaster(rng, width, height);
        for (Along along : {Along::Rows, Along::Columns}) {
          for (bool exact : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << width << "x" << height << " D " << d << " exact " << exact
                         << (along == Along::Rows ? " rows" : " columns"));
            MonoRaster fast = start, plain = start;
            FastCall(fast, along, 30, d, exact, false, kAlt);
            PlainCall(plain, along, 30, d, exact, false, kAlt);
            ASSERT_EQ(RowsOf(fast, fast.stride() * 8), RowsOf(plain, plain.stride() * 8));
          }
        }
        MonoRaster fast = start, plain = start;
        WidenBlackHV(fast, 20, d);
        PlainHV(plain, 20, d, false, false);
        ASSERT_EQ(RowsOf(fast), RowsOf(plain));
      }
    }
  }
}

// Spare bits are white in every raster the pass makes; if some were black anyway, the column
// routine would still treat those columns as lines of their own, without right neighbour.
TEST(BlackWidening, SpareColumnsAreLinesWithoutRightNeighbour) {
  std::mt19937 rng(9);
  for (uint32_t width : {1u, 5u, 61u, 63u, 70u}) {
    MonoRaster start = RandomRaster(rng, width, 40, 20);
    std::bernoulli_distribution black(0.3);
    for (uint32_t y = 0; y < start.height(); ++y) {
      for (uint32_t x = width; x < start.stride() * 8; ++x) {
        if (black(rng)) SetPixel(start.row(y), x);
      }
    }
    for (WideningSide side : {kAlt, kBefore, kAfter}) {
      MonoRaster fast = start, plain = start;
      WidenBlackVertical(fast, {6, 1, false, side});
      PlainCall(plain, Along::Columns, 6, 1, false, false, side);
      ASSERT_EQ(RowsOf(fast, fast.stride() * 8), RowsOf(plain, plain.stride() * 8));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Very large counts: the passes stop once they cannot change anything more.

// Plain passes with the given width until two in a row change nothing; returns their number.
uint32_t PlainUntilSettled(MonoRaster& raster, Along along, uint32_t minWidth, uint32_t minGap,
                           bool exact) {
  PlainWidening widening(raster, along, minWidth, minGap, exact);
  uint32_t passes = 0, quiet = 0;
  // Passes alternate between the two preferences, so one quiet pass says nothing about the other
  // kind. After two quiet ones in a row the picture is a fixed point. The loop ends because passes
  // only add black dots to a finite raster; the count returned includes the two quiet passes.
  while (quiet < 2) {
    quiet = widening.Pass(passes % 2 == 0) ? 0 : quiet + 1;
    ++passes;
  }
  return passes;
}

TEST(BlackWidening, HugeCountEqualsTheCountWhereItSettled) {
  std::mt19937 rng(3);
  for (Along along : {Along::Rows, Along::Columns}) {
    for (bool exact : {false, true}) {
      const MonoRaster start = StrokeRaster(rng, 90, 70);
      MonoRaster settled = start;
      // The width serves here as a limit that no run can reach; the number of passes comes from
      // the settling and not from it.
      const uint32_t passes = PlainUntilSettled(settled, along, 0xFFFFFFFFu, 3, exact);
      EXPECT_GT(passes, 10u);  // the picture really needs many passes
      MonoRaster huge = start;
      FastCall(huge, along, 0xFFFFFFFFu, 3, exact, false, kAlt);
      EXPECT_EQ(huge, settled);
      // Any count from the settling one on gives the same, once runs cannot reach the width.
      for (uint32_t count : {std::max(passes, 91u), std::max(passes, 91u) + 1}) {
        MonoRaster plain = start;
        FastCall(plain, along, count, 3, exact, false, kAlt);
        EXPECT_EQ(plain, settled) << count;
      }
    }
  }
}

// The pass stops a series of calls once one of each direction added nothing; that needs the
// answer to be exactly "the raster changed".
TEST(BlackWidening, CallsTellWhetherTheyAddedADot) {
  std::mt19937 rng(17);
  for (int round = 0; round < 60; ++round) {
    MonoRaster raster = StrokeRaster(rng, 1 + rng() % 150, 2 + rng() % 90);
    const uint32_t width = 2 + rng() % 30;
    const uint32_t gap = rng() % 5;
    for (int call = 0; call < 6; ++call) {
      const MonoRaster before = raster;
      const bool changed = call % 2 == 0
                               ? WidenBlackVertical(raster, {width, gap, false, kAlt})
                               : WidenBlackHorizontal(raster, {width, gap, false, kAlt});
      EXPECT_EQ(changed, !(raster == before)) << round << " " << call;
    }
  }
}

TEST(BlackWidening, HugeCycleCountEqualsTheCountWhereItSettled) {
  std::mt19937 rng(4);
  for (int off = 0; off < 3; ++off) {
    const bool hOff = off == 1, vOff = off == 2;
    const MonoRaster start = StrokeRaster(rng, 80, 75);
    // Plain cycles until a whole pair of cycles changes nothing.
    MonoRaster settled = start;
    uint32_t cycles = 0;
    for (;;) {
      const MonoRaster before = settled;
      for (uint32_t i = 0; i < 2; ++i) {
        ++cycles;
        const WideningSide side = cycles % 2 == 1 ? kBefore : kAfter;
        PlainCall(settled, Along::Columns, 0xFFFFFFFFu, 4, false, vOff, side);
        PlainCall(settled, Along::Rows, 0xFFFFFFFFu, 4, false, hOff, side);
      }
      if (settled == before) break;
    }
    EXPECT_GT(cycles, 8u);
    MonoRaster huge = start;
    WidenBlackHV(huge, 0xFFFFFFFFu, 4, {!hOff, !vOff});
    EXPECT_EQ(huge, settled);
    MonoRaster counted = start;
    WidenBlackHV(counted, std::max(cycles, 81u), 4, {!hOff, !vOff});
    EXPECT_EQ(counted, settled);
  }
}

// ---------------------------------------------------------------------------------------------
// Larger pictures: fast against plain where the words and blocks of the fast version matter.

TEST(BlackWidening, FastMatchesPlainOnLargerStrokePictures) {
  std::mt19937 rng(11);
  const MonoRaster start = StrokeRaster(rng, 333, 301);
  for (Along along : {Along::Rows, Along::Columns}) {
    MonoRaster fast = start, plain = start;
    FastCall(fast, along, 24, 13, false, false, kAlt);
    PlainCall(plain, along, 24, 13, false, false, kAlt);
    EXPECT_EQ(fast, plain);
  }
  MonoRaster fast = start, plain = start;
  WidenBlackHV(fast, 12, 5);
  PlainHV(plain, 12, 5, false, false);
  EXPECT_EQ(fast, plain);
}

// Many tiny pictures, where every cell is near an edge and runs merge and meet often.
TEST(BlackWidening, FastMatchesPlainOnManyTinyPictures) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<uint32_t> side(1, 9), minWidth(2, 6), minGap(0, 2), pick(0, 5);
  std::uniform_real_distribution<double> density(10, 60);  // percent
  for (int round = 0; round < 4000; ++round) {
    const MonoRaster start = RandomRaster(rng, side(rng), side(rng), density(rng));
    const uint32_t w = minWidth(rng), d = minGap(rng), kind = pick(rng);
    SCOPED_TRACE(testing::Message()
                 << "round " << round << " kind " << kind << " W " << w << " D " << d);
    MonoRaster fast = start, plain = start;
    if (kind < 3) {
      WidenBlackHV(fast, w, d, {!(kind == 1), !(kind == 2)});
      PlainHV(plain, w, d, kind == 1, kind == 2);
    } else {
      const Along along = kind == 3 ? Along::Rows : Along::Columns;
      const bool exact = kind == 5;
      FastCall(fast, along, w, d, exact, false, kAlt);
      PlainCall(plain, along, w, d, exact, false, kAlt);
    }
    ASSERT_EQ(RowsOf(fast, fast.stride() * 8), RowsOf(plain, plain.stride() * 8));
  }
}

// Distances of 57 and more take the long way through the gap tests.
TEST(BlackWidening, FastMatchesPlainWithWideGaps) {
  std::mt19937 rng(8);
  std::uniform_real_distribution<double> density(0.5, 3);  // percent
  for (uint32_t d : {56u, 57u, 64u, 100u, 130u}) {
    for (uint32_t width : {129u, 200u, 300u}) {
      const MonoRaster start = RandomRaster(rng, width, 190, density(rng));
      for (Along along : {Along::Rows, Along::Columns}) {
        SCOPED_TRACE(testing::Message() << "D " << d << " width " << width
                                        << (along == Along::Rows ? " rows" : " columns"));
        MonoRaster fast = start, plain = start;
        FastCall(fast, along, 40, d, false, false, kAlt);
        PlainCall(plain, along, 40, d, false, false, kAlt);
        ASSERT_EQ(fast, plain);
        if (d < 100) {
          EXPECT_NE(fast, start);
        }
      }
      MonoRaster fast = start, plain = start;
      WidenBlackHV(fast, 12, d);
      PlainHV(plain, 12, d, false, false);
      ASSERT_EQ(fast, plain) << "D " << d << " width " << width;
    }
  }
}

// A short row run and both its gaps are read from one window of the row where they fit in
// it: widths and distances around the largest that fit, so that runs and gaps end on the
// window's last dots and just past them.
TEST(BlackWidening, FastMatchesPlainWhereRunAndGapsJustFitInAWindow) {
  struct Limits {
    uint32_t minWidth;
    uint32_t minGap;
  };
  // 2 D + W + 3 is 56, 57 and 58: the window holds 57 dots.
  constexpr Limits kCases[] = {{27, 13}, {28, 13}, {29, 13}, {49, 2}, {50, 2},
                               {51, 2},  {2, 26},  {3, 26},  {4, 26}};
  std::mt19937 rng(31);
  std::uniform_real_distribution<double> density(0.01, 0.08);
  for (const Limits& c : kCases) {
    for (int round = 0; round < 4; ++round) {
      const MonoRaster start =
          round % 2 == 0 ? StrokeRaster(rng, 260, 90) : RandomRaster(rng, 260, 90, density(rng));
      for (bool exact : {false, true}) {
        SCOPED_TRACE(testing::Message() << "W " << c.minWidth << " D " << c.minGap << " round "
                                        << round << " exact " << exact);
        MonoRaster fast = start, plain = start;
        FastCall(fast, Along::Rows, c.minWidth, c.minGap, exact, false, kAlt);
        PlainCall(plain, Along::Rows, c.minWidth, c.minGap, exact, false, kAlt);
        ASSERT_EQ(fast, plain);
      }
      MonoRaster fast = start, plain = start;
      WidenBlackHV(fast, c.minWidth, c.minGap);
      PlainHV(plain, c.minWidth, c.minGap, false, false);
      ASSERT_EQ(fast, plain) << "W " << c.minWidth << " D " << c.minGap;
    }
  }
}

// Nothing is clipped: x0 + width and y0 + height have to stay within the source picture.
MonoRaster Crop(const MonoRaster& from, uint32_t x0, uint32_t y0, uint32_t width,
                uint32_t height) {
  MonoRaster part(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      if (TestPixel(from.row(y0 + y), x0 + x)) SetPixel(part.row(y), x);
    }
  }
  return part;
}

TEST(BlackWidening, FastMatchesPlainOnTheBoard) {
  const MonoRaster board = test::BoardAt900Dpi();
  if (board.width() == 0) GTEST_SKIP() << "board artwork not found under PCBPRINT_TESTDATA_DIR";
  // One pass of each routine over the whole board, with the default width and distance.
  for (Along along : {Along::Rows, Along::Columns}) {
    for (WideningSide side : {kBefore, kAfter}) {
      MonoRaster fast = board, plain = board;
      FastCall(fast, along, 24, 13, false, false, side);
      PlainCall(plain, along, 24, 13, false, false, side);
      ASSERT_EQ(fast, plain) << (along == Along::Rows ? "rows" : "columns");
      EXPECT_NE(fast, board);
    }
  }
  // Whole calls on two parts of it (the plain version needs a pass per minimum width).
  for (const MonoRaster& part : {Crop(board, 1500, 1400, 700, 600), Crop(board, 0, 0, 421, 333)}) {
    for (Along along : {Along::Rows, Along::Columns}) {
      for (bool exact : {false, true}) {
        MonoRaster fast = part, plain = part;
        FastCall(fast, along, 24, 13, exact, false, kAlt);
        PlainCall(plain, along, 24, 13, exact, false, kAlt);
        ASSERT_EQ(fast, plain) << (along == Along::Rows ? "rows" : "columns") << " exact "
                               << exact;
      }
    }
    MonoRaster fast = part, plain = part;
    WidenBlackHV(fast, 24, 13);
    PlainHV(plain, 24, 13, false, false);
    ASSERT_EQ(fast, plain);
  }
}

}  // namespace
}  // namespace pcb
