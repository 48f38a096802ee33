// Gerber and drill files through the program as a user runs it: size from the box unless
// the line sets one, the holes, the refusals, and layers over one outline in register.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "command_runner.h"
#include "form/controls.h"
#include "job/print_system.h"
#include "job/result_capture.h"
#include "job/session.h"
#include "job/size_from_file.h"
#include "raster_text.h"
#include "scratch_files.h"
#include "session_harness.h"

namespace pcb {
namespace {

using test::RunPcbprint;
using Rows = std::vector<std::string>;

void WriteText(const std::string& path, const std::string& text) {
  test::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The width and height a BMP's header states; zeros when there is no file.
std::pair<int32_t, int32_t> BmpSize(const std::string& path) {
  const std::vector<uint8_t> b = test::ReadFileBytes(path);
  if (b.size() < 26) return {0, 0};
  auto at = [&b](std::size_t i) {
    return static_cast<int32_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | uint32_t{b[i + 3]} << 24);
  };
  return {at(18), std::abs(at(22))};
}

const std::string kSquare = "%FSLAX33Y33*%\n%MOMM*%\n%ADD10R,6X3*%\nD10*\nX3000Y1500D03*\nM02*\n";

TEST(VectorCommands, TheBoxGivesTheSizeUnlessTheLineSetsOne) {
  test::ScratchFolder dir;
  WriteText(dir.file("layer.gbr"), kSquare);
  // 6 × 3 mm at 254 dpi: 60 × 30 dots.
  auto r = RunPcbprint(
      {"convert", dir.file("layer.gbr"), dir.file("own.bmp"), "--set", "DotProInch=254"}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Größe aus der Zeichnung: 6 x 3 mm = 60 x 30 Punkte bei 254 dpi"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(BmpSize(dir.file("own.bmp")).second, 30);
  // Another size stretches the drawing, still drawn at the target's dots.
  r = RunPcbprint({"convert", dir.file("layer.gbr"), dir.file("set.bmp"), "--set", "DotProInch=254",
                   "--set", "MM_INCH=0", "--set", "Breite=12", "--set", "Hoehe=9"},
                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("Größe aus der Zeichnung"), std::string::npos) << r.err;
  EXPECT_EQ(BmpSize(dir.file("set.bmp")).second, 90);
  // Over an outline of 10 × 5 mm, which is not drawn; the changes picture is compared with a
  // drawing over the same outline.
  WriteText(dir.file("edge.gbr"),
            "%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,0*%\nD10*\nX-2000Y-1000D02*\nX8000Y4000D01*\n");
  r = RunPcbprint(
      {"convert", dir.file("layer.gbr"), dir.file("edge.bmp"), "--set", "DotProInch=254",
       "--outline", dir.file("edge.gbr"), "--changes", dir.file("changes.png")},
      dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Größe aus der Zeichnung: 10 x 5 mm = 100 x 50 Punkte"), std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("changes.png")));
}

TEST(VectorCommands, AFaultyFileNamesItsLineAndWritesNothing) {
  test::ScratchFolder dir;
  WriteText(dir.file("top.gbr"), "%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,1*%\nD17*\n");
  const auto r = RunPcbprint({"convert", dir.file("top.gbr"), dir.file("out.bmp")}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Gerber-Datei top.gbr, Zeile 4: Blende D17 ist nicht definiert\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.bmp")));
  // A drill file with a hit before any tool, given beside a layer.
  WriteText(dir.file("layer.gbr"), kSquare);
  WriteText(dir.file("holes.drl"), "M48\nMETRIC\n%\nX1.0Y1.0\nM30\n");
  const auto d = RunPcbprint(
      {"convert", dir.file("layer.gbr"), dir.file("out.bmp"), "--drill", dir.file("holes.drl")},
      dir);
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.err.find("Excellon-Datei holes.drl, Zeile 4: Bohrung vor der ersten Werkzeugwahl"),
            std::string::npos)
      << d.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.bmp")));
}

TEST(VectorCommands, ABoxAbove65535DotsIsRefusedBeforeDrawing) {
  test::ScratchFolder dir;
  // 2 m at 1200 dpi would be 94488 dots.
  WriteText(dir.file("huge.gbr"),
            "%FSLAX33Y33*%\n%MOMM*%\n%ADD10C,1*%\nD10*\nX0Y0D03*\nX2000000Y0D03*\n");
  const auto r = RunPcbprint(
      {"convert", dir.file("huge.gbr"), dir.file("out.bmp"), "--set", "DotProInch=1200"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Zielgröße nicht möglich: je Richtung 1 bis 65535 Punkte"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.bmp")));
}

TEST(VectorCommands, DrillMarksTakeNoneFullOrADiameter) {
  test::ScratchFolder dir;
  const auto r = RunPcbprint({"convert", "a.gbr", "b.bmp", "--drill-marks", "half"}, dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--drill-marks nimmt none, full oder einen Durchmesser in mm: half"),
            std::string::npos);
  const auto help = RunPcbprint({"--help"}, dir);
  EXPECT_NE(help.out.find("Gerber"), std::string::npos);
  EXPECT_NE(help.out.find("Excellon"), std::string::npos);
  EXPECT_NE(help.out.find("--drill-marks none|full|MM"), std::string::npos);
}

TEST(VectorCommands, FrontAndBackOverTheOutlineHaveTheSameSize) {
  const std::string v = std::string(PCBPRINT_TESTDATA_DIR) + "/artwork/vector/";
  if (!std::filesystem::exists(v + "interf_u-B_Cu.gbr"))
    GTEST_SKIP() << "no Gerber files under " << v;
  test::ScratchFolder dir;
  for (const char* layer : {"F_Cu", "B_Cu"}) {
    const auto r = RunPcbprint(
        {"convert", v + "interf_u-" + layer + ".gbr", dir.file(std::string(layer) + ".bmp"),
         "--outline", v + "interf_u-Edge_Cuts.gbr", "--drill", v + "interf_u.drl", "--drill-marks",
         "0.4", "--set", "DotProInch=1200"},
        dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("= 5466 x 5118 Punkte bei 1200 dpi"), std::string::npos) << r.err;
  }
  EXPECT_EQ(BmpSize(dir.file("F_Cu.bmp")), BmpSize(dir.file("B_Cu.bmp")));
  EXPECT_EQ(BmpSize(dir.file("F_Cu.bmp")).second, 5118);
}

// The pass draws at the target's dots: 254 dpi is 10 dots to the millimetre, so the layer of
// 0.6 mm with its hole of 0.44 mm gives the dots worked out at 1 mm a dot in the drawing's
// own tests; the factors, invert and the turn then act as on a bitmap of those dots.
TEST(VectorPass, DrawsAtTheTargetsDotsWithTheSettingsHoles) {
  test::ScratchFolder dir;
  WriteText(dir.file("layer.gbr"),
            "%FSLAX34Y34*%\n%MOMM*%\n%ADD10R,0.6X0.6*%\nD10*\nX3000Y3000D03*\n");
  WriteText(dir.file("holes.drl"), "M48\nMETRIC\nT1C0.44\n%\nT1\nX0.3Y0.3\nM30\n");
  test::SessionHarness h;
  h.plainJob();
  h.window.setText(Control::DotProInch, "254");
  h.window.setText(Control::Bohrdatei, dir.file("holes.drl"));
  NoPrintSystem printers;
  const Rows holes = {"111111", "100001", "100001", "100001", "100001", "111111"};
  CapturedResult r = CaptureResult(h.window, dir.file("layer.gbr"), printers);
  ASSERT_TRUE(r.raster) << r.message;
  EXPECT_EQ(test::RowsOf(*r.raster), holes);
  h.window.setChecked(Control::Invers, true);
  r = CaptureResult(h.window, dir.file("layer.gbr"), printers);
  ASSERT_TRUE(r.raster) << r.message;
  EXPECT_EQ(test::RowsOf(*r.raster),
            (Rows{"000000", "011110", "011110", "011110", "011110", "000000"}));
  // Marks of 0.1 mm: a radius of one dot at twice the size.
  h.window.setChecked(Control::Invers, false);
  h.window.setItemIndex(Control::Bohrloecher, 2);
  h.window.setText(Control::BohrMarke, "0,1");
  h.window.setText(Control::BrKorrekturT, "2");
  h.window.setText(Control::HoKorrekturT, "2");
  h.window.setItemIndex(Control::MM_INCH, 0);
  h.window.setText(Control::Breite, "0.6");
  h.window.setText(Control::Hoehe, "0.6");
  r = CaptureResult(h.window, dir.file("layer.gbr"), printers);
  ASSERT_TRUE(r.raster) << r.message;
  // Twice the size by the factors: 12 × 12 dots, the mark the middle four.
  Rows marked(12, "111111111111");
  marked[5] = marked[6] = "111110011111";
  EXPECT_EQ(test::RowsOf(*r.raster), marked);
}

TEST(VectorPass, OpeningADrawingSetsTheSizeFromItsBox) {
  test::ScratchFolder dir;
  WriteText(dir.file("layer.gbr"), kSquare);
  test::SessionHarness h;
  h.window.setItemIndex(Control::MM_INCH, 0);
  h.window.setText(Control::DotProInch, "254");
  EXPECT_EQ(SizeFromDrawingFile(h.session, dir.file("layer.gbr")), SizeOutcome::Set);
  EXPECT_EQ(h.window.text(Control::Breite), "6");
  EXPECT_EQ(h.window.text(Control::Hoehe), "3");
  WriteText(dir.file("picture.pbm"), "P1\n1 1\n1\n");
  EXPECT_EQ(SizeFromDrawingFile(h.session, dir.file("picture.pbm")), std::nullopt);
}

}  // namespace
}  // namespace pcb
