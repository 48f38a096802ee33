// The Gerber reader and the drawing by the dot-centre rule. Each fixture is drawn with 1 mm
// (or 0.1 inch) to a dot, y growing upward in the file and downward in the rows, so that the
// dots follow by hand from which dot centres (x + ½, y + ½) lie inside the dark area.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/parallel.h"
#include "raster_text.h"
#include "vector/contour_geometry.h"
#include "vector/gerber_reader.h"
#include "vector/scan_conversion.h"
#include "vector/vector_file_error.h"

namespace pcb {
namespace {

using Rows = std::vector<std::string>;

constexpr const char* kMm = "%FSLAX33Y33*%\n%MOMM*%\n";

// The file drawn over width × height dots whose top left corner is at (0, height) in the
// file, `dotsPerMm` to the millimetre.
Rows Draw(const std::string& gerber, uint32_t width, uint32_t height, double dotsPerMm = 1.0) {
  const Artwork art = ReadGerber(gerber, "t.gbr");
  MonoRaster raster(width, height);
  DrawObjects(art.objects, art.negative, DotMapping{0, height / dotsPerMm, dotsPerMm, dotsPerMm},
              raster);
  return test::RowsOf(raster);
}

std::string Message(const std::string& gerber) {
  try {
    ReadGerber(gerber, "top.gbr");
  } catch (const VectorFileError& e) {
    return e.what();
  }
  return "";
}

struct Case {
  const char* name;
  std::string body;  // after the mm format and unit
  uint32_t width, height;
  Rows rows;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

class GerberDots : public ::testing::TestWithParam<Case> {};

TEST_P(GerberDots, FollowTheCentreRule) {
  const Case& c = GetParam();
  EXPECT_EQ(Draw(kMm + c.body, c.width, c.height), c.rows);
}

const Case kApertureCases[] = {
    // r = 2.5 about a dot centre: offsets with dx² + dy² < 6.25.
    {"CircleFlash",
     "%ADD10C,5*%\nD10*\nX3500Y3500D03*\n",
     7,
     7,
     {"0000000", "0011100", "0111110", "0111110", "0111110", "0011100", "0000000"}},
    // x in [0.5, 3.5), y in [0.5, 3.5): the left and top edges take the dots on them.
    {"RectangleEdgesInclusive",
     "%ADD10R,3X3*%\nD10*\nX2000Y2000D03*\n",
     4,
     4,
     {"1110", "1110", "1110", "0000"}},
    // Upright, caps of radius 2.5 about y 2.5 and 4.5: the rows 2 from them reach 1.5 out.
    {"ObroundFlash",
     "%ADD10O,5X7*%\nD10*\nX2500Y3500D03*\n",
     5,
     7,
     {"01110", "11111", "11111", "11111", "11111", "11111", "01110"}},
    {"ObroundFlashLying",
     "%ADD10O,7X5*%\nD10*\nX3500Y2500D03*\n",
     7,
     5,
     {"0111110", "1111111", "1111111", "1111111", "0111110"}},
    // A diamond: |dx| + |dy| < 2.2.
    {"PolygonFlash",
     "%ADD10P,4.4X4*%\nD10*\nX3000Y3000D03*\n",
     6,
     6,
     {"000000", "001100", "011110", "011110", "001100", "000000"}},
    // Turned 45°: a square of half side 1.556.
    {"PolygonTurned",
     "%ADD10P,4.4X4X45*%\nD10*\nX3000Y3000D03*\n",
     6,
     6,
     {"000000", "011110", "011110", "011110", "011110", "000000"}},
    // A hole of radius 1.2: the centre and its four neighbours show through.
    {"CircleWithHole",
     "%ADD10C,5X2.4*%\nD10*\nX3500Y3500D03*\n",
     7,
     7,
     {"0000000", "0011100", "0110110", "0100010", "0110110", "0011100", "0000000"}},
    {"RectangleWithHole",
     "%ADD10R,4X4X1.2*%\nD10*\nX3000Y3000D03*\n",
     6,
     6,
     {"000000", "011110", "011110", "011110", "011110", "000000"}},
    {"RectangleWithLargerHole",
     "%ADD10R,4X4X2*%\nD10*\nX3000Y3000D03*\n",
     6,
     6,
     {"000000", "011110", "010010", "010010", "011110", "000000"}},
    // A round pen of radius ½ along the diagonal: only the centres on it.
    {"RoundPenDiagonal",
     "%ADD10C,1*%\nD10*\nX1500Y1500D02*\nX5500Y5500D01*\n",
     7,
     7,
     {"0000000", "0000010", "0000100", "0001000", "0010000", "0100000", "0000000"}},
    // A square pen along a row: the rectangle its two ends span.
    {"SquarePenAlongRow",
     "%ADD10R,2X2*%\nD10*\nX2000Y2000D02*\nX5000Y2000D01*\n",
     7,
     4,
     {"0000000", "0111110", "0111110", "0000000"}},
    // A coordinate without an operation repeats the last one.
    {"ModalOperation",
     "%ADD10R,1X1*%\nD10*\nX500Y500D03*\nX2500*\nY2500*\n",
     3,
     3,
     {"001", "000", "101"}},
    // G54 before the aperture number is the older way of selecting it.
    {"G54Selection", "%ADD10R,1X1*%\nG54D10*\nX500Y500D03*\n", 1, 1, {"1"}},
    // Dark, then clear, then dark again, in file order.
    {"ClearOverDark",
     "%ADD10R,4X4*%\n%ADD11R,2X2*%\n%ADD12R,1X1*%\nD10*\nX2000Y2000D03*\n%LPC*%\nD11*\n"
     "X2000Y2000D03*\n%LPD*%\nD12*\nX2500Y2500D03*\n",
     4,
     4,
     {"1111", "1011", "1001", "1111"}},
    {"StepAndRepeat",
     "%ADD10R,1X1*%\nD10*\n%SRX3Y2I2J3*%\nX500Y500D03*\n%SR*%\n",
     6,
     6,
     {"000000", "000000", "101010", "000000", "000000", "101010"}},
    {"RotatedAperture",
     "%ADD10R,3X1*%\nD10*\n%LR90*%\nX2000Y2000D03*\n",
     4,
     4,
     {"0100", "0100", "0100", "0000"}},
    {"ScaledAperture",
     "%ADD10R,1X1*%\nD10*\n%LS2*%\nX2000Y2000D03*\n",
     4,
     4,
     {"0000", "0110", "0110", "0000"}},
    {"ScaledPen",
     "%ADD10C,1*%\nD10*\n%LS3*%\nX1500Y1500D02*\nX1500Y1500D01*\n",
     3,
     3,
     {"111", "111", "111"}},
    // The triangle (0,0) (3,0) (0,3) at (0.2, 0.6), and mirrored in x at (3.8, 0.6).
    {"TriangleUnmirrored",
     "%AMT*4,1,3,0,0,3,0,0,3,0,0,0*%\n%ADD10T*%\nD10*\nX200Y600D03*\n",
     4,
     4,
     {"0000", "1000", "1100", "0000"}},
    {"MirroredX",
     "%AMT*4,1,3,0,0,3,0,0,3,0,0,0*%\n%ADD10T*%\nD10*\n%LMX*%\nX3800Y600D03*\n",
     4,
     4,
     {"0000", "0001", "0011", "0000"}},
    {"MirroredY",
     "%AMT*4,1,3,0,0,3,0,0,3,0,0,0*%\n%ADD10T*%\nD10*\n%LMY*%\nX200Y3400D03*\n",
     4,
     4,
     {"0000", "1100", "1000", "0000"}},
    // A block aperture of two objects, the second clear, flashed twice.
    {"BlockAperture",
     "%ABD20*%\n%ADD10R,2X1*%\nD10*\nX0Y0D03*\n%LPC*%\n%ADD11R,1X1*%\nD11*\nX500Y0D03*\n%LPD*%\n%"
     "AB*%\n"
     "D20*\nX1000Y2500D03*\nX3000Y500D03*\n",
     4,
     3,
     {"1000", "0000", "0010"}},
    {"ImageNegative",
     "%IPNEG*%\n%ADD10R,1X1*%\nD10*\nX1500Y1500D03*\n",
     3,
     3,
     {"111", "101", "111"}},
    // The older image statements: offset, mirror and scale of everything drawn after them.
    {"ImageOffset", "%OFA1B0*%\n%ADD10R,1X1*%\nD10*\nX500Y500D03*\n", 3, 1, {"010"}},
    {"ImageMirrored", "%MIA1B0*%\n%ADD10R,1X1*%\nD10*\nX-2500Y500D03*\n", 3, 1, {"001"}},
    {"ImageScaled", "%SFA2B1*%\n%ADD10R,1X1*%\nD10*\nX1000Y500D03*\n", 4, 1, {"0110"}},
    {"ImageTurned", "%IR90*%\n%ADD10R,1X3*%\nD10*\nX1500Y-2500D03*\n", 4, 2, {"0111", "0000"}},
};
INSTANTIATE_TEST_SUITE_P(Apertures, GerberDots, ::testing::ValuesIn(kApertureCases),
                         [](const auto& info) { return std::string(info.param.name); });

const Case kMacroCases[] = {
    // Each primitive turned by its rotation about the macro's origin.
    {"CircleTurned",
     "%AMM*1,1,2,2,0,90*%\n%ADD10M*%\nD10*\nX3000Y1000D03*\n",
     6,
     6,
     {"000000", "000000", "001100", "001100", "000000", "000000"}},
    {"VectorLineTurned",
     "%AMM*20,1,1,0,0,3,0,90*%\n%ADD10M*%\nD10*\nX2500Y1000D03*\n",
     5,
     5,
     {"00000", "00100", "00100", "00100", "00000"}},
    {"OldVectorLineTurned",
     "%AMM*2,1,1,0,0,3,0,90*%\n%ADD10M*%\nD10*\nX2500Y1000D03*\n",
     5,
     5,
     {"00000", "00100", "00100", "00100", "00000"}},
    {"CenterLineTurned",
     "%AMM*21,1,4,2,0,0,90*%\n%ADD10M*%\nD10*\nX3000Y3000D03*\n",
     6,
     6,
     {"000000", "001100", "001100", "001100", "001100", "000000"}},
    {"LowerLeftLineTurned",
     "%AMM*22,1,2,3,0,0,90*%\n%ADD10M*%\nD10*\nX4000Y1000D03*\n",
     5,
     5,
     {"00000", "00000", "01110", "01110", "00000"}},
    // The triangle (0,0) (4,0) (0,4) turned to (0,0) (0,4) (−4,0), at (5, 0.8).
    {"OutlineTurned",
     "%AMM*4,1,3,0,0,4,0,0,4,0,0,90*%\n%ADD10M*%\nD10*\nX5000Y800D03*\n",
     6,
     6,
     {"000000", "000000", "000010", "000110", "001110", "000000"}},
    {"PolygonTurned",
     "%AMM*5,1,4,0,0,4.4,45*%\n%ADD10M*%\nD10*\nX3000Y3000D03*\n",
     6,
     6,
     {"000000", "011110", "011110", "011110", "011110", "000000"}},
    // Rings r in (3.5, 4.5) and (1.5, 2.5) and a cross of half thickness 0.6.
    {"MoireTurned",
     "%AMM*6,0,0,9,1,1,2,1.2,10,90*%\n%ADD10M*%\nD10*\nX5000Y5000D03*\n",
     10,
     10,
     {"0000110000", "0011111100", "0110110110", "0101111010", "1111111111", "1111111111",
      "0101111010", "0110110110", "0011111100", "0000110000"}},
    // r in (1, 3), the gaps of half width 0.6 along the axes, then along the diagonals.
    {"Thermal",
     "%AMM*7,0,0,6,2,1.2,0*%\n%ADD10M*%\nD10*\nX4000Y4000D03*\n",
     8,
     8,
     {"00000000", "00100100", "01100110", "00000000", "00000000", "01100110", "00100100",
      "00000000"}},
    {"ThermalTurned",
     "%AMM*7,0,0,6,2,1.2,45*%\n%ADD10M*%\nD10*\nX4000Y4000D03*\n",
     8,
     8,
     {"00000000", "00111100", "01011010", "01100110", "01100110", "01011010", "00111100",
      "00000000"}},
    // Exposure off takes away from the macro's own primitives only: what lies below shows.
    {"ExposureOff",
     "%ADD11R,1X1*%\nD11*\nX2500Y2500D03*\n%AMM*21,1,3,3,0,0,0*21,0,1,1,0,0,0*%\n%ADD10M*%\nD10*"
     "\nX1500Y1500D03*\n",
     3,
     3,
     {"111", "101", "111"}},
    // $3 = $1 + $2 × 2 = 3 (not 4), the height 4 − $1 − $2 = 2 (not 4).
    {"ArithmeticPrecedence",
     "%AMM*$3=$1+$2x2*21,1,$3,4-$1-$2,0,0,0*%\n%ADD10M,1X1*%\nD10*\nX3000Y2000D03*\n",
     6,
     4,
     {"000000", "011100", "011100", "000000"}},
    // 1 / 4 × 2 = ½ (not 1/8), −(−1) = 1, and brackets.
    {"ArithmeticDivisionAndSigns",
     "%AMM*21,1,$1/4x2x(1+1),-(-1),0,0,0*%\n%ADD10M,4*%\nD10*\nX2000Y1500D03*\n",
     4,
     3,
     {"0000", "1111", "0000"}},
};
INSTANTIATE_TEST_SUITE_P(Macros, GerberDots, ::testing::ValuesIn(kMacroCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A quarter disc of radius 3 about a corner of a 3 × 3 picture, by an arc of each quadrant,
// written each way round and with single- and multi-quadrant offsets.
struct ArcCase {
  int quadrant;  // 1 to 4: where the disc lies from its centre
  bool counterClockwise;
  bool singleQuadrant;
};

class QuarterDiscs : public ::testing::TestWithParam<ArcCase> {};

TEST_P(QuarterDiscs, FillTheQuadrant) {
  const ArcCase c = GetParam();
  constexpr int ux[4] = {1, 0, -1, 0}, uy[4] = {0, 1, 0, -1};
  const int q = c.quadrant - 1;
  const int cx = (q == 1 || q == 2) ? 3 : 0, cy = (q >= 2) ? 3 : 0;
  // From C + 3u to C + 3v counter-clockwise, v a quarter turn on from u.
  int sx = cx + 3 * ux[q], sy = cy + 3 * uy[q], ex = cx + 3 * ux[(q + 1) % 4],
      ey = cy + 3 * uy[(q + 1) % 4];
  if (!c.counterClockwise) std::swap(sx, ex), std::swap(sy, ey);
  int i = cx - sx, j = cy - sy;
  if (c.singleQuadrant) i = std::abs(i), j = std::abs(j);
  auto n = [](int v) { return std::to_string(v * 1000); };
  const std::string body = std::string(c.singleQuadrant ? "G74*\n" : "G75*\n") + "G36*\nX" + n(cx) +
                           "Y" + n(cy) + "D02*\nG01X" + n(sx) + "Y" + n(sy) + "D01*\n" +
                           (c.counterClockwise ? "G03" : "G02") + "X" + n(ex) + "Y" + n(ey) + "I" +
                           n(i) + "J" + n(j) + "D01*\nG01X" + n(cx) + "Y" + n(cy) + "D01*\nG37*\n";
  const Rows expected[4] = {
      {"110", "111", "111"}, {"011", "111", "111"}, {"111", "111", "011"}, {"111", "111", "110"}};
  EXPECT_EQ(Draw(kMm + body, 3, 3), expected[q]) << body;
}

std::vector<ArcCase> AllArcCases() {
  std::vector<ArcCase> cases;
  for (int q = 1; q <= 4; ++q) {
    for (bool ccw : {true, false}) {
      for (bool single : {true, false}) cases.push_back({q, ccw, single});
    }
  }
  return cases;
}
INSTANTIATE_TEST_SUITE_P(Arcs, QuarterDiscs, ::testing::ValuesIn(AllArcCases()),
                         [](const auto& info) {
                           std::string name(1, 'Q');
                           name += std::to_string(info.param.quadrant);
                           name += info.param.counterClockwise ? "Ccw" : "Cw";
                           name += info.param.singleQuadrant ? "G74" : "G75";
                           return name;
                         });

TEST(GerberArcs, MultiQuadrantArcThatEndsWhereItStartsIsAFullCircle) {
  const Rows disc = {"011110", "111111", "111111", "111111", "111111", "011110"};
  EXPECT_EQ(Draw(std::string(kMm) + "G75*\nG36*\nX6000Y3000D02*\nG03X6000Y3000I-3000J0D01*\nG37*\n",
                 6, 6),
            disc);
  // Stroked with a round pen of radius ½: the centres within ½ of the circle r = 2.
  const Rows stroked = Draw(
      std::string(kMm) + "%ADD10C,1*%\nD10*\nG75*\nX4500Y2500D02*\nG02X4500Y2500I-2000J0D01*\n", 5,
      5);
  EXPECT_EQ(stroked, (Rows{"01110", "10001", "10001", "10001", "01110"}));
  // A single-quadrant arc that does not move draws nothing.
  EXPECT_EQ(
      Draw(std::string(kMm) + "G74*\nG36*\nX3000Y0D02*\nG03X3000Y0I3000J0D01*\nG01X0Y0D01*\nG37*\n",
           3, 3),
      (Rows{"000", "000", "000"}));
}

TEST(GerberRegions, CutInLeavesAHoleAndContoursUnite) {
  const std::string cutIn =
      std::string(kMm) +
      "G36*\nX0Y0D02*\nX6000Y0D01*\nX6000Y6000D01*\nX0Y6000D01*\nX0Y3000D01*\nX2000Y3000D01*\n"
      "X2000Y4000D01*\nX4000Y4000D01*\nX4000Y2000D01*\nX2000Y2000D01*\nX2000Y3000D01*\n"
      "X0Y3000D01*\nX0Y0D01*\nG37*\n";
  EXPECT_EQ(Draw(cutIn, 6, 6), (Rows{"111111", "111111", "110011", "110011", "111111", "111111"}));
  // Two contours of one region, and a third that overlaps the first the same way round:
  // all filled once; turned the other way round it cancels the overlap (the nonzero rule).
  const std::string two =
      std::string(kMm) +
      "G36*\nX0Y0D02*\nX2000Y0D01*\nX2000Y2000D01*\nX0Y2000D01*\nX0Y0D01*\n"
      "X3000Y1000D02*\nX4000Y1000D01*\nX4000Y2000D01*\nX3000Y2000D01*\nX3000Y1000D01*\n"
      "X1000Y1000D02*\nX3000Y1000D01*\nX3000Y2000D01*\nX1000Y2000D01*\nX1000Y1000D01*\nG37*\n";
  EXPECT_EQ(Draw(two, 4, 2), (Rows{"1111", "1100"}));
  const std::string opposed =
      std::string(kMm) +
      "G36*\nX0Y0D02*\nX2000Y0D01*\nX2000Y2000D01*\nX0Y2000D01*\nX0Y0D01*\n"
      "X1000Y1000D02*\nX1000Y2000D01*\nX3000Y2000D01*\nX3000Y1000D01*\nX1000Y1000D01*\nG37*\n";
  EXPECT_EQ(Draw(opposed, 4, 2), (Rows{"1010", "1100"}));
}

// One rectangle of 0.3 × 0.2 inch at (0.25, 0.2), a dot of 0.1 inch, in every form of number.
struct FormCase {
  const char* name;
  std::string file;
};

class NumberForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(NumberForms, GiveTheSameRectangle) {
  EXPECT_EQ(Draw(GetParam().file, 5, 4, 10 / 25.4), (Rows{"00000", "01110", "01110", "00000"}));
}

const FormCase kForms[] = {
    {"LeadingOmittedInch", "%FSLAX24Y24*%\n%MOIN*%\n%ADD10R,0.3X0.2*%\nD10*\nX2500Y2000D03*\n"},
    {"TrailingOmittedInch", "%FSTAX24Y24*%\n%MOIN*%\n%ADD10R,0.3X0.2*%\nD10*\nX0025Y002D03*\n"},
    {"IncrementalInch",
     "%FSLIX24Y24*%\n%MOIN*%\n%ADD10R,0.3X0.2*%\nD10*\nX1000Y1000D02*\nX1500Y1000D03*\n"},
    {"OlderInchG70", "%FSLAX24Y24*%\nG70*\n%ADD10R,0.3X0.2*%\nD10*\nX2500Y2000D03*\n"},
    {"Millimetres", "%FSLAX46Y46*%\n%MOMM*%\n%ADD10R,7.62X5.08*%\nD10*\nX6350000Y5080000D03*\n"},
    {"TrailingOmittedMm", "%FSTAX33Y33*%\n%MOMM*%\n%ADD10R,7.62X5.08*%\nD10*\nX00635Y00508D03*\n"},
    {"OlderMillimetresG71", "%FSLAX33Y33*%\nG71*\n%ADD10R,7.62X5.08*%\nD10*\nX6350Y5080D03*\n"},
};
INSTANTIATE_TEST_SUITE_P(Forms, NumberForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GerberBounds, AreTheExtentOfTheDarkObjectsWithTheirApertures) {
  const Artwork art = ReadGerber(std::string(kMm) +
                                     "%ADD10C,1*%\nD10*\nX1000Y2000D02*\nX5000Y2000D01*\n"
                                     "%LPC*%\nX9000Y9000D03*\n",
                                 "t.gbr");
  EXPECT_DOUBLE_EQ(art.bounds.minX, 0.5);
  EXPECT_DOUBLE_EQ(art.bounds.maxX, 5.5);
  EXPECT_DOUBLE_EQ(art.bounds.minY, 1.5);
  EXPECT_DOUBLE_EQ(art.bounds.maxY, 2.5);
  // An arc's extent is its true extreme, not its ends.
  const Artwork arc = ReadGerber(
      std::string(kMm) + "%ADD10C,0*%\nD10*\nG75*\nX1000Y0D02*\nG03X-1000Y0I-1000J0D01*\n",
      "t.gbr");
  EXPECT_NEAR(arc.bounds.maxY, 1.0, 1e-12);
}

struct FaultCase {
  const char* name;
  std::string file;
  std::string message;
};

class GerberFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(GerberFaults, NameFileLineAndFault) {
  EXPECT_EQ(Message(GetParam().file), GetParam().message);
}

const FaultCase kFaults[] = {
    {"UndefinedAperture", std::string(kMm) + "%ADD10C,1*%\nD17*\n",
     "Gerber-Datei top.gbr, Zeile 4: Blende D17 ist nicht definiert"},
    {"MissingFormat", "%MOMM*%\n%ADD10C,1*%\nD10*\nX100Y100D03*\n",
     "Gerber-Datei top.gbr, Zeile 4: das Zahlenformat (%FS) fehlt vor der ersten Koordinate"},
    {"BadFormat", "%FSLAXY*%\n",
     "Gerber-Datei top.gbr, Zeile 1: das Zahlenformat (%FSLAXY) ist fehlerhaft"},
    {"MacroDividesByZero", std::string(kMm) + "%AMM*21,1,$1/0,1,0,0,0*%\n%ADD10M,1*%\n",
     "Gerber-Datei top.gbr, Zeile 4: das Makro M lässt sich nicht auswerten: Division durch 0"},
    {"MacroWithTooFewModifiers", std::string(kMm) + "%AMM*1,1,2*%\n%ADD10M*%\n",
     "Gerber-Datei top.gbr, Zeile 4: das Makro M lässt sich nicht auswerten: Primitiv 1 braucht 4 "
     "Werte"},
    {"MacroSyntax", std::string(kMm) + "%AMM*1,1,2x,0,0*%\n%ADD10M*%\n",
     "Gerber-Datei top.gbr, Zeile 4: das Makro M lässt sich nicht auswerten: Ausdruck endet zu "
     "früh"},
    {"UnclosedRegion", std::string(kMm) + "G36*\nX0Y0D02*\nX100Y0D01*\n",
     "Gerber-Datei top.gbr, Zeile 3: der Bereich (G36) wird nicht mit G37 geschlossen"},
    {"CutOffInExtended", std::string(kMm) + "%ADD10C,1",
     "Gerber-Datei top.gbr, Zeile 3: die Datei endet mitten in einem Befehl"},
    {"CutOffInWord", std::string(kMm) + "%ADD10C,1*%\nD10*\nX100Y1",
     "Gerber-Datei top.gbr, Zeile 5: die Datei endet mitten in einem Befehl"},
    {"DrawWithoutAperture", std::string(kMm) + "X100Y100D03*\n",
     "Gerber-Datei top.gbr, Zeile 3: keine Blende gewählt (Dnn fehlt vor dem ersten Zeichnen)"},
    {"UndefinedMacro", std::string(kMm) + "%ADD10NOPE,1*%\n",
     "Gerber-Datei top.gbr, Zeile 3: das Makro NOPE der Blende D10 ist nicht definiert"},
};
INSTANTIATE_TEST_SUITE_P(Faults, GerberFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GerberHints, UnknownCommandsAreSkippedWithOneHintAndHarmlessOnesSilently) {
  const Artwork art = ReadGerber(
      std::string(kMm) +
          "G04 a comment*\n%TF.FileFunction,Copper,L1,Top*%\n%TA.AperFunction,SMDPad*%\n"
          "%ADD10R,1X1*%\n%TD*%\n%INTOP*%\n%LNCOPPER*%\n%ASAXBY*%\n%MIA0B0*%\n%SFA1B1*%\n"
          "%OFA0B0*%\n%IR0*%\n%IPPOS*%\nG99*\nG99*\n%XY1*%\nD10*\nG55D03*\nM01*\n"
          "X500Y500D03*\nM02*\nthis is never read",
      "top.gbr");
  ASSERT_EQ(art.hints.size(), 2u);
  EXPECT_EQ(art.hints[0],
            "Hinweis: Gerber-Datei top.gbr, Zeile 16: unbekannter Befehl G99 übergangen");
  EXPECT_EQ(art.hints[1],
            "Hinweis: Gerber-Datei top.gbr, Zeile 18: unbekannter Befehl %XY übergangen");
  EXPECT_EQ(art.objects.size(), 2u);  // the flash at the start point and at (0.5, 0.5)
}

TEST(GerberRecognition, ByContentNeverByName) {
  EXPECT_TRUE(LooksLikeGerber("%FSLAX46Y46*%\n"));
  EXPECT_TRUE(LooksLikeGerber("G04 made by hand*\n%MOMM*%\n"));
  EXPECT_TRUE(LooksLikeGerber("%TF.GenerationSoftware,x*%\n%FSLAX46Y46*%\n"));
  EXPECT_FALSE(LooksLikeGerber("M48\nMETRIC\nT1C0.8\n%\nT1\nX1Y1\nM30\n"));
  EXPECT_FALSE(LooksLikeGerber(std::string("BM\0\0", 4)));
}

}  // namespace
}  // namespace pcb

namespace pcb {
namespace {

// The winding number of the point about a closed polygon, counted by the crossings of the
// row through it: the plain definition the banded scan conversion must agree with.
int WindingAt(const std::vector<Vec2>& polygon, double x, double y) {
  int winding = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Vec2 a = polygon[i], b = polygon[(i + 1) % polygon.size()];
    if ((a.y <= y) == (b.y <= y)) continue;
    const double cx = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
    if (cx > x) winding += a.y < b.y ? 1 : -1;
  }
  return winding;
}

TEST(ScanConversion, RandomPolygonsAgreeWithThePlainWindingRuleOnAnyNumberOfThreads) {
  std::mt19937 rng(24);
  std::uniform_real_distribution<double> coordinate(-5, 75);
  constexpr uint32_t kWidth = 67, kHeight = 61;  // across byte and word boundaries
  std::vector<DrawnObject> objects;
  std::vector<std::vector<std::vector<Vec2>>> polygons;  // per object, its contours in dots
  for (int i = 0; i < 60; ++i) {
    DrawnObject o;
    o.dark = i % 3 != 2;
    ShapePart part;
    std::vector<std::vector<Vec2>> contours;
    for (int c = 0; c < 1 + i % 2; ++c) {
      std::vector<Vec2> points;
      for (int k = 0; k < 3 + (i + c) % 4; ++k)
        points.push_back({coordinate(rng), coordinate(rng)});
      contours.push_back(points);
      // The file's y grows upward: dot row y is the file's kHeight − y.
      std::vector<Vec2> file;
      for (Vec2 p : points) file.push_back({p.x, kHeight - p.y});
      part.contours.push_back(PolygonContour(file));
    }
    o.parts.push_back(std::move(part));
    objects.push_back(std::move(o));
    polygons.push_back(std::move(contours));
  }
  MonoRaster plain(kWidth, kHeight);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      for (std::size_t i = 0; i < objects.size(); ++i) {
        int winding = 0;
        for (const auto& contour : polygons[i]) winding += WindingAt(contour, x + 0.5, y + 0.5);
        if (winding == 0) continue;
        if (objects[i].dark) {
          SetPixel(plain.row(y), x);
        } else {
          ClearPixel(plain.row(y), x);
        }
      }
    }
  }
  std::size_t black = 0;
  for (const std::string& row : test::RowsOf(plain))
    black += std::count(row.begin(), row.end(), '1');
  ASSERT_GT(black, kWidth * kHeight / 10);  // a picture of both colours, not a trivial one
  ASSERT_LT(black, kWidth * kHeight * 9 / 10);
  const DotMapping mapping{0, double{kHeight}, 1, 1};
  MonoRaster banded(kWidth, kHeight);
  DrawObjects(objects, false, mapping, banded);
  EXPECT_EQ(test::RowsOf(banded), test::RowsOf(plain));
  MonoRaster single(kWidth, kHeight);
  RunOnOneThread([&] { DrawObjects(objects, false, mapping, single); });
  EXPECT_TRUE(single == banded);
}

}  // namespace
}  // namespace pcb

namespace pcb {
namespace {

// A round flash drawn twice as wide as high: the ellipse with axes 4 and 2 dots about
// (8, 2), whose rows ½ and 1½ from its axis reach 3.87 and 2.65 dots out.
TEST(ScanConversion, ARoundFlashStretchedIsAnEllipse) {
  const Artwork art = ReadGerber(std::string(kMm) + "%ADD10C,4*%\nD10*\nX4000Y2000D03*\n", "t.gbr");
  MonoRaster raster(16, 4);
  DrawObjects(art.objects, false, DotMapping{0, 4, 2, 1}, raster);
  EXPECT_EQ(test::RowsOf(raster), (Rows{"0000011111100000", "0000111111110000", "0000111111110000",
                                        "0000011111100000"}));
}

}  // namespace
}  // namespace pcb
