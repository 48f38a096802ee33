// PDF and SVG plots through the program as a user runs it: recognised by content, trimmed to
// the artwork, the size from it unless the line sets one, the page chosen, the refusals.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "command_runner.h"
#include "plot_writers.h"
#include "scratch_files.h"

namespace pcb {
namespace {

using test::RunPcbprint;

constexpr double kPtPerMm = 72 / 25.4;

// The width and height a BMP's header states; zeros when there is no file.
std::pair<int32_t, int32_t> BmpSize(const std::string& path) {
  const std::vector<uint8_t> b = test::ReadFileBytes(path);
  if (b.size() < 26) return {0, 0};
  auto at = [&b](std::size_t i) {
    return static_cast<int32_t>(b[i] | b[i + 1] << 8 | b[i + 2] << 16 | uint32_t{b[i + 3]} << 24);
  };
  return {at(18), std::abs(at(22))};
}

// A black rectangle of widthMm × heightMm at (5 mm, 3 mm) on a page of 25.4 mm a side.
test::PageDrawing Rectangle(double widthMm, double heightMm) {
  return [widthMm, heightMm](cairo_t* cr) {
    cairo_scale(cr, kPtPerMm, kPtPerMm);
    cairo_rectangle(cr, 5, 3, widthMm, heightMm);
    cairo_fill(cr);
  };
}

void WriteBytes(const std::string& path, const std::string& text) {
  test::WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(PlotCommands, TrimmedToTheArtworkWhoseSizeApplies) {
  test::ScratchFolder dir;
  test::WriteFileBytes(dir.file("plot.pdf"), test::WritePdf(72, 72, {Rectangle(6, 3)}));
  WriteBytes(dir.file("plot.svg"),
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"25.4mm\" height=\"25.4mm\" "
             "viewBox=\"0 0 25.4 25.4\"><rect x=\"5\" y=\"3\" width=\"6\" height=\"3\"/></svg>");
  for (const char* name : {"plot.pdf", "plot.svg"}) {
    SCOPED_TRACE(name);
    // 6 × 3 mm at 254 dpi: 60 × 30 dots, wherever on the page they are.
    auto r = RunPcbprint({"convert", dir.file(name), dir.file("own.bmp"), "--yes", "--set",
                          "DotProInch=254"},
                         dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Größe aus der Zeichnung: 6 x 3 mm = 60 x 30 Punkte bei 254 dpi"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(BmpSize(dir.file("own.bmp")).second, 30);
    // Untrimmed, the page's own size.
    r = RunPcbprint({"convert", dir.file(name), dir.file("page.bmp"), "--yes", "--set",
                     "DotProInch=254", "--set", "WeissLoeschen=0"},
                    dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BmpSize(dir.file("page.bmp")).second, 254);
    // Another size stretches the artwork, drawn anew at the target's dots.
    r = RunPcbprint({"convert", dir.file(name), dir.file("set.bmp"), "--yes", "--set",
                     "DotProInch=254", "--set", "MM_INCH=0", "--set", "Breite=12", "--set",
                     "Hoehe=9"},
                    dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(BmpSize(dir.file("set.bmp")).second, 90);
    r = RunPcbprint({"check", dir.file(name), "--set", "DotProInch=254"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

TEST(PlotCommands, PageChosenByNumber) {
  test::ScratchFolder dir;
  test::WriteFileBytes(dir.file("two.pdf"),
                       test::WritePdf(72, 72, {Rectangle(6, 3), Rectangle(6, 5)}));
  auto r = RunPcbprint({"convert", dir.file("two.pdf"), dir.file("p2.bmp"), "--set",
                        "DotProInch=254", "--page", "2"},
                       dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(BmpSize(dir.file("p2.bmp")).second, 50);
  r = RunPcbprint({"convert", dir.file("two.pdf"), dir.file("p3.bmp"), "--page", "3"}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("PDF-Datei two.pdf: Seite 3 gibt es nicht: die Datei hat 2 Seiten\n"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("p3.bmp")));
  r = RunPcbprint({"convert", dir.file("two.pdf"), dir.file("p0.bmp"), "--page", "0"}, dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--page nimmt eine Seitenzahl ab 1: 0"), std::string::npos) << r.err;
}

TEST(PlotCommands, FaultyFilesNameTheFileAndWriteNothing) {
  test::ScratchFolder dir;
  WriteBytes(dir.file("bad.pdf"), "%PDF-1.4\nnonsense");
  WriteBytes(dir.file("outside.svg"),
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"10mm\">"
             "<image href=\"pads.png\" width=\"5\" height=\"5\"/></svg>");
  const struct {
    const char* name;
    const char* message;
  } cases[] = {{"bad.pdf", "PDF-Datei bad.pdf ist beschädigt oder keine PDF-Datei\n"},
               {"outside.svg", "SVG-Datei outside.svg verweist auf etwas außerhalb der Datei "
                               "(pads.png)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunPcbprint({"convert", dir.file(c.name), dir.file("out.bmp")}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.bmp")));
  }
}

}  // namespace
}  // namespace pcb
