// The drill reader, the board of a layer with its holes, and the shared board's layer drawn
// over its outline against its own bitmap.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "io/whole_file.h"
#include "raster_text.h"
#include "vector/board_drawing.h"
#include "vector/excellon_reader.h"
#include "vector/gerber_reader.h"
#include "vector/vector_file_error.h"

namespace pcb {
namespace {

using Rows = std::vector<std::string>;

struct HoleForm {
  const char* name;
  std::string file;
};

class DrillNumberForms : public ::testing::TestWithParam<HoleForm> {};

// Every form writes a hole of 0.8 mm at (12.7, 25.4) mm, the last (or only) of the file.
TEST_P(DrillNumberForms, GiveTheSameHole) {
  const DrillFile d = ReadExcellon(GetParam().file, "t.drl");
  ASSERT_FALSE(d.holes.empty());
  EXPECT_NEAR(d.holes.back().at.x, 12.7, 1e-9);
  EXPECT_NEAR(d.holes.back().at.y, 25.4, 1e-9);
  EXPECT_NEAR(d.holes.back().diameterMm, 0.8, 1e-5);  // 0.031496 inch is 0.7999984 mm
  EXPECT_FALSE(d.holes.back().slot);
}

const HoleForm kHoleForms[] = {
    {"MetricDecimal", "M48\nMETRIC\nT1C0.800\n%\nG90\nG05\nT1\nX12.7Y25.4\nM30\n"},
    // Leading zeros kept: the digits start at the first of 3 + 3 places.
    {"MetricLeadingZeros", "M48\nMETRIC,LZ\nT1C0.8\n%\nT1\nX0127Y0254\nM30\n"},
    // Trailing zeros kept: the digits end at the last of the 3 decimals.
    {"MetricTrailingZeros", "M48\nMETRIC,TZ\nT1C0.8\n%\nT1\nX12700Y25400\nM30\n"},
    {"MetricPattern", "M48\nMETRIC,TZ,000.00\nT1C0.8\n%\nT1\nX1270Y2540\nM30\n"},
    {"InchLeadingZeros", "M48\nINCH,LZ\nT1C0.031496\n%\nT1\nX005Y01\nM30\n"},
    {"InchTrailingZeros", "M48\nINCH,TZ\nT1C0.031496\n%\nT1\nX5000Y10000\nM30\n"},
    {"InchDecimal", "M48\nINCH\nT01C0.031496\n%\nT01\nX0.5Y1.0\nM30\n"},
    {"FileFormatComment",
     ";FILE_FORMAT=4:4\nM48\nINCH,LZ\nT1C0.031496\n%\nT1\nX00005Y00010\nM30\n"},
    {"NoHeaderOlderUnits", "M72\nT1C0.031496\nT1\nX0.5Y1.0\nM30\n"},
    {"ToolWithFeedAndSpeed", "M48\nMETRIC\nT1F200S65C0.8\n%\nT1\nX12.7Y25.4\nM30\n"},
    {"ModalCoordinates", "M48\nMETRIC\nT1C0.8\n%\nT1\nX12.7Y1\nY25.4\nM30\n"},
    {"ToolUnloadedAndSelectedAgain", "M48\nMETRIC\nT1C0.8\n%\nT1\nT0\nT1\nX12.7Y25.4\nM30\nX1Y1\n"},
};
INSTANTIATE_TEST_SUITE_P(Forms, DrillNumberForms, ::testing::ValuesIn(kHoleForms),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DrillSlots, BothWaysAndRepeats) {
  const DrillFile d = ReadExcellon(
      "M48\nMETRIC\nT1C1.0\nT2C2.0\n%\nT1\nX1.0Y2.0G85X5.0Y2.0\n"
      "T2\nG00X10.0Y10.0\nM15\nG01X10.0Y14.0\nM16\nG05\nX20.0Y20.0\nR3X1.0Y-0.5\nM30\n",
      "t.drl");
  ASSERT_EQ(d.holes.size(), 6u);
  EXPECT_TRUE(d.holes[0].slot);
  EXPECT_DOUBLE_EQ(d.holes[0].at.x, 1.0);
  EXPECT_DOUBLE_EQ(d.holes[0].to.x, 5.0);
  EXPECT_DOUBLE_EQ(d.holes[0].diameterMm, 1.0);
  EXPECT_TRUE(d.holes[1].slot);
  EXPECT_DOUBLE_EQ(d.holes[1].at.y, 10.0);
  EXPECT_DOUBLE_EQ(d.holes[1].to.y, 14.0);
  EXPECT_DOUBLE_EQ(d.holes[1].diameterMm, 2.0);
  EXPECT_FALSE(d.holes[2].slot);
  EXPECT_DOUBLE_EQ(d.holes[2].at.x, 20.0);
  EXPECT_DOUBLE_EQ(d.holes[5].at.x, 23.0);
  EXPECT_DOUBLE_EQ(d.holes[5].at.y, 18.5);
}

TEST(DrillFaults, AHitBeforeAnyToolNamesFileAndLine) {
  try {
    ReadExcellon("M48\nMETRIC\n%\nX1.0Y1.0\n", "board.drl");
    FAIL() << "read";
  } catch (const VectorFileError& e) {
    EXPECT_STREQ(e.what(),
                 "Excellon-Datei board.drl, Zeile 4: Bohrung vor der ersten Werkzeugwahl");
  }
}

TEST(DrillRecognition, ByContent) {
  EXPECT_TRUE(LooksLikeExcellon("M48\n; DRILL file\nFMAT,2\nMETRIC\n"));
  EXPECT_TRUE(LooksLikeExcellon("; a comment\nT1C0.8\nT1\nX1Y1\n"));
  EXPECT_FALSE(LooksLikeExcellon("%FSLAX46Y46*%\n%MOMM*%\n"));
  EXPECT_FALSE(LooksLikeExcellon("P1\n2 2\n0101\n"));
}

// A layer of 6 × 6 mm with a hole of 4.4 mm in its middle, drawn at 1 mm a dot: the hole
// takes the centres with dx² + dy² < 4.84, a mark of 1.6 mm only the middle four.
struct MarkCase {
  const char* name;
  DrillMarks marks;
  Rows rows;
};

class HolesInTheLayer : public ::testing::TestWithParam<MarkCase> {};

TEST_P(HolesInTheLayer, AreDrawnWhiteAsChosen) {
  Artwork layer =
      ReadGerber("%FSLAX33Y33*%\n%MOMM*%\n%ADD10R,6X6*%\nD10*\nX3000Y3000D03*\n", "t.gbr");
  const DrillFile drill = ReadExcellon("M48\nMETRIC\nT1C4.4\n%\nT1\nX3.0Y3.0\nM30\n", "t.drl");
  const BoardDrawing board(std::move(layer), nullptr, &drill, GetParam().marks);
  EXPECT_DOUBLE_EQ(board.box().widthMm, 6.0);
  EXPECT_EQ(test::RowsOf(board.draw(6, 6)), GetParam().rows);
}

const MarkCase kMarks[] = {
    {"Full",
     {DrillMarkMode::Full, 0},
     {"111111", "100001", "100001", "100001", "100001", "111111"}},
    {"Marks",
     {DrillMarkMode::Centre, 1.6},
     {"111111", "111111", "110011", "110011", "111111", "111111"}},
    {"MarkWiderThanTheHole",
     {DrillMarkMode::Centre, 6},
     {"111111", "100001", "100001", "100001", "100001", "111111"}},
    {"None",
     {DrillMarkMode::None, 0},
     {"111111", "111111", "111111", "111111", "111111", "111111"}},
};
INSTANTIATE_TEST_SUITE_P(Modes, HolesInTheLayer, ::testing::ValuesIn(kMarks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoardDrawingBox, IsTheOutlinesExtentAndADrillFileAloneIsBlackHoles) {
  const Artwork outline = ReadGerber(
      "%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,0*%\nD10*\nX0Y0D02*\nX8000Y0D01*\n"
      "X8000Y4000D01*\nX0Y4000D01*\nX0Y0D01*\n",
      "edge.gbr");
  const DrillFile drill =
      ReadExcellon("M48\nMETRIC\nT1C1.0\n%\nT1\nX1.5Y1.5\nX1.0Y3.2G85X4.0Y3.2\nM30\n", "t.drl");
  const BoardDrawing holes(std::nullopt, &outline, &drill, {});
  EXPECT_DOUBLE_EQ(holes.box().widthMm, 8.0);
  EXPECT_DOUBLE_EQ(holes.box().heightMm, 4.0);
  // The round hole of r ½ about a dot centre; the slot 0.3 from the centres of row 0, where
  // its caps reach 0.4 beyond its ends.
  EXPECT_EQ(test::RowsOf(holes.draw(8, 4)), (Rows{"01110000", "00000000", "01000000", "00000000"}));
  // Without an outline the holes' own extent is the box.
  const BoardDrawing alone(std::nullopt, nullptr, &drill, {});
  EXPECT_DOUBLE_EQ(alone.box().widthMm, 4.0);
  EXPECT_DOUBLE_EQ(alone.box().heightMm, 2.7);
}

// The shared board's front copper with its holes over its outline at 1200 dpi, against the
// bitmap made from the same files: equal but for dots along edges (under 1 % of the black),
// where the program that made the bitmap rounded its curves and edges its own way.
TEST(SharedBoard, FrontCopperAgreesWithItsBitmapButAlongEdges) {
  const std::string dir = std::string(PCBPRINT_TESTDATA_DIR) + "/artwork/vector/";
  const WholeFile copper = ReadWholeFile(dir + "interf_u-F_Cu.gbr");
  const WholeFile edge = ReadWholeFile(dir + "interf_u-Edge_Cuts.gbr");
  const WholeFile drl = ReadWholeFile(dir + "interf_u.drl");
  const std::optional<SourceBitmap> bitmap = test::LoadBoard();
  if (copper.status != ReadStatus::Ok || edge.status != ReadStatus::Ok ||
      drl.status != ReadStatus::Ok || !bitmap) {
    GTEST_SKIP() << "the shared board's Gerber files or bitmap are not under "
                 << PCBPRINT_TESTDATA_DIR;
  }
  auto text = [](const WholeFile& f) {
    return std::string_view(reinterpret_cast<const char*>(f.bytes.data()), f.bytes.size());
  };
  Artwork layer = ReadGerber(text(copper), "interf_u-F_Cu.gbr");
  const Artwork outline = ReadGerber(text(edge), "interf_u-Edge_Cuts.gbr");
  const DrillFile drill = ReadExcellon(text(drl), "interf_u.drl");
  EXPECT_TRUE(layer.hints.empty());
  const BoardDrawing board(std::move(layer), &outline, &drill, {});
  const uint32_t width = static_cast<uint32_t>(std::lround(board.box().widthMm / 25.4 * 1200));
  const uint32_t height = static_cast<uint32_t>(std::lround(board.box().heightMm / 25.4 * 1200));
  ASSERT_EQ(width, 5466u);
  ASSERT_EQ(height, 5118u);
  const MonoRaster drawn = board.draw(width, height);
  MonoRaster reference(width, height);
  ResampleToRaster(*bitmap, reference, ResampleSettings{});
  uint64_t differ = 0, inside = 0, black = 0;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const bool a = TestPixel(drawn.row(y), x) != 0, b = TestPixel(reference.row(y), x) != 0;
      black += b;
      if (a == b) continue;
      ++differ;
      // Away from every edge: in both pictures all eight neighbours as the dot itself.
      bool uniform = true;
      for (int dy = -1; dy <= 1 && uniform; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int64_t nx = int64_t{x} + dx, ny = int64_t{y} + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const uint32_t ux = static_cast<uint32_t>(nx), uy = static_cast<uint32_t>(ny);
          if ((TestPixel(reference.row(uy), ux) != 0) != b ||
              (TestPixel(drawn.row(uy), ux) != 0) != a) {
            uniform = false;
            break;
          }
        }
      }
      inside += uniform;
    }
  }
  EXPECT_GT(black, uint64_t{1000000});
  EXPECT_EQ(inside, 0u) << differ << " dots differ";
  EXPECT_LT(differ, black / 100) << differ << " dots differ of " << black << " black";
}

}  // namespace
}  // namespace pcb
