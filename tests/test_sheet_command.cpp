// `pcbprint sheet` as a user runs it: the boards on the sheet are what convert makes of them,
// the PDF measures what the layout says, and every wrong call leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "base/sanitizers.h"
#include "bmp_fixture.h"
#include "command_runner.h"
#include "form/window_model.h"
#include "job/sheet_command.h"
#include "job/sheet_layout.h"
#include "picture_io/result_bitmap.h"

namespace pcb {
namespace {

using test::Get32;
using test::MakeBmp;
using test::ReadFileBytes;
using test::ResultRows;
using test::RunPcbprint;
using test::RunProgram;
using test::ScratchFolder;
using test::WriteFileBytes;

constexpr uint32_t kDpi = 300;
// A4 less 5 mm on each side.
const uint32_t kAreaWidth = static_cast<uint32_t>(std::floor(200.0 * kDpi / 25.4));
const uint32_t kAreaHeight = static_cast<uint32_t>(std::floor(287.0 * kDpi / 25.4));

// Board pictures with stripes in both directions, not symmetric in either.
std::vector<std::string> Stripes(uint32_t width, uint32_t height, uint32_t seed) {
  std::vector<std::string> rows = test::Blank(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      if ((x / (31 + seed) + y / 17) % 3 == 0 || (x * 7 + y * 13 + seed) % 101 == 0 || x < 3) {
        rows[y][x] = '1';
      }
    }
  }
  return rows;
}

// The rows of `rows` cut at (left, top), `width` × `height`.
std::vector<std::string> Cut(const std::vector<std::string>& rows, int64_t left, int64_t top,
                             uint32_t width, uint32_t height) {
  std::vector<std::string> out;
  for (uint32_t y = 0; y < height; ++y) {
    out.push_back(rows.at(static_cast<std::size_t>(top) + y)
                      .substr(static_cast<std::size_t>(left), width));
  }
  return out;
}

std::vector<std::string> Mirrored(std::vector<std::string> rows) {
  for (std::string& row : rows) std::reverse(row.begin(), row.end());
  return rows;
}

struct SheetCommand : ::testing::Test {
  ScratchFolder dir;
  std::string top = dir.file("oben.bmp");
  std::string bottom = dir.file("unten.bmp");
  std::vector<std::string> settings{"--set", "DotProInch=300", "--set", "WeissLoeschen=0",
                                    "--set", "Breite=0",       "--set", "Hoehe=0",
                                    "--set", "LoopAnzahlE=1",  "--set", "Dreh90Grad=0"};
  void SetUp() override {
    // 640 dots across: the result rows hold no pad columns.
    WriteFileBytes(top, MakeBmp(Stripes(640, 400, 0)));
    WriteFileBytes(bottom, MakeBmp(Stripes(640, 400, 6)));
  }
  std::vector<std::string> Sheet(std::vector<std::string> tail) {
    std::vector<std::string> a{"sheet"};
    a.insert(a.end(), settings.begin(), settings.end());
    a.insert(a.end(), tail.begin(), tail.end());
    return a;
  }
  // What convert makes of a file with the same settings.
  std::vector<uint8_t> Converted(const std::string& input) {
    std::vector<std::string> a{"convert", input, dir.file("ref.bmp"), "--yes"};
    a.insert(a.end(), settings.begin(), settings.end());
    const auto r = RunPcbprint(a, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadFileBytes(dir.file("ref.bmp"));
  }
  // The layout the sheet of these boards has: labels of the same length as the command's.
  SheetLayout Layout(uint32_t width, uint32_t height, uint32_t copies, bool pocket,
                     SheetArea area) {
    const std::string line = "2027-01-04, 300 DPI, BrKorrekturT 1.0, HoKorrekturT 1.0";
    std::vector<SheetBoardShape> shapes{{width, height, copies, {"oben.bmp", line}, "oben.bmp"}};
    if (pocket) shapes.push_back({width, height, copies, {"unten.bmp", line}, "unten.bmp"});
    return LayOutSheet(shapes, {kDpi, 6, pocket, true}, area);
  }
};

TEST_F(SheetCommand, WritesTheCopiesDotForDotAsConvertMakesThem) {
  const std::vector<uint8_t> reference = Converted(top);
  const uint32_t width = Get32(reference, 18);
  const uint32_t height = Get32(reference, 22);
  ASSERT_EQ(width, 640u);
  const std::string out = dir.file("bogen.bmp");
  const auto r = RunPcbprint(Sheet({top, "--copies", "3", "--bmp", out}), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("Bogen mit 3 Platinen"), std::string::npos) << r.err;

  const std::vector<uint8_t> sheet = ReadFileBytes(out);
  // The printable area at the resolution, which the header states.
  EXPECT_EQ(Get32(sheet, 18), ResultFileStride((kAreaWidth + 7) / 8) * 8);
  EXPECT_EQ(Get32(sheet, 22), kAreaHeight);
  EXPECT_EQ(Get32(sheet, 38), PixelsPerMetre(kDpi));
  EXPECT_EQ(Get32(sheet, 42), PixelsPerMetre(kDpi));

  const SheetLayout layout = Layout(width, height, 3, false, {kAreaWidth, kAreaHeight});
  ASSERT_EQ(layout.boards.size(), 3u);
  ASSERT_FALSE(layout.turned);
  const std::vector<std::string> board = ResultRows(reference, width);
  const std::vector<std::string> rows = ResultRows(sheet, kAreaWidth);
  for (const PlacedBoard& place : layout.boards) {
    EXPECT_EQ(Cut(rows, place.left, place.top, width, height), board) << "copy " << place.copy;
  }
}

TEST_F(SheetCommand, PutsThePocketsBottomLayerMirroredAcrossTheFold) {
  const std::vector<uint8_t> upper = Converted(top);
  const std::vector<uint8_t> lower = Converted(bottom);
  const uint32_t width = Get32(upper, 18);
  const uint32_t height = Get32(upper, 22);
  const std::string out = dir.file("tasche.bmp");
  const auto r = RunPcbprint(Sheet({top, bottom, "--pocket", "--bmp", out}), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const SheetLayout layout = Layout(width, height, 1, true, {kAreaWidth, kAreaHeight});
  ASSERT_EQ(layout.boards.size(), 2u);
  const std::vector<uint8_t> sheet = ReadFileBytes(out);
  const std::vector<std::string> rows = ResultRows(sheet, Get32(sheet, 18));
  const PlacedBoard& a = layout.boards[0];
  const PlacedBoard& b = layout.boards[1];
  EXPECT_EQ(Cut(rows, a.left, a.top, width, height), ResultRows(upper, width));
  EXPECT_EQ(Cut(rows, b.left, b.top, width, height), Mirrored(ResultRows(lower, width)));
  // The fold line's middle column lies as far from one box as from the other.
  const FoldLine& fold = layout.folds.at(0);
  EXPECT_EQ(a.left + width + b.left - 1, fold.left + fold.right - 1);
  EXPECT_EQ(rows.at(static_cast<std::size_t>(fold.top))[static_cast<std::size_t>(fold.left)], '1');
}

// The middle columns of the marks whose tops lie in row `first` of a page rendered at the
// sheet's resolution: in the band of the marks' height only the vertical arms of the crosses
// are black in most rows.
std::vector<double> MarkMiddles(const std::vector<std::string>& rows, std::size_t first,
                                std::size_t height) {
  const std::size_t width = rows.at(first).size();
  std::vector<std::size_t> counts(width, 0);
  for (std::size_t y = first; y < first + height; ++y) {
    for (std::size_t x = 0; x < width; ++x) counts[x] += rows.at(y)[x] == '1' ? 1 : 0;
  }
  std::vector<double> middles;
  for (std::size_t x = 0; x < width;) {
    if (2 * counts[x] < height) {
      ++x;
      continue;
    }
    double sum = 0;
    double weight = 0;
    for (; x < width && 2 * counts[x] >= height; ++x) {
      sum += static_cast<double>(x) * static_cast<double>(counts[x]);
      weight += static_cast<double>(counts[x]);
    }
    middles.push_back(sum / weight);
  }
  return middles;
}

// A grey PGM (P5, 8 bits) as rows of '0' and '1', black below half grey. Grey rather than
// pdftoppm's mono form, which dithers at random and so differs from run to run.
std::vector<std::string> PgmRows(const std::vector<uint8_t>& pgm) {
  std::size_t at = 2;
  std::vector<std::size_t> numbers;
  for (int i = 0; i < 3; ++i) {
    while (at < pgm.size() && std::isspace(pgm[at])) ++at;
    std::size_t n = 0;
    while (at < pgm.size() && std::isdigit(pgm[at])) n = n * 10 + (pgm[at++] - '0');
    numbers.push_back(n);
  }
  ++at;
  const std::size_t width = numbers[0];
  std::vector<std::string> rows;
  for (std::size_t y = 0; y < numbers[1]; ++y) {
    std::string text;
    for (std::size_t x = 0; x < width; ++x) text += pgm.at(at + y * width + x) < 128 ? '1' : '0';
    rows.push_back(text);
  }
  return rows;
}

TEST_F(SheetCommand, APdfPageMeasuresTheLayoutToOneDot) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  }
  // The sanitizer's leak report of the Qt libraries would end the program with an error.
  if (kAddressSanitizer) ::setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
  const std::string pdf = dir.file("bogen.pdf");
  const auto r = RunPcbprint(Sheet({top, "--copies", "2", "--pdf", pdf}), dir);
  if (r.err.find("Qt-Oberfläche") != std::string::npos) GTEST_SKIP() << "no Qt module: " << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  const auto render = RunProgram(
      "pdftoppm", {"-gray", "-r", std::to_string(kDpi), pdf, dir.file("seite")}, dir);
  ASSERT_EQ(render.status, 0) << render.err;
  const std::vector<std::string> page = PgmRows(ReadFileBytes(dir.file("seite-1.pgm")));
  ASSERT_GT(page.size(), 3000u);  // an A4 page at 300 dpi

  // The top marks: the first black row is the top of their crosses.
  const SheetGeometry g = GeometryFor({kDpi, 6, false, true});
  std::size_t first = 0;
  while (first < page.size() && page[first].find('1') == std::string::npos) ++first;
  ASSERT_LT(first, page.size());
  const std::vector<double> middles =
      MarkMiddles(page, first, static_cast<std::size_t>(2 * g.markArm + 1));
  ASSERT_EQ(middles.size(), 4u) << "row " << first;
  // The left marks of the two copies lie a cell and a gap apart: the board, its marks on both
  // sides and the gap, in millimetres on the page.
  const std::vector<uint8_t> reference = Converted(top);
  const double expectedDots = static_cast<double>(Get32(reference, 18) + 2 * g.margin + g.gap);
  const double measuredMm = (middles[2] - middles[0]) * 25.4 / kDpi;
  EXPECT_NEAR(measuredMm, expectedDots * 25.4 / kDpi, 25.4 / kDpi);
  // And as the user reckons it: 640 dots, twice 3 + 5 mm of marks, a 6 mm gap. At 300 dpi
  // the mark's sizes are whole dots (8 mm of marks come out as 96 dots, 8,13 mm).
  EXPECT_NEAR(measuredMm, 640 * 25.4 / kDpi + 2 * 8 + 6, 0.5);
  // Each board's own marks lie its width and twice the mark's reach apart.
  EXPECT_NEAR((middles[1] - middles[0]), 640 + 2 * (g.markGap + g.markArm) + 1, 1.0);
}

TEST_F(SheetCommand, TurnsThePaperForABoardThatFitsOnlyAcross) {
  // 2816 dots are 238 mm: wider than the upright area, narrower than the turned one.
  const std::string wide = dir.file("breit.bmp");
  WriteFileBytes(wide, MakeBmp(Stripes(2816, 120, 2)));
  const std::string out = dir.file("quer.bmp");
  auto r = RunPcbprint(Sheet({wide, "--bmp", out}), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint8_t> sheet = ReadFileBytes(out);
  EXPECT_EQ(Get32(sheet, 22), kAreaWidth);  // the BMP lies as it was laid out: across
  EXPECT_GE(Get32(sheet, 18), kAreaHeight);

  // Printed, the turned sheet goes onto the upright page: the board runs down the page.
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  }
  if (kAddressSanitizer) ::setenv("ASAN_OPTIONS", "detect_leaks=0", 0);
  const std::string pdf = dir.file("quer.pdf");
  r = RunPcbprint(Sheet({wide, "--pdf", pdf}), dir);
  if (r.err.find("Qt-Oberfläche") != std::string::npos) GTEST_SKIP() << "no Qt module: " << r.err;
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(RunProgram("pdftoppm", {"-gray", "-r", "75", pdf, dir.file("quer")}, dir).status, 0);
  const std::vector<std::string> page = PgmRows(ReadFileBytes(dir.file("quer-1.pgm")));
  ASSERT_GT(page.size(), page.at(0).size());  // an upright page
  std::size_t top = page.size(), bottom = 0, left = page[0].size(), right = 0;
  for (std::size_t y = 0; y < page.size(); ++y) {
    const std::size_t first = page[y].find('1');
    if (first == std::string::npos) continue;
    top = std::min(top, y);
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, page[y].rfind('1'));
  }
  ASSERT_LT(top, bottom);
  // 238 mm of board and its marks down the page at 75 dpi, well under a third of that across.
  EXPECT_GT(bottom - top, 700u);
  EXPECT_LT(right - left, 250u);
}

struct BadCall {
  const char* what;
  std::vector<std::string> tail;  // after the common settings; OUT is the output file
  int status;
  const char* message;
};

TEST_F(SheetCommand, GerberLayersOfOneOutlineMakeAPocket) {
  const auto write = [&](const std::string& name, const std::string& text) {
    const std::string path = dir.file(name);
    WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    return path;
  };
  const std::string head = "%FSLAX36Y36*%\n%MOMM*%\n";
  const std::string outline = write("rand.gbr", head + "%ADD10C,0.1*%\nD10*\nX0Y0D02*\n"
                                    "X20000000Y0D01*\nX20000000Y10000000D01*\n"
                                    "X0Y10000000D01*\nX0Y0D01*\nM02*\n");
  // The two layers reach different extents; only the outline gives them one size.
  const std::string front =
      write("vorn.gbr", head + "%ADD10C,2*%\nD10*\nX5000000Y5000000D03*\nM02*\n");
  const std::string back = write("hinten.gbr", head + "%ADD10C,3*%\nD10*\n"
                                 "X14000000Y4000000D03*\nX16000000Y7000000D03*\nM02*\n");
  const std::vector<std::string> common{"sheet", "--set", "DotProInch=300", "--set",
                                        "LoopAnzahlE=1", "--set", "Dreh90Grad=0"};
  const auto run = [&](std::vector<std::string> tail) {
    std::vector<std::string> a = common;
    a.insert(a.end(), tail.begin(), tail.end());
    return RunPcbprint(a, dir);
  };
  const std::string out = dir.file("tasche.bmp");
  const auto apart = run({front, back, "--pocket", "--bmp", out});
  EXPECT_EQ(apart.status, 1);
  EXPECT_NE(apart.err.find("gleicher Größe"), std::string::npos) << apart.err;
  // Before the first input for both, or after each for its own.
  for (const auto& tail : {std::vector<std::string>{"--outline", outline, front, back},
                           std::vector<std::string>{front, "--outline", outline, back,
                                                    "--outline", outline}}) {
    std::vector<std::string> args = tail;
    args.insert(args.end(), {"--pocket", "--bmp", out});
    const auto r = run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Bogen mit 2 Platinen"), std::string::npos) << r.err;
  }
}

TEST_F(SheetCommand, RefusesWhatIsWrongAndWritesNothing) {
  WriteFileBytes(dir.file("klein.bmp"), MakeBmp(Stripes(320, 200, 1)));
  // 296 x 212 mm: too large for the area either way round.
  WriteFileBytes(dir.file("riesig.bmp"), MakeBmp(Stripes(3500, 2500, 1)));
  const std::vector<BadCall> calls{
      {"missing entry", {top, dir.file("fehlt.bmp"), "--bmp", "OUT"}, 1, "fehlt.bmp"},
      {"settings file", {top, "--settings", dir.file("keine.ini"), "--bmp", "OUT"}, 1,
       "keine.ini: Konfig Datei kann nicht geöffnet werden"},
      {"copies 0", {top, "--copies", "0", "--bmp", "OUT"}, 2, "--copies nimmt 1 bis 100: 0"},
      {"copies 101", {top, "--copies", "101", "--bmp", "OUT"}, 2, "--copies nimmt 1 bis 100"},
      {"copies first", {"--copies", "2", top, "--bmp", "OUT"}, 2, "gehört hinter eine EINGABE"},
      {"paper", {top, "--paper", "A5x", "--bmp", "OUT"}, 2, "keine Papiergröße: A5x"},
      {"paper zero", {top, "--paper", "0x200", "--bmp", "OUT"}, 2, "keine Papiergröße"},
      {"gap", {top, "--gap", "-1", "--bmp", "OUT"}, 2, "--gap nimmt 0 bis 100 mm: -1"},
      {"no output", {top}, 2, "genau eines von --printer, --pdf und --bmp"},
      {"one pocket entry", {top, "--pocket", "--bmp", "OUT"}, 2, "genau zwei Einträge"},
      {"pocket sizes", {top, dir.file("klein.bmp"), "--pocket", "--bmp", "OUT"}, 1,
       "gleicher Größe: oben.bmp"},
      {"nothing fits", {dir.file("riesig.bmp"), "--bmp", "OUT"}, 1, "Passt nicht aufs Papier"},
      {"resolutions", {top, bottom, "--set", "DotProInch=600", "--bmp", "OUT"}, 1,
       "oben.bmp mit 300 DPI, unten.bmp mit 600 DPI"},
  };
  const std::string out = dir.file("bogen.bmp");
  for (const BadCall& call : calls) {
    std::vector<std::string> tail = call.tail;
    for (std::string& arg : tail) {
      if (arg == "OUT") arg = out;
    }
    const auto r = RunPcbprint(Sheet(tail), dir);
    EXPECT_EQ(r.status, call.status) << call.what << ": " << r.err;
    EXPECT_NE(r.err.find(call.message), std::string::npos) << call.what << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(out)) << call.what;
  }
}

TEST_F(SheetCommand, NamesTheCopiesLeftOut) {
  const std::string out = dir.file("bogen.bmp");
  const auto r = RunPcbprint(Sheet({top, "--copies", "40", "--label", "Test", "--bmp", out}), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const SheetLayout layout = Layout(640, Get32(Converted(top), 22), 40, false,
                                    {kAreaWidth, kAreaHeight});
  ASSERT_LT(layout.boards.size(), 39u);
  // The copies left out in one line, from the first that did not fit.
  EXPECT_NE(r.err.find("Hinweis: nicht auf dem Bogen: oben.bmp (Kopien " +
                       std::to_string(layout.boards.size() + 1) + " bis 40 von 40)\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("Hinweis", r.err.find("Hinweis") + 1), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Bogen mit " + std::to_string(layout.boards.size()) + " Platinen"),
            std::string::npos)
      << r.err;
}

TEST_F(SheetCommand, AStopRequestEndsTheSheetBetweenStages) {
  WindowModel settings;
  PutStartValues(settings);
  for (const auto& [control, text] : std::vector<std::pair<Control, const char*>>{
           {Control::DotProInch, "300"}, {Control::Breite, "0"}, {Control::Hoehe, "0"},
           {Control::LoopAnzahlE, "1"}}) {
    settings.setText(control, text);
  }
  settings.setChecked(Control::WeissLoeschen, false);
  SheetRequest request;
  request.entries.push_back({settings, top, 2, ""});
  request.paper = kPaperA4;
  std::vector<std::string> said;
  const SayLine say = [&said](const std::string& line) { said.push_back(line); };
  ASSERT_TRUE(BuildSheet(request, kDpi, std::nullopt, say));
  std::stop_source stop;
  stop.request_stop();
  said.clear();
  EXPECT_FALSE(BuildSheet(request, kDpi, std::nullopt, say, stop.get_token()));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("Abgebrochen"), std::string::npos) << said[0];
}

}  // namespace
}  // namespace pcb
