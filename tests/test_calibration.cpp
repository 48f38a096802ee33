// The calibration page read back from its raster, the factors from a measured frame, and the
// per-printer memory.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "drawing/bitmap_font.h"
#include "drawing/drawing.h"
#include "filters/mirror_turn.h"
#include "form/job_settings.h"
#include "form/number_text.h"
#include "job/calibration.h"
#include "job/printer_factors.h"
#include "raster_text.h"
#include "scratch_files.h"

namespace pcb {
namespace {

// Checks the calibration path from drawing to storage: a page is rasterised and its black dots are
// measured, measured edge lengths are turned into new correction factors, and those factors are
// written to and read from a per-printer file. The helpers up to the first test build settings and
// measure rasters, and the page tests share them. Expected sizes are computed here from
// millimetres, factor and dpi, separately from the drawing code. The tests share no mutable state,
// so they can run in any order; table-driven ones stream the case name or its parameters into a
// failure.
JobSettings Settings(uint32_t dpi, double br, double ho, bool turned) {
  JobSettings s;
  s.DotProInch = dpi;
  s.BrKorrekturT = br;
  s.HoKorrekturT = ho;
  s.Dreh90Grad = turned;
  return s;
}

struct Box {
  // -1 marks a side not found yet, so a raster without black dots yields -1 on all four sides.
  // With exclusive ends, right - left is directly the width in dots.
  int64_t left = -1, top = -1, right = -1, bottom = -1;  // right and bottom exclusive
};

// The box around every black dot, spare bits included (they must stay white).
Box BlackBox(const MonoRaster& r) {
  Box b;
  // Scanning the whole stride instead of width() takes in the padding bits at the end of a row. A
  // black padding bit would push right beyond the page width and fail the edge checks.
  const uint32_t bits = r.stride() * 8;
  for (uint32_t y = 0; y < r.height(); ++y) {
    for (uint32_t x = 0; x < bits; ++x) {
      if (!TestPixel(r.row(y), x)) continue;
      // Rows are visited from the top, so top is set once by the first black dot while bottom is
      // overwritten until the last black row. Left and right need a comparison because any row may
      // reach further out.
      if (b.top < 0) b.top = y;
      b.bottom = y + 1;
      if (b.left < 0 || x < b.left) b.left = x;
      if (static_cast<int64_t>(x) + 1 > b.right) b.right = x + 1;
    }
  }
  return b;
}

// Dots from the left edge of row y up to the first white one.
int64_t BlackRunFromLeft(const MonoRaster& r, uint32_t y) {
  // Stops at the width, so a fully black row returns exactly width(), and a row starting white
  // returns 0. The frame test uses the first to prove an edge is closed, and rows through the
  // middle to get the line thickness.
  int64_t n = 0;
  while (n < r.width() && TestPixel(r.row(y), static_cast<uint32_t>(n))) ++n;
  return n;
}

// Deliberately unrounded: 180 mm at factor 1 and 900 dpi gives 6377.95 dots. Callers compare with
// a tolerance instead of repeating the rounding of the drawing code.
double ExactDots(double mm, double factor, uint32_t dpi) { return mm * factor / 25.4 * dpi; }

// ---------------------------------------------------------------------------------------------
// The frame

struct FrameCase {
  const char* what;
  uint32_t dpi;
  double br, ho;
  bool turned;
  // Written out by hand rather than derived from turned, so a swapped assignment in the drawing
  // code shows up. In the turned 900 dpi case br 1.0123 stretches the height and ho 0.9871 shrinks
  // the width.
  double widthFactor, heightFactor;  // the factors along the page's width and height
};

const FrameCase kFrameCases[] = {
    {"plain, 900 dpi", 900, 1.0, 1.0, false, 1.0, 1.0},
    {"factors, 900 dpi", 900, 1.0123, 0.9871, false, 1.0123, 0.9871},
    {"factors, turned", 900, 1.0123, 0.9871, true, 0.9871, 1.0123},
    {"plain, 1200 dpi", 1200, 1.0, 1.0, false, 1.0, 1.0},
    {"factors, turned, 600 dpi", 600, 0.996, 1.004, true, 1.004, 0.996},
};

TEST(CalibrationPage, FrameOuterEdgesLieWhereTheFactorsPutThem) {
  for (const FrameCase& c : kFrameCases) {
    const std::optional<MonoRaster> page =
        DrawCalibrationPage({Settings(c.dpi, c.br, c.ho, c.turned), false, false, "2025-03-01"});
    // The page is dereferenced right below, so a missing one has to end the test here instead of
    // merely being recorded.
    ASSERT_TRUE(page) << c.what;
    const Box box = BlackBox(*page);
    EXPECT_EQ(box.left, 0) << c.what;
    EXPECT_EQ(box.top, 0) << c.what;
    const double width = ExactDots(180, c.widthFactor, c.dpi);
    const double height = ExactDots(250, c.heightFactor, c.dpi);
    // One dot of slack covers the cut to whole dots, which loses less than one.
    EXPECT_LE(std::abs(static_cast<double>(box.right - box.left) - width), 1.0) << c.what;
    EXPECT_LE(std::abs(static_cast<double>(box.bottom - box.top) - height), 1.0) << c.what;
    // The frame is closed: whole rows and columns at all four outer edges.
    const uint32_t w = page->width(), h = page->height();
    EXPECT_EQ(BlackRunFromLeft(*page, 0), w) << c.what;
    EXPECT_EQ(BlackRunFromLeft(*page, h - 1), w) << c.what;
    // The side edges are sampled at every 97th row, while the top and bottom rows above are
    // checked in full. A gap in a side edge between two sampled rows would not be noticed.
    for (uint32_t y = 0; y < h; y += 97) {
      EXPECT_TRUE(TestPixel(page->row(y), 0)) << c.what << " row " << y;
      EXPECT_TRUE(TestPixel(page->row(y), w - 1)) << c.what << " row " << y;
    }
    // A line of about half a millimetre, then white inside.
    const int64_t line = BlackRunFromLeft(*page, h / 2 + 3);
    EXPECT_NEAR(static_cast<double>(line), 0.5 / 25.4 * c.dpi, 1.0) << c.what;
  }
}

TEST(CalibrationPage, FrameDotsFollowTheTargetSizeRule) {
  const JobSettings s = Settings(900, 1.0, 1.0, false);
  const std::optional<TargetSize> frame = CalibrationFrameDots(s);
  ASSERT_TRUE(frame);
  // A board of 180 x 250 mm with the same settings gets the same dots.
  JobSettings board = s;
  // The unit has to be set along with the numbers, since Breite and Hoehe are read according to
  // MM_INCH.
  board.MM_INCH = SizeUnit::Millimetres;
  board.Breite = 180;
  board.Hoehe = 250;
  const std::optional<TargetSize> target = ComputeTargetSize(board, 1, 1);
  ASSERT_TRUE(target);
  EXPECT_EQ(frame->width, target->width);
  EXPECT_EQ(frame->height, target->height);
  // 180 / 25.4 * 900 is 6377.95 and 250 / 25.4 * 900 is 8858.27. The pinned 6377 shows that the
  // fraction is cut off; rounding would give 6378.
  EXPECT_EQ(frame->width, 6377);
  EXPECT_EQ(frame->height, 8858);
  // A factor that makes the frame impossible gives no page.
  EXPECT_FALSE(CalibrationFrameDots(Settings(900, 0.0, 1.0, false)));
  // A height factor of 50 would ask for a frame 12.5 m long, about 443,000 dots at 900 dpi. It is
  // refused like the zero factor, by an empty optional.
  EXPECT_FALSE(DrawCalibrationPage({Settings(900, 1.0, 50.0, false), false, false, ""}));
}

// Film printed mirrored or inverted must measure the same.
TEST(CalibrationPage, MirrorAndInvertKeepTheOuterEdges) {
  const JobSettings s = Settings(600, 1.01, 0.99, false);
  const MonoRaster plain = *DrawCalibrationPage({s, false, false, "2025-03-01"});
  const MonoRaster mirrored = *DrawCalibrationPage({s, true, false, "2025-03-01"});
  const MonoRaster inverted = *DrawCalibrationPage({s, false, true, "2025-03-01"});

  MonoRaster expected = plain;
  // Works in place on the copy, so plain stays available for the comparisons below. Equality of
  // the whole raster means that mirroring changes nothing but the order of dots within a row.
  MirrorRows(expected);
  EXPECT_EQ(mirrored, expected);
  EXPECT_NE(mirrored, plain);  // the text reads mirrored

  // Inverted, the page is black and its frame stays black: the black field's outer edges are
  // the frame's.
  expected = plain;
  // A pure inversion would turn the frame white, so expected alone is not the wanted picture. The
  // loop below therefore demands black wherever a dot lies in the frame or is black in expected.
  InvertDots(expected);
  // Thickness is taken once, from the left side of the plain page, and applied to all four sides.
  // The comparison holds only while the frame line is equally thick all round.
  const int64_t line = BlackRunFromLeft(plain, plain.height() / 2 + 3);
  for (uint32_t y = 0; y < plain.height(); ++y) {
    const bool inFrame = y < line || y >= plain.height() - line;
    for (uint32_t x = 0; x < plain.width(); ++x) {
      const bool frame = inFrame || x < line || x >= plain.width() - line;
      const bool black = TestPixel(inverted.row(y), x) != 0;
      if (black != (frame || TestPixel(expected.row(y), x) != 0)) {
        ADD_FAILURE() << "dot " << x << "," << y;
        // Moving y to the end makes the outer loop stop after the break, so one wrong dot is
        // reported instead of possibly millions.
        y = plain.height();
        break;
      }
    }
  }
  const Box box = BlackBox(inverted);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, plain.width());
  EXPECT_EQ(box.bottom, plain.height());
}

// 8-connected parts of the black dots within a square around the spiral.
std::vector<std::vector<std::pair<int64_t, int64_t>>> Parts(const MonoRaster& r, int64_t x0,
                                                           int64_t y0, int64_t size) {
  // Both seen and the returned coordinates are relative to the square's corner x0, y0, not to the
  // page. The square itself must lie inside the raster, because only its own limits are checked.
  std::vector<std::vector<uint8_t>> seen(size, std::vector<uint8_t>(size, 0));
  std::vector<std::vector<std::pair<int64_t, int64_t>>> parts;
  // The range test comes first, so a neighbour outside the square is neither read from the raster
  // nor looked up in seen. Black that leaves the square is cut there, and pieces joined only
  // outside it count as separate.
  const auto black = [&](int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < size && y < size &&
           TestPixel(r.row(static_cast<uint32_t>(y0 + y)), static_cast<uint32_t>(x0 + x));
  };
  for (int64_t y = 0; y < size; ++y) {
    for (int64_t x = 0; x < size; ++x) {
      if (seen[y][x] || !black(x, y)) continue;
      std::vector<std::pair<int64_t, int64_t>> part;
      std::deque<std::pair<int64_t, int64_t>> open{{x, y}};
      // Dots are marked when queued, not when taken out. Otherwise several neighbours could queue
      // the same dot and it would appear more than once in the part.
      seen[y][x] = 1;
      while (!open.empty()) {
        const auto [px, py] = open.front();
        open.pop_front();
        part.emplace_back(px, py);
        // All eight neighbours count, so two arms touching only at a corner merge into one part
        // and the spiral test sees a short.
        for (int64_t dy = -1; dy <= 1; ++dy) {
          for (int64_t dx = -1; dx <= 1; ++dx) {
            const int64_t nx = px + dx, ny = py + dy;
            if (black(nx, ny) && !seen[ny][nx]) {
              seen[ny][nx] = 1;
              open.emplace_back(nx, ny);
            }
          }
        }
      }
      parts.push_back(std::move(part));
    }
  }
  return parts;
}

// An ohmmeter across the two pads of one arm finds it whole; across the arms it finds no short:
// the spiral with its pads is two separate pieces of black, each reaching from the centre to
// the outside.
TEST(CalibrationPage, DoubleSpiralIsTwoSeparateArms) {
  for (const uint32_t dpi : {600u, 1200u}) {
    const MonoRaster page = *DrawCalibrationPage({Settings(dpi, 1, 1, false), false, false, ""});
    const double dotsPerMm = dpi / 25.4;
    // Turns page millimetres into dots. At 600 dpi the 30 mm square becomes 709 dots. The
    // positions fit only because both factors are 1 here; other factors would shift the spiral
    // against the square.
    const auto at = [&](double mm) { return static_cast<int64_t>(std::lround(mm * dotsPerMm)); };
    const int64_t size = at(30);
    const int64_t x0 = at(90) - size / 2, y0 = at(130) - size / 2;
    const auto parts = Parts(page, x0, y0, size);
    // Exactly two also rules out stray black: a speck or a piece of text inside the square would
    // be a third part. One part would mean a short, more than two a broken arm.
    ASSERT_EQ(parts.size(), 2u) << dpi;
    for (const auto& part : parts) {
      double nearest = 1e9, farthest = 0;
      for (const auto& [x, y] : part) {
        // Distance from the middle of the square, in millimetres so that the same limits serve
        // both resolutions.
        const double r = std::hypot(static_cast<double>(x) - size / 2.0,
                                    static_cast<double>(y) - size / 2.0) / dotsPerMm;
        nearest = std::min(nearest, r);
        farthest = std::max(farthest, r);
      }
      // Both limits apply to the same part, which proves that one unbroken piece runs from within
      // 1.6 mm of the centre to beyond 14 mm. The square reaches 15 mm from its centre to each
      // side.
      EXPECT_LT(nearest, 1.6) << dpi;   // the inner pad
      EXPECT_GT(farthest, 14.0) << dpi;  // the outer pad
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Drawing primitives

TEST(Drawing, BandsOfWholeDotsAlongTheAxes) {
  struct Case {
    double angle, width;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {0, 1, {"111111", "000000", "111111", "000000"}},
      {90, 2, {"110011", "110011", "110011", "110011"}},
      {0, 2, {"111111", "111111", "000000", "000000"}},
  };
  for (const Case& c : cases) {
    MonoRaster r(6, 4);
    // The last argument is the period, one black band plus one white gap. Twice the width makes
    // both equal: at 90 degrees and width 2, columns 0 and 1 are black, 2 and 3 white, 4 and 5
    // black again.
    FillBands(r, {0, 0, 6, 4}, c.angle, c.width, 2 * c.width);
    EXPECT_EQ(test::RowsOf(r), c.rows) << c.angle << " " << c.width;
  }
  // At 45 degrees the bands run up to the right.
  MonoRaster r(4, 4);
  // A dot is judged by its centre, (x + y + 1) / 1.414 across the bands. For x + y = 1 that is
  // 1.41, below 1.5 and black; for 2 it is 2.12 and white; for 4 it is 3.54, or 0.54 into the next
  // period, and black again.
  FillBands(r, {0, 0, 4, 4}, 45, 1.5, 3);
  EXPECT_EQ(test::RowsOf(r), (std::vector<std::string>{"1100", "1001", "0011", "0110"}));
}

TEST(Drawing, ShapesAreClippedToTheRaster) {
  MonoRaster r(10, 5);
  FillRect(r, {-3, -2, 3, 2});
  // The disc is centred on dot 9,4. Dots 8,4 and 9,3 lie exactly one radius away and still count,
  // while 8,3 at 1.41 does not. Printing 16 columns of a 10-dot raster would also reveal black in
  // the spare bits.
  FillDisc(r, 9.5, 4.5, 1.0);
  EXPECT_EQ(test::RowsOf(r, 16), (std::vector<std::string>{
                                     "1110000000000000",
                                     "1110000000000000",
                                     "0000000000000000",
                                     "0000000001000000",
                                     "0000000011000000",
                                 }));
  MonoRaster wedge(8, 4);
  // The slanted edge falls from 8 to 0 over four rows and is taken at the middle of each row,
  // giving 7, 5, 3 and 1 dots.
  FillBetweenEdges(wedge, 0, 8, 0, 0, 4, 0);
  EXPECT_EQ(test::RowsOf(wedge), (std::vector<std::string>{
                                     "11111110", "11111000", "11100000", "10000000"}));
}

TEST(Drawing, InvertKeepsTheSpareBitsWhite) {
  MonoRaster r = test::RasterFromRows({"10100", "00000"});
  // The rows are 5 dots wide in a byte of 8, so flipping whole bytes would blacken three bits
  // beyond the width, and BlackBox would then report too wide a page.
  InvertDots(r);
  EXPECT_EQ(test::RowsOf(r, 8), (std::vector<std::string>{"01011000", "11111000"}));
}

TEST(BitmapFont, DigitsAndUmlautsAsGlyphs) {
  MonoRaster r(12, 7);
  DrawText(r, 0, 0, 1, "1ö");
  EXPECT_EQ(test::RowsOf(r), (std::vector<std::string>{
                                 "001000010100",
                                 "011000000000",
                                 "001000011100",
                                 "001000100010",
                                 "001000100010",
                                 "001000100010",
                                 "011100011100",
                             }));
  // Glyphs are 5 dots wide with 1 between them and none after the last: 5 + 1 + 5 = 11, times
  // scale 3 gives 33. The umlaut takes two bytes in UTF-8 but counts as one glyph.
  EXPECT_EQ(TextWidth("1ö", 1), 11);
  EXPECT_EQ(TextWidth("10", 3), 33);
  EXPECT_EQ(TextWidth("", 3), 0);
  // Small letters are capitals; a sign the font lacks is a question mark.
  MonoRaster small(5, 7), capital(5, 7), unknown(5, 7), question(5, 7);
  DrawText(small, 0, 0, 1, "k");
  DrawText(capital, 0, 0, 1, "K");
  // These three bytes are the euro sign in UTF-8. The raster has room for one glyph, so the
  // comparison covers the first sign drawn.
  DrawText(unknown, 0, 0, 1, "\xE2\x82\xAC");
  DrawText(question, 0, 0, 1, "?");
  EXPECT_EQ(small, capital);
  EXPECT_EQ(unknown, question);
}

// ---------------------------------------------------------------------------------------------
// Factors from the measured frame

struct FactorCase {
  const char* what;
  double br, ho;
  bool turned;
  const char* width;
  const char* height;
  double expectedBr, expectedHo;
};

TEST(CalibratedFactors, BothOrientations) {
  // The new factor is the old one times nominal over measured length: 1.01 * 180 / 183.6 = 0.9902.
  // Turned, the measured width corrects ho and the height corrects br. The 5 % limit is inclusive
  // and applies to the measured length, since 171 is 5 % short of 180 although its factor changes
  // by 5.26 %.
  const FactorCase cases[] = {
      {"plain", 1.0, 1.0, false, "181.8", "248.75", 180 / 181.8, 250 / 248.75},
      {"old factors, decimal comma", 1.01, 0.99, false, "183,6", " 245 ", 1.01 * 180 / 183.6,
       0.99 * 250 / 245},
      // Turned: the page's width was printed with HoKorrekturT, its height with BrKorrekturT.
      {"turned", 1.01, 0.99, true, "179", "253.5", 1.01 * 250 / 253.5, 0.99 * 180 / 179},
      {"exact", 1.0, 1.0, false, "180", "250", 1.0, 1.0},
      {"5 % off still taken", 1.0, 1.0, false, "171", "262.5", 180 / 171.0, 250 / 262.5},
  };
  for (const FactorCase& c : cases) {
    const CalibratedFactors f =
        ComputeCalibratedFactors(Settings(900, c.br, c.ho, c.turned), c.width, c.height);
    ASSERT_TRUE(f.ok()) << c.what << ": " << f.error;
    EXPECT_NEAR(f.brKorrektur, c.expectedBr, 1e-12) << c.what;
    EXPECT_NEAR(f.hoKorrektur, c.expectedHo, 1e-12) << c.what;
    // The texts read back by the decimal rule.
    EXPECT_NEAR(ParseDecimal(f.brText), c.expectedBr, 1e-7) << c.what << " " << f.brText;
    EXPECT_NEAR(ParseDecimal(f.hoText), c.expectedHo, 1e-7) << c.what << " " << f.hoText;
    // The change is relative to the old factor, not to 1, so an unchanged factor of 1.01 would
    // report 0.
    EXPECT_NEAR(f.brChangePercent, (c.expectedBr / c.br - 1) * 100, 1e-9) << c.what;
    EXPECT_NEAR(f.hoChangePercent, (c.expectedHo / c.ho - 1) * 100, 1e-9) << c.what;
  }
}

TEST(CalibratedFactors, ReportNamesBothFactorsWithTheirChange) {
  const JobSettings s = Settings(900, 1.0, 1.0, false);
  const CalibratedFactors f = ComputeCalibratedFactors(s, "181.8", "248.75");
  // Factors are written with a decimal point and percentages with a comma. 180 / 181.8 is
  // 0.990099, a change of -0.99 %, and the plus sign is printed for an increase.
  EXPECT_EQ(FactorReport(s, f),
            "BrKorrekturT: 1.0 -> 0.99009901 (-0,99 %)\n"
            "HoKorrekturT: 1.0 -> 1.00502513 (+0,50 %)");
}

TEST(CalibratedFactors, EveryBadInputIsRefusedWithAMessage) {
  struct Case {
    const char* what;
    double br, ho;
    bool turned;
    const char* width;
    const char* height;
    const char* inMessage;
  };
  // The limit is probed from just outside: 189.1 is 5.06 % above 180 and 237.4 is 5.04 % below
  // 250. The inch case uses the true frame size, 180 / 25.4 = 7.09, and must get its own hint
  // rather than the general 5 % message.
  const Case cases[] = {
      {"no number", 1, 1, false, "abc", "250", "Gemessene Breite ist keine Zahl: 'abc'"},
      {"empty", 1, 1, false, "180", "", "Gemessene Höhe ist keine Zahl"},
      {"unit after the number", 1, 1, false, "180mm", "250", "keine Zahl"},
      {"both marks", 1, 1, false, "1.180,5", "250", "keine Zahl"},
      {"zero", 1, 1, false, "0", "250", "Gemessene Breite muss größer als 0 mm sein"},
      {"negative", 1, 1, false, "180", "-250", "Gemessene Höhe muss größer als 0 mm sein"},
      {"more than 5 % above", 1, 1, false, "189.1", "250", "mehr als 5 %"},
      {"more than 5 % below", 1, 1, false, "180", "237.4", "mehr als 5 %"},
      {"inches", 1, 1, false, "7.09", "9.84", "Zoll statt mm"},
      {"the edges swapped", 1, 1, false, "250", "180", "mehr als 5 %"},
      // Turned, the width was printed with HoKorrekturT 0.9: 162 mm; 180 is 11 % off.
      {"turned, against the other factor", 1.0, 0.9, true, "180", "250",
       "gedruckten 162,00 mm (180 mm x HoKorrekturT 0.9)"},
      {"old factor not a number", 0, 1, false, "180", "250", "BrKorrekturT"},
      {"old factor negative", 1, -1, false, "180", "250", "HoKorrekturT"},
      {"not finite", 1, 1, false, "inf", "250", "keine Zahl"},
  };
  for (const Case& c : cases) {
    const CalibratedFactors f =
        ComputeCalibratedFactors(Settings(900, c.br, c.ho, c.turned), c.width, c.height);
    EXPECT_FALSE(f.ok()) << c.what;
    EXPECT_NE(f.error.find(c.inMessage), std::string::npos) << c.what << ": " << f.error;
    // A refused input leaves both texts empty, even when only one edge was bad, so no half of a
    // result can be taken over.
    EXPECT_TRUE(f.brText.empty() && f.hoText.empty()) << c.what;
  }
}

// ---------------------------------------------------------------------------------------------
// Per-printer memory

TEST(PrinterFactors, PathFollowsTheXdgRules) {
  EXPECT_EQ(PrinterFactorsPath("/x/conf", "/home/u"), "/x/conf/pcbprint/printers");
  EXPECT_EQ(PrinterFactorsPath(nullptr, "/home/u"), "/home/u/.config/pcbprint/printers");
  EXPECT_EQ(PrinterFactorsPath("", "/home/u"), "/home/u/.config/pcbprint/printers");
  // A relative XDG_CONFIG_HOME is to be ignored.
  EXPECT_EQ(PrinterFactorsPath("conf", "/home/u"), "/home/u/.config/pcbprint/printers");
  // With neither variable to build on, the path is empty instead of relative to the current
  // folder.
  EXPECT_EQ(PrinterFactorsPath(nullptr, nullptr), "");
}

TEST(PrinterFactors, EachPrinterKeepsItsOwn) {
  test::ScratchFolder dir;
  const std::string path = dir.file("config/pcbprint/printers");
  EXPECT_FALSE(LoadPrinterFactors(path, "Laser"));
  ASSERT_TRUE(RememberPrinterFactors(path, "Laser", {"1.0052356", "0.99601594"}));
  ASSERT_TRUE(RememberPrinterFactors(path, "Tinte", {"0.998", "1.003"}));
  // Remembering a known printer replaces its entry and leaves the others alone; the byte
  // comparison below would show a second Laser line.
  ASSERT_TRUE(RememberPrinterFactors(path, "Laser", {"1.004", "0.997"}));
  EXPECT_EQ(LoadPrinterFactors(path, "Laser"), (PrinterFactors{"1.004", "0.997"}));
  EXPECT_EQ(LoadPrinterFactors(path, "Tinte"), (PrinterFactors{"0.998", "1.003"}));
  EXPECT_FALSE(LoadPrinterFactors(path, "PDF"));
  const auto bytes = test::ReadFileBytes(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "Laser\t1.004\t0.997\nTinte\t0.998\t1.003\n");
  // A tab separates the fields, so this name would read back as four fields and be skipped. An
  // empty name is refused for the same reason, as the parser drops lines without one.
  EXPECT_FALSE(RememberPrinterFactors(path, "Zwei\tFelder", {"1", "1"}));
  EXPECT_FALSE(RememberPrinterFactors(path, "", {"1", "1"}));
}

TEST(PrinterFactors, OddLinesAreSkipped) {
  // A ends in CR LF and the CR must not stick to its value; C has no line end and still counts.
  // Between them, one field, an empty name and four fields are each dropped without losing the
  // lines that follow.
  const std::string text = "A\t1.0\t2.0\r\nkaputt\n\tleer\t1\nB\t1\t2\t3\nC\t0.5\t0.6";
  const PrinterFactorTable table =
      ParsePrinterFactors(std::vector<uint8_t>(text.begin(), text.end()));
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.at("A"), (PrinterFactors{"1.0", "2.0"}));
  EXPECT_EQ(table.at("C"), (PrinterFactors{"0.5", "0.6"}));
}

}  // namespace
}  // namespace pcb
