// How the print command and its passes hand each setting to its stage, and in which order the
// stages run: every row changes one setting of a job and draws the picture that setting must
// give. A stage left out, a setting read from the wrong box, two limits exchanged or two stages
// run the other way round each make some row fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "form/window_model.h"
#include "job/print_command.h"
#include "bmp_fixture.h"
#include "scratch_files.h"
#include "session_harness.h"

namespace pcb {
namespace {

using Setup = void (*)(WindowModel&);

// The result file as a picture: every dot of its rows, the white pad columns included, and its
// resolution.
struct Result {
  std::vector<std::string> rows;
  uint32_t pixelsPerMetre = 0;
  bool operator==(const Result&) const = default;
};

void PrintTo(const Result& r, std::ostream* out) {
  *out << r.pixelsPerMetre << " pixels per metre";
  for (const std::string& row : r.rows) *out << "\n    " << row;
}

// One print command on the board, from the plain job with `base` and then `change` applied.
Result RunJob(const std::vector<std::string>& board, Setup base, Setup change) {
  test::ScratchFolder dir;
  test::SessionHarness h;
  h.plainJob();
  if (base != nullptr) base(h.window);
  if (change != nullptr) change(h.window);
  test::WriteFileBytes(dir.file("in.bmp"), test::MakeBmp(board));
  h.ui.openAnswer = dir.file("in.bmp");
  h.ui.saveAnswer = dir.file("out.bmp");
  EXPECT_EQ(BMPDruckenClick(h.session), PassOutcome::Saved) << h.lastMessage();
  const std::vector<uint8_t> bmp = test::ReadFileBytes(dir.file("out.bmp"));
  if (bmp.size() < 62) return {};
  return {test::ResultRows(bmp, test::Get32(bmp, 18)), test::Get32(bmp, 38)};
}

// The drawn picture as the result file holds it: each row padded with white to whole 64-dot
// words.
Result AsSaved(std::vector<std::string> rows, uint32_t pixelsPerMetre) {
  const std::size_t width = rows.empty() ? 0 : (rows.front().size() + 63) / 64 * 64;
  for (std::string& row : rows) row.resize(width, '0');
  return {std::move(rows), pixelsPerMetre};
}

// Bases shared by several rows.
void WideningBy3(WindowModel& w) {  // runs shorter than 3 grow, over gaps wider than 1
  w.setText(Control::MinimumPixelE, "3");
  w.setText(Control::MinimumPixelAbstandE, "1");
  w.setText(Control::AnzahlT, "1");
}
void VerticalWideningBy3(WindowModel& w) {
  WideningBy3(w);
  w.setItemIndex(Control::PixelSetMode, 0);
}
void HorizontalWideningBy3(WindowModel& w) {
  WideningBy3(w);
  w.setItemIndex(Control::PixelSetMode, 1);
}
void BothAtOnceWideningBy3(WindowModel& w) {
  WideningBy3(w);
  w.setItemIndex(Control::PixelSetMode, 2);
}
void TwoAlternatingCallsBy3(WindowModel& w) {  // vertical, then horizontal
  VerticalWideningBy3(w);
  w.setText(Control::AnzahlT, "2");
}
void HorizontalWideningBy4(WindowModel& w) {
  w.setItemIndex(Control::PixelSetMode, 1);
  w.setText(Control::MinimumPixelE, "4");
  w.setText(Control::MinimumPixelAbstandE, "1");
  w.setText(Control::AnzahlT, "1");
}
void SmoothingOnce(WindowModel& w) { w.setText(Control::WeissePixelUebernehmenT, "1"); }
void SmoothingOnceNoCornerRules(WindowModel& w) {
  SmoothingOnce(w);
  for (Control c : {Control::Glaetten1, Control::Glaetten2, Control::Glaetten3, Control::Glaetten4})
    w.setChecked(c, false);
}
void TargetInInches(WindowModel& w, const char* breite, const char* hoehe) {
  w.setText(Control::Breite, breite);
  w.setText(Control::Hoehe, hoehe);
  w.setText(Control::DotProInch, "20");  // 787 pixels per metre
}
void FiveByFive(WindowModel& w) { TargetInInches(w, "0.25", "0.25"); }  // from 5 x 5: as it is
void TenByTen(WindowModel& w) { TargetInInches(w, "0.5", "0.5"); }      // from 5 x 5: doubled

// Boards.
const std::vector<std::string> kFlag = {
    "11100",
    "10000",
    "10010",
    "00000",
};
const std::vector<std::string> kDot5 = {
    "00000",
    "00000",
    "00100",
    "00000",
    "00000",
};
const std::vector<std::string> kDot9 = {
    "000000000",
    "000000000",
    "000000000",
    "000010000",
    "000000000",
    "000000000",
    "000000000",
};
// A bar two dots wide that widening makes four wide, a strip two rows high that widening does
// not touch, and a block that every limit of 2 keeps.
const std::vector<std::string> kBarStripBlock = {
    "0001100000",
    "0001100000",
    "0001100000",
    "0001100000",
    "0000000000",
    "1111011110",
    "1111011110",
    "1111000000",
};
// Each column holds a run of three; only the middle row is wider than two.
const std::vector<std::string> kComb = {
    "0101",
    "0101",
    "1111",
    "1010",
    "1010",
};
const std::vector<std::string> kCornerRule1 = {"00001", "00001", "00001", "11111"};
const std::vector<std::string> kCornerRule2 = {"10000", "10000", "10000", "11111"};
const std::vector<std::string> kCornerRule3 = {"11111", "00001", "00001", "00001"};
const std::vector<std::string> kCornerRule4 = {"11111", "10000", "10000", "10000"};
const std::vector<std::string> kRing = {"00000", "01110", "01010", "01110", "00000"};
const std::vector<std::string> kPad = {
    "0000000", "0111110", "0111110", "0110110", "0111110", "0111110", "0000000",
};
// Gaps of one dot: one in a row whose clearing closes the way for the column below it, one in
// a column on the right.
const std::vector<std::string> kCrossedGaps = {
    "000100001",
    "000100001",
    "000100001",
    "000000001",
    "110111100",
    "000100001",
    "000100001",
};
const std::vector<std::string> kTieGap = {
    "1110111",
    "1000000",
};
const std::vector<std::string> kMargins = {
    "000000000000",
    "001100000010",
    "001000000000",
    "000000000000",
};
const std::vector<std::string> kLines10 = {  // a column at x = 3 and a row at y = 7
    "0001000000", "0001000000", "0001000000", "0001000000", "0001000000",
    "0001000000", "0001000000", "1111111111", "0001000000", "0001000000",
};

struct WiringRow {
  const char* what;
  std::vector<std::string> board;
  Setup base;    // on top of the plain job; nullptr: the plain job itself
  Setup change;  // the one setting this row is about
  std::vector<std::string> expected;
  uint32_t pixelsPerMetre = 35433;  // 900 dots per inch
};

const WiringRow kRows[] = {
    // Spike separation runs first: the separated corner leaves a single dot in column 0 that
    // the first short-run removal then takes; run later, it would find both runs two long.
    {"SpitzenTrennen, before the first short-run removal", {"01", "01", "10", "10"},
     [](WindowModel& w) { w.setText(Control::SauberMinTVor, "1"); },
     [](WindowModel& w) { w.setChecked(Control::SpitzenTrennen, true); },
     {"01", "01", "00", "00"}},

    // Columns first: every column run is three long, so only the narrow rows go afterwards;
    // rows first would shorten every column to one dot and clear the board.
    {"SauberMinTVor, columns before rows", kComb, nullptr,
     [](WindowModel& w) { w.setText(Control::SauberMinTVor, "2"); },
     {"0000", "0000", "1111", "0000", "0000"}},
    {"SauberMinT, columns before rows", kComb, nullptr,
     [](WindowModel& w) { w.setText(Control::SauberMinT, "2"); },
     {"0000", "0000", "1111", "0000", "0000"}},

    // The two limits sit on either side of the widening: before it the bar is still two wide
    // and goes; after it the bar is four wide and stays, while the low strip goes either way.
    {"SauberMinTVor, before the widening", kBarStripBlock, HorizontalWideningBy4,
     [](WindowModel& w) { w.setText(Control::SauberMinTVor, "2"); },
     {
         "0000000000",
         "0000000000",
         "0000000000",
         "0000000000",
         "0000000000",
         "1111000000",
         "1111000000",
         "1111000000",
     }},
    {"SauberMinT, after the widening", kBarStripBlock, HorizontalWideningBy4,
     [](WindowModel& w) { w.setText(Control::SauberMinT, "2"); },
     {
         "0011110000",
         "0011110000",
         "0011110000",
         "0011110000",
         "0000000000",
         "1111000000",
         "1111000000",
         "1111000000",
     }},

    // Widening a single dot: along a row it gains its before dot, then its after dot; down a
    // column the dot, having only white below it, grows downwards once.
    {"PixelSetMode Horizontal", kDot9, WideningBy3,
     [](WindowModel& w) { w.setItemIndex(Control::PixelSetMode, 1); },
     {
         "000000000",
         "000000000",
         "000000000",
         "000111000",
         "000000000",
         "000000000",
         "000000000",
     }},
    {"PixelSetMode Vertikal", kDot9, WideningBy3,
     [](WindowModel& w) { w.setItemIndex(Control::PixelSetMode, 0); },
     {
         "000000000",
         "000000000",
         "000000000",
         "000010000",
         "000010000",
         "000000000",
         "000000000",
     }},
    {"PixelSetMode H-V, MinimumPixelE cycles", kDot9, WideningBy3,
     [](WindowModel& w) { w.setItemIndex(Control::PixelSetMode, 2); },
     {
         "000000000",
         "000000000",
         "000000000",
         "000111000",
         "000111000",
         "000000000",
         "000000000",
     }},
    {"AnzahlT 2: vertical, then horizontal", kDot9,
     VerticalWideningBy3,
     [](WindowModel& w) { w.setText(Control::AnzahlT, "2"); },
     {
         "000000000",
         "000000000",
         "000000000",
         "000111000",
         "000111000",
         "000000000",
         "000000000",
     }},
    {"VertikalAus, alternating calls", kDot9,
     TwoAlternatingCallsBy3,
     [](WindowModel& w) { w.setChecked(Control::VertikalAus, true); },
     {
         "000000000",
         "000000000",
         "000000000",
         "000111000",
         "000000000",
         "000000000",
         "000000000",
     }},
    {"HorizontalAus, alternating calls", kDot9,
     TwoAlternatingCallsBy3,
     [](WindowModel& w) { w.setChecked(Control::HorizontalAus, true); },
     {
         "000000000",
         "000000000",
         "000000000",
         "000010000",
         "000010000",
         "000000000",
         "000000000",
     }},
    {"VertikalAus, H-V", kDot9,
     BothAtOnceWideningBy3,
     [](WindowModel& w) { w.setChecked(Control::VertikalAus, true); },
     {
         "000000000",
         "000000000",
         "000000000",
         "000111000",
         "000000000",
         "000000000",
         "000000000",
     }},
    {"HorizontalAus, H-V", kDot9,
     BothAtOnceWideningBy3,
     [](WindowModel& w) { w.setChecked(Control::HorizontalAus, true); },
     {
         "000000000",
         "000000000",
         "000000000",
         "000010000",
         "000010000",
         "000000000",
         "000000000",
     }},
    {"MinimumPixelE 5, widening", kDot9,
     HorizontalWideningBy3,
     [](WindowModel& w) { w.setText(Control::MinimumPixelE, "5"); },
     {
         "000000000",
         "000000000",
         "000000000",
         "001111100",
         "000000000",
         "000000000",
         "000000000",
     }},
    // Two dots before the run are not more than a distance of 2: the run grows after itself.
    {"MinimumPixelAbstandE 2", {"0000000000", "0010000000", "0000000000"},
     HorizontalWideningBy3,
     [](WindowModel& w) { w.setText(Control::MinimumPixelAbstandE, "2"); },
     {"0000000000", "0011100000", "0000000000"}},
    // The before dot is too close to the edge; exact widening then waits for an after pass.
    {"Genausetzen, along the rows", {"0000000000", "0100000000", "0000000000"},
     HorizontalWideningBy3,
     [](WindowModel& w) { w.setChecked(Control::Genausetzen, true); },
     {"0000000000", "0110000000", "0000000000"}},
    // Down a column the first run counts its gap before from above the top row; the exact
    // run waits for an after pass there too, and the long run below stays as it is.
    {"Genausetzen, down the columns",
     {"010", "000", "000", "000", "000", "000", "010", "010", "010", "000"},
     VerticalWideningBy3,
     [](WindowModel& w) { w.setChecked(Control::Genausetzen, true); },
     {"010", "010", "000", "000", "000", "000", "010", "010", "010", "000"}},

    // Smoothing.
    {"WeissePixelUebernehmenT 1 closes a ring (KreisZu)", kRing, nullptr, SmoothingOnce,
     {"00000", "01110", "01110", "01110", "00000"}},
    {"WeissePixelUebernehmenT 2: two steps of fillet", kCornerRule1, SmoothingOnce,
     [](WindowModel& w) { w.setText(Control::WeissePixelUebernehmenT, "2"); },
     {"00001", "00011", "00111", "11111"}},
    {"Glaetten1 alone", kCornerRule1, SmoothingOnceNoCornerRules,
     [](WindowModel& w) { w.setChecked(Control::Glaetten1, true); },
     {"00001", "00001", "00011", "11111"}},
    {"Glaetten2 alone", kCornerRule2, SmoothingOnceNoCornerRules,
     [](WindowModel& w) { w.setChecked(Control::Glaetten2, true); },
     {"10000", "10000", "11111", "11111"}},
    {"Glaetten3 alone", kCornerRule3, SmoothingOnceNoCornerRules,
     [](WindowModel& w) { w.setChecked(Control::Glaetten3, true); },
     {"11111", "00011", "00011", "00011"}},
    {"Glaetten4 alone", kCornerRule4, SmoothingOnceNoCornerRules,
     [](WindowModel& w) { w.setChecked(Control::Glaetten4, true); },
     {"11111", "11111", "11111", "11111"}},
    {"KreisZu off opens the hole of a pad", kPad, SmoothingOnceNoCornerRules,
     [](WindowModel& w) { w.setChecked(Control::KreisZu, false); },
     {"0000000", "0111110", "0100010", "0100010", "0100010", "0111110", "0000000"}},
    // The second short-run removal takes the dot under the notch before smoothing could fill
    // the notch and so save the dot.
    {"SauberMinT, before smoothing", {"000", "101", "111"}, SmoothingOnce,
     [](WindowModel& w) { w.setText(Control::SauberMinT, "1"); },
     {"000", "101", "101"}},

    // White widening. The clearing of the left run's last dot would make a corner that
    // smoothing fills: smoothing must come first.
    {"MinimumWeissT 2, after smoothing", {"0000000", "1110111", "1110000"}, SmoothingOnce,
     [](WindowModel& w) { w.setText(Control::MinimumWeissT, "2"); },
     {"0000000", "1100111", "1110000"}},
    // Rows first: the row gap takes the top dot of the lower column run, which leaves that
    // column's gap two wide; the column on the right gives up its upper run's last dot.
    {"MinimumWeissT 2, rows before columns", kCrossedGaps, nullptr,
     [](WindowModel& w) { w.setText(Control::MinimumWeissT, "2"); },
     {
         "000100001",
         "000100001",
         "000100001",
         "000000000",
         "110011100",
         "000100001",
         "000100001",
     }},
    {"MinimumWeissT 5 with MinimumPixelE 1", {"11111111011111111"},
     [](WindowModel& w) { w.setText(Control::MinimumPixelE, "1"); },
     [](WindowModel& w) { w.setText(Control::MinimumWeissT, "5"); }, {"11111100011111111"}},
    {"MinimumPixelE 8, white widening", {"11111111011111111"},
     [](WindowModel& w) {
       w.setText(Control::MinimumWeissT, "5");
       w.setText(Control::MinimumPixelE, "1");
     },
     [](WindowModel& w) { w.setText(Control::MinimumPixelE, "8"); }, {"11111110001111111"}},

    // Mirroring comes after the white widening, whose tie goes to the left run.
    {"Spiegeln, after white widening", kTieGap,
     [](WindowModel& w) { w.setText(Control::MinimumWeissT, "2"); },
     [](WindowModel& w) { w.setChecked(Control::Spiegeln, true); }, {"1110011", "0000001"}},
    {"Dreh90Grad, clockwise", kFlag, nullptr,
     [](WindowModel& w) { w.setChecked(Control::Dreh90Grad, true); },
     {"0111", "0001", "0001", "0100", "0000"}},
    {"Spiegeln, before the quarter turn", kFlag,
     [](WindowModel& w) { w.setChecked(Control::Dreh90Grad, true); },
     [](WindowModel& w) { w.setChecked(Control::Spiegeln, true); },
     {"0000", "0100", "0001", "0001", "0111"}},
    {"Invers", kFlag, nullptr, [](WindowModel& w) { w.setChecked(Control::Invers, true); },
     {"00011", "01111", "01101", "11111"}},

    // Trimming.
    {"WeissLoeschen", kMargins, nullptr,
     [](WindowModel& w) { w.setChecked(Control::WeissLoeschen, true); },
     {"110000001", "100000000"}},
    {"NurModulo8Pixel, before trimming", kMargins,
     [](WindowModel& w) { w.setChecked(Control::WeissLoeschen, true); },
     [](WindowModel& w) { w.setChecked(Control::NurModulo8Pixel, true); }, {"11", "10"}},
    {"Invers, also for trimming", {"11111", "10011", "10111", "11111"},
     [](WindowModel& w) { w.setChecked(Control::WeissLoeschen, true); },
     [](WindowModel& w) { w.setChecked(Control::Invers, true); }, {"11", "10"}},

    // The loop: every pass runs the stages again, on the result of the one before, which is
    // 64 dots wide; only the first pass mirrors and inverts.
    {"LoopAnzahlE 2 smooths twice", kCornerRule1, SmoothingOnce,
     [](WindowModel& w) { w.setText(Control::LoopAnzahlE, "2"); },
     {"00001", "00011", "00111", "11111"}},
    {"Spiegeln, first pass of a loop only", kFlag,
     [](WindowModel& w) { w.setText(Control::LoopAnzahlE, "2"); },
     [](WindowModel& w) { w.setChecked(Control::Spiegeln, true); },
     {"00111", "00001", "01001", "00000"}},
    {"Invers, first pass of a loop only", kFlag,
     [](WindowModel& w) { w.setText(Control::LoopAnzahlE, "2"); },
     [](WindowModel& w) { w.setChecked(Control::Invers, true); },
     {"00011", "01111", "01101", "11111"}},

    // Resampling. Doubled with rounding, dot x takes column (x + 1) / 2; truncated, x / 2.
    {"RundungsModusHorizont Nicht runden", kDot5, TenByTen,
     [](WindowModel& w) { w.setItemIndex(Control::RundungsModusHorizont, 0); },
     {
         "0000000000",
         "0000000000",
         "0000000000",
         "0000110000",
         "0000110000",
         "0000000000",
         "0000000000",
         "0000000000",
         "0000000000",
         "0000000000",
     },
     787},
    {"RundungsModusVertikal Nicht runden", kDot5, TenByTen,
     [](WindowModel& w) { w.setItemIndex(Control::RundungsModusVertikal, 0); },
     {
         "0000000000",
         "0000000000",
         "0000000000",
         "0000000000",
         "0001100000",
         "0001100000",
         "0000000000",
         "0000000000",
         "0000000000",
         "0000000000",
     },
     787},
    // Halved, dot x samples column 2x only; the check boxes add a neighbour that finds the lines.
    {"X_Plus", kLines10, [](WindowModel& w) { TargetInInches(w, "0.25", "0.25"); },
     [](WindowModel& w) { w.setChecked(Control::X_Plus, true); },
     {"01000", "01000", "01000", "01000", "01000"}, 787},
    {"X_Minus", kLines10, [](WindowModel& w) { TargetInInches(w, "0.25", "0.25"); },
     [](WindowModel& w) { w.setChecked(Control::X_Minus, true); },
     {"00100", "00100", "00100", "00100", "00100"}, 787},
    {"Y_Plus", kLines10, [](WindowModel& w) { TargetInInches(w, "0.25", "0.25"); },
     [](WindowModel& w) { w.setChecked(Control::Y_Plus, true); },
     {"00000", "00000", "00000", "11111", "00000"}, 787},
    {"Y_Minus", kLines10, [](WindowModel& w) { TargetInInches(w, "0.25", "0.25"); },
     [](WindowModel& w) { w.setChecked(Control::Y_Minus, true); },
     {"00000", "00000", "00000", "00000", "11111"}, 787},

    // The size texts.
    {"Breite", kDot5, FiveByFive, [](WindowModel& w) { w.setText(Control::Breite, "0.5"); },
     {"0000000000", "0000000000", "0001100000", "0000000000", "0000000000"}, 787},
    {"Hoehe", kDot5, FiveByFive, [](WindowModel& w) { w.setText(Control::Hoehe, "0.5"); },
     {"00000", "00000", "00000", "00100", "00100", "00000", "00000", "00000", "00000", "00000"},
     787},
    {"BrKorrekturT", kDot5, FiveByFive,
     [](WindowModel& w) { w.setText(Control::BrKorrekturT, "2"); },
     {"0000000000", "0000000000", "0001100000", "0000000000", "0000000000"}, 787},
    {"HoKorrekturT", kDot5, FiveByFive,
     [](WindowModel& w) { w.setText(Control::HoKorrekturT, "2"); },
     {"00000", "00000", "00000", "00100", "00100", "00000", "00000", "00000", "00000", "00000"},
     787},
    {"DotProInch 40", kDot5, FiveByFive,
     [](WindowModel& w) { w.setText(Control::DotProInch, "40"); },
     {
         "0000000000",
         "0000000000",
         "0000000000",
         "0001100000",
         "0001100000",
         "0000000000",
         "0000000000",
         "0000000000",
         "0000000000",
         "0000000000",
     },
     1574},
    {"DotProInch 0 reads as 300", kFlag, nullptr,
     [](WindowModel& w) { w.setText(Control::DotProInch, "0"); }, kFlag, 11811},
    // 6.5 mm at 20 dots per inch are 5.1 dots; 6.5 inches would be 130.
    {"MM_INCH MM", kDot5, [](WindowModel& w) { TargetInInches(w, "6.5", "6.5"); },
     [](WindowModel& w) { w.setItemIndex(Control::MM_INCH, 0); }, kDot5, 787},
};

TEST(PassWiring, EachSettingReachesItsStageInItsPlace) {
  for (const WiringRow& row : kRows) {
    SCOPED_TRACE(row.what);
    const Result expected = AsSaved(row.expected, row.pixelsPerMetre);
    EXPECT_EQ(RunJob(row.board, row.base, row.change), expected);
    // Without the change the board must come out otherwise, or the row would prove nothing.
    EXPECT_NE(RunJob(row.board, row.base, nullptr), expected);
  }
}

// The start values, but for the size: four passes that each trim the white border and turn the
// picture, so that the last one comes out upright and only as large as its ink. The speck goes
// in the first removal, the strip of nine rows in the second, and the notch and the hole of the
// block are filled; the block, ten rows and more on every side of them, stays.
TEST(PassWiring, TheStartValuesMakeTheDefaultJob) {
  std::vector<std::string> board = test::Blank(28, 37);
  const auto fill = [&board](std::size_t x, std::size_t y, std::size_t w, std::size_t h) {
    for (std::size_t row = y; row < y + h; ++row) std::fill_n(board[row].begin() + x, w, '1');
  };
  fill(2, 2, 24, 21);           // the block
  board[2][2 + 12] = '0';       // a notch in its top edge
  board[2 + 10][2 + 11] = '0';  // a hole inside it
  fill(2 + 5, 2 + 22, 1, 1);    // a speck
  fill(2, 2 + 24, 24, 9);       // the strip
  test::ScratchFolder dir;
  test::SessionHarness h;
  h.window.setText(Control::Breite, "0");
  test::WriteFileBytes(dir.file("in.bmp"), test::MakeBmp(board));
  h.ui.openAnswer = dir.file("in.bmp");
  h.ui.saveAnswer = dir.file("out.bmp");
  ASSERT_EQ(BMPDruckenClick(h.session), PassOutcome::Saved) << h.lastMessage();
  const std::vector<uint8_t> bmp = test::ReadFileBytes(dir.file("out.bmp"));
  ASSERT_GE(bmp.size(), 62u);
  EXPECT_EQ((Result{test::ResultRows(bmp, test::Get32(bmp, 18)), test::Get32(bmp, 38)}),
            AsSaved(std::vector<std::string>(21, std::string(24, '1')), 35433));
}

}  // namespace
}  // namespace pcb
