/*
 * Checks how a finished raster reaches the printer: the centred rectangle it is stretched into,
 * the check that this rectangle fits the printable area, and the passes run by PrintResult and
 * PrintCalibrationPage. The rectangle and fit tests call their functions directly with made-up
 * device values. The pass tests use the PrintResultTest fixture, whose fake pump, print system and
 * print job write into one shared Recording, so the order of calls across them can be compared. In
 * those tests choose() must run before session(), because it builds both the fake printer system
 * and the session that uses it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "filters/mirror_turn.h"
#include "form/number_text.h"
#include "job/calibration.h"
#include "job/print_system.h"
#include "job/printing.h"
#include "job/session.h"
#include "picture_io/result_bitmap.h"
#include "raster_text.h"

namespace pcb {
namespace {

// The encoded result as the bytes a print job records.
std::vector<uint8_t> Encoded(const MonoRaster& raster, uint32_t dotsPerInch) {
  // Uses the same encoder as the expected side of a comparison, so a test can check a whole job at
  // once. The byte layout itself is checked on its own in PrintedBytesAreTheResultBitmap.
  const ByteBlock block = EncodeResultBitmapToMemory(raster, dotsPerInch);
  return {block.begin(), block.end()};
}

// ---------------------------------------------------------------------------------------------
// The rectangle

struct RectCase {
  const char* what;
  // Written in the order printable width, printable height, pixels per inch across, pixels per
  // inch down.
  PrinterDeviceValues device;
  // The width is that of the encoded bitmap, pad columns included, so 2744 dots of raster appear
  // here as 2752.
  uint32_t bmpWidth, bmpHeight, dotsPerInch;
  PrintRect expected;
};

// Each side is half the area minus half the length, both halves cut to whole pixels. For 2752 dots
// at 900 dpi on 600 dpi the length is 1834 (from 1834.67), so left is 4800 / 2 - 1834 / 2 = 1483
// and right is 1483 + 1834 = 3317. The expected values keep these terms apart so that the
// arithmetic stays visible.
TEST(ComputePrintRect, CasesOfTheTable) {
  const RectCase cases[] = {
      {"equal resolutions: one dot per device pixel", {4800, 6600, 600, 600}, 2752, 2844, 600,
       {1024, 1878, 3776, 4722}},
      {"900 dpi result on a 600 dpi printer", {4800, 6600, 600, 600}, 2752, 2844, 900,
       {2400 - 917, 3300 - 948, 2400 - 917 + 1834, 3300 - 948 + 1896}},
      {"odd HORZRES 4961 and VERTRES 7017 halve down", {4961, 7017, 600, 600}, 2752, 2844, 900,
       {2480 - 917, 3508 - 948, 2480 - 917 + 1834, 3508 - 948 + 1896}},
      {"a turned 3000 x 2000 picture", {4961, 7016, 600, 600}, 2048, 3000, 600,
       {1456, 2008, 3504, 5008}},
      {"larger than the printable area: negative left and top", {1000, 1200, 600, 600}, 2752,
       2844, 300, {500 - 2752, 600 - 2844, 500 - 2752 + 5504, 600 - 2844 + 5688}},
      {"different resolutions across and down", {9921, 14031, 1200, 600}, 2752, 2844, 900,
       {4960 - 1834, 7015 - 948, 4960 - 1834 + 3669, 7015 - 948 + 1896}},
      {"1200 dpi device, 900 dpi result", {9921, 14031, 1200, 1200}, 2752, 2844, 900,
       {4960 - 1834, 7015 - 1896, 4960 - 1834 + 3669, 7015 - 1896 + 3792}},
      {"empty picture", {4800, 6600, 600, 600}, 0, 0, 900, {2400, 3300, 2400, 3300}},
  };
  for (const RectCase& c : cases) {
    const PrintRect r = ComputePrintRect(c.device, c.bmpWidth, c.bmpHeight, c.dotsPerInch);
    EXPECT_EQ(r.left, c.expected.left) << c.what;
    EXPECT_EQ(r.top, c.expected.top) << c.what;
    EXPECT_EQ(r.right, c.expected.right) << c.what;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.what;
  }
}

// The quotient is formed first, in extended precision, and the product truncated: where the
// exact product is whole, the rounding of the quotient decides. 300 / 7 × 21 stays 900 (in double
// precision it falls to 899); 300 / 9 × 15 gives 499 (double precision and exact arithmetic give
// 500). The default board keeps 1834 × 1896 on a 600 dpi printer.
TEST(ComputePrintRect, QuotientFirstInExtendedPrecision) {
  // One dot count serves as both width and height, and both resolutions are equal, so across and
  // down must give the same length.
  struct Case {
    int32_t perInch;
    uint32_t dots, dotsPerInch;
    int32_t length;
  };
  for (const Case& c : {Case{300, 21, 7, 900}, Case{300, 15, 9, 499}, Case{600, 2844, 900, 1896},
                        Case{600, 2752, 900, 1834}, Case{1200, 2844, 900, 3792}}) {
    // The area of 100000 pixels affects the position but not the length, and only lengths are
    // compared here.
    const PrintRect r =
        ComputePrintRect({100000, 100000, c.perInch, c.perInch}, c.dots, c.dots, c.dotsPerInch);
    EXPECT_EQ(r.right - r.left, c.length) << c.perInch << " / " << c.dotsPerInch << " x " << c.dots;
    EXPECT_EQ(r.bottom - r.top, c.length) << c.perInch << " / " << c.dotsPerInch << " x " << c.dots;
  }
}

// Wherever the exact product logPixels × dots / dpi is not a whole number it lies at least
// 1/dpi from one, far beyond the rounding of extended precision: there the length is its floor.
TEST(ComputePrintRect, LengthIsTheFloorOfTheExactProduct) {
  // A fixed seed repeats the same sequence on every run, so a failing combination comes back. Zero
  // dots are in the range, zero dpi is not, since dpi is the divisor.
  std::mt19937 random(5);
  std::uniform_int_distribution<uint32_t> dots(0, 65535);
  std::uniform_int_distribution<int32_t> logPixels(72, 4800);
  std::uniform_int_distribution<uint32_t> dpi(1, 4800);
  for (int i = 0; i < 20000; ++i) {
    const PrinterDeviceValues device{10000, 10000, logPixels(random), logPixels(random)};
    const uint32_t w = dots(random), h = dots(random), d = dpi(random);
    const PrintRect r = ComputePrintRect(device, w, h, d);
    const auto check = [&](int64_t length, int32_t perInch, uint32_t n) {
      // Whole-number arithmetic gives the exact product to compare with; the largest is 4800 x
      // 65535 = 314,568,000.
      const int64_t numerator = int64_t{perInch} * n;
      const int64_t floor = numerator / d;
      if (numerator % d != 0) {
        EXPECT_EQ(length, floor) << perInch << " " << n << " " << d;
      } else {
        // A whole product may come out one lower, because the quotient is rounded before it is
        // multiplied: 300 x 15 / 9 is exactly 500, yet the length is 499.
        EXPECT_TRUE(length == floor || length == floor - 1) << perInch << " " << n << " " << d;
      }
    };
    check(int64_t{r.right} - r.left, device.logPixelsX, w);
    check(int64_t{r.bottom} - r.top, device.logPixelsY, h);
    // Centred: the two margins of each direction differ by the odd device pixel at most, which
    // the left and top margins get; also when the picture is larger than the area.
    const int64_t marginLeft = r.left, marginRight = int64_t{device.horzRes} - r.right;
    const int64_t marginTop = r.top, marginBottom = int64_t{device.vertRes} - r.bottom;
    EXPECT_TRUE(marginLeft - marginRight == 0 || marginLeft - marginRight == 1) << w << " " << d;
    EXPECT_TRUE(marginTop - marginBottom == 0 || marginTop - marginBottom == 1) << h << " " << d;
  }
}

// ---------------------------------------------------------------------------------------------
// Printing through scripted dialogs

class NoFileDialogs final : public FileDialogs {
 public:
  // An empty optional stands for a dialog that gave no file name; the session needs file dialogs
  // to be built, but these tests work on rasters made in memory.
  std::optional<std::string> runOpenDialog(const FileDialogSetup&) override { return {}; }
  std::optional<std::string> runSaveDialog(const FileDialogSetup&) override { return {}; }
};

class NoQuestions final : public QuestionBox {
 public:
  bool askYesNo(std::string_view, std::string_view) override { return false; }
};

// Shared by reference among the fakes, so events from the pump, the print system and the job land
// in one sequence. An empty rect means that no job was printed, which is how tests tell a refused
// board from a sent one.
struct Recording {
  std::vector<std::string> events;
  std::vector<uint8_t> bitmap;
  std::optional<PrintRect> rect;
};

class CountingPump final : public MessagePump {
 public:
  explicit CountingPump(Recording& log) : log_(log) {}
  void processPendingMessages() override { log_.events.push_back("pump"); }

 private:
  Recording& log_;
};

// Stands in for the job that a confirmed print dialog returns. It logs the question for device
// values separately from the printing, so a test can show that a pass stopped between the two.
class RecordingJob final : public PrintJob {
 public:
  RecordingJob(Recording& log, PrinterDeviceValues device) : log_(log), device_(device) {}
  PrinterDeviceValues deviceValues() override {
    log_.events.push_back("device values");
    return device_;
  }
  void printStretched(std::span<const uint8_t> resultBitmap, const PrintRect& rect) override {
    log_.events.push_back("print");
    // The span does not own its bytes, so they are copied to remain comparable after the print
    // call has returned.
    log_.bitmap.assign(resultBitmap.begin(), resultBitmap.end());
    log_.rect = rect;
  }

 private:
  Recording& log_;
  PrinterDeviceValues device_;
};

// An empty chosen_ plays a cancelled dialog, which reaches the caller as a null job; otherwise a
// confirmed dialog hands out a new job with those device values.
class ScriptedPrintSystem final : public PrintSystem {
 public:
  ScriptedPrintSystem(Recording& log, std::optional<PrinterDeviceValues> chosen)
      : log_(log), chosen_(chosen) {}
  std::unique_ptr<PrinterHandle> openDefaultPrinter() override {
    log_.events.push_back("open default");
    return std::make_unique<PrinterHandle>();
  }
  std::unique_ptr<PrintJob> runPrintDialog() override {
    log_.events.push_back("print dialog");
    if (!chosen_) return nullptr;
    return std::make_unique<RecordingJob>(log_, *chosen_);
  }

 private:
  Recording& log_;
  std::optional<PrinterDeviceValues> chosen_;
};

class PrintResultTest : public ::testing::Test {
 protected:
  // Can be called again within a test: the printer system is replaced first, then the session is
  // rebuilt around it and the window texts are put back, undoing a swap made by an earlier pass.
  void choose(std::optional<PrinterDeviceValues> device) {
    printers_ = std::make_unique<ScriptedPrintSystem>(log, device);
    session_.emplace(
        Session{UserInterface{window_, dialogs_, questions_, pump_, *printers_}, {}, false});
    PutStartValues(window_);
    // The two sizes differ, and so do the two corrections, so that an exchange of either pair
    // shows in the window.
    window_.setText(Control::Breite, "3.05");
    window_.setText(Control::Hoehe, "3.16");
    window_.setText(Control::BrKorrekturT, "1.01");
    window_.setText(Control::HoKorrekturT, "0.99");
  }
  // Valid only after choose(), as the optional is empty until then.
  Session& session() { return *session_; }
  const std::string& status() const { return window_.text(Control::Meldung1); }
  const WindowModel& window() const { return window_; }
  WindowModel& mutableWindow() { return window_; }

  Recording log;

 private:
  WindowModel window_;
  NoFileDialogs dialogs_;
  NoQuestions questions_;
  CountingPump pump_{log};
  std::unique_ptr<ScriptedPrintSystem> printers_;
  // Declared last and so destroyed first, before the window, the dialogs and the printer system it
  // was built from.
  std::optional<Session> session_;
};

// A picture whose every row and column differs, so that a turn or a flip shows.
MonoRaster Pattern(uint32_t width, uint32_t height, uint32_t seed) {
  // Starts white, and a coin toss per pixel blackens about half of them. The same size and seed
  // give the same picture again.
  MonoRaster raster(width, height);
  std::mt19937 random(seed);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      if (random() & 1u) SetPixel(raster.row(y), x);
    }
  }
  return raster;
}

// In a BMP the 14-byte file header and the 4-byte size of the info header come before the width,
// which puts it at byte 18.
uint32_t WidthField(const std::vector<uint8_t>& bmp) { return test::Get32(bmp, 18); }

TEST_F(PrintResultTest, CancelledDialogPrintsNothing) {
  choose(std::nullopt);
  MonoRaster raster = Pattern(300, 200, 1);
  const MonoRaster before = raster;
  EXPECT_EQ(PrintResult(session(), raster, 900), PassOutcome::PrintDialogCancelled);
  EXPECT_EQ(status(), "Keinen Drucker ausgewählt");
  // The pump runs before the dialog opens, and no device values are asked for once the dialog has
  // been cancelled.
  EXPECT_EQ(log.events, (std::vector<std::string>{"pump", "print dialog"}));
  EXPECT_EQ(raster, before);
  EXPECT_EQ(window().text(Control::Breite), "3.05");
}

TEST_F(PrintResultTest, WiderThanTallIsTurnedAndTheSizeTextsSwap) {
  const PrinterDeviceValues device{4961, 7016, 600, 600};
  choose(device);
  MonoRaster raster = Pattern(3000, 2000, 2);
  // Taken beforehand, because PrintResult turns the caller's raster in place.
  const MonoRaster turned = QuarterTurn(raster);
  EXPECT_EQ(PrintResult(session(), raster, 600), PassOutcome::Printed);
  EXPECT_EQ(status(), "BMP Daten wurden an Drucker geschickt!");
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"pump", "print dialog", "device values", "print"}));

  EXPECT_EQ(raster, turned);
  // The turned picture is 2000 dots wide, which is 2000 / 8 = 250 bytes with no spare bits.
  EXPECT_EQ(raster.stride(), 250u);
  EXPECT_EQ(window().text(Control::Breite), "3.16");
  EXPECT_EQ(window().text(Control::Hoehe), "3.05");
  EXPECT_EQ(window().text(Control::BrKorrekturT), "0.99");
  EXPECT_EQ(window().text(Control::HoKorrekturT), "1.01");

  EXPECT_EQ(log.bitmap, Encoded(turned, 600));
  // The 250 bytes of a row are filled up to 256 in the bitmap, and 256 x 8 = 2048 dots. The
  // rectangle uses this padded width: 4961 / 2 - 2048 / 2 = 1456.
  EXPECT_EQ(WidthField(log.bitmap), 2048u);
  ASSERT_TRUE(log.rect);
  EXPECT_EQ(log.rect->left, 1456);
  EXPECT_EQ(log.rect->top, 2008);
  EXPECT_EQ(log.rect->right, 3504);
  EXPECT_EQ(log.rect->bottom, 5008);
}

TEST_F(PrintResultTest, TallerOrSquarePicturesStayAsTheyAre) {
  for (const auto& [width, height] : {std::pair{2744u, 2844u}, std::pair{64u, 64u}}) {
    // Emptied in place, since the fakes hold references to this object. Without it, the rectangle
    // of the first picture could pass for that of the second.
    log = {};
    choose(PrinterDeviceValues{4800, 6600, 600, 600});
    MonoRaster raster = Pattern(width, height, width);
    const MonoRaster before = raster;
    EXPECT_EQ(PrintResult(session(), raster, 900), PassOutcome::Printed);
    EXPECT_EQ(raster, before) << width;
    EXPECT_EQ(window().text(Control::Breite), "3.05") << width;
    ASSERT_TRUE(log.rect) << width;
    // Bytes per raster row, then bytes per bitmap row, then dots: 2744 gives 343, 344 and 2752,
    // while 64 gives 8, 8 and 64.
    const uint32_t bmpWidth = ResultFileStride(StrideForWidth(width)) * 8;
    EXPECT_EQ(WidthField(log.bitmap), bmpWidth);
    const PrintRect expected =
        ComputePrintRect({4800, 6600, 600, 600}, bmpWidth, height, 900);
    EXPECT_EQ(log.rect->left, expected.left);
    EXPECT_EQ(log.rect->right, expected.right);
    EXPECT_EQ(log.rect->top, expected.top);
    EXPECT_EQ(log.rect->bottom, expected.bottom);
  }
  // The default board: 2744 dots give 2752 with the pad columns, 1834 × 1896 on paper.
  choose(PrinterDeviceValues{4800, 6600, 600, 600});
  MonoRaster board = Pattern(2744, 2844, 3);
  log = {};
  PrintResult(session(), board, 900);
  ASSERT_TRUE(log.rect);
  EXPECT_EQ(log.rect->right - log.rect->left, 1834);
  EXPECT_EQ(log.rect->bottom - log.rect->top, 1896);
}

// The printer gets the ResultBitmap itself: black (palette index 0) exactly where the raster
// is black, bottom row first, pad columns white.
TEST_F(PrintResultTest, PrintedBytesAreTheResultBitmap) {
  choose(PrinterDeviceValues{4800, 6600, 600, 600});
  MonoRaster raster = test::RasterFromRows({
      "1000",
      "0100",
      "0010",
      "0001",
      "1111",
  });
  EXPECT_EQ(PrintResult(session(), raster, 254), PassOutcome::Printed);
  // The 62 bytes are 14 of file header, 40 of info header and two palette entries of 4 bytes; then
  // 5 rows follow, each 4 dots wide but filled up to 8 bytes.
  ASSERT_EQ(log.bitmap.size(), 62u + 8u * 5u);
  EXPECT_EQ(log.bitmap[0], 'B');
  EXPECT_EQ(log.bitmap[1], 'M');
  EXPECT_EQ(WidthField(log.bitmap), 64u);
  const std::vector<uint8_t> palette(log.bitmap.begin() + 54, log.bitmap.begin() + 62);
  EXPECT_EQ(palette, (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}));
  // Bottom row first; each byte complemented, the spare bits and the pad bytes white.
  const std::vector<uint8_t> firstBytes = {0x0F, 0xEF, 0xDF, 0xBF, 0x7F};
  // The last raster row "1111" is stored first: its byte 0xF0 complemented is 0x0F. The top row
  // "1000" comes last, with 0x80 turning into 0x7F.
  std::vector<std::vector<uint8_t>> rows;
  for (uint8_t first : firstBytes) {
    rows.push_back({first, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto start = log.bitmap.begin() + 62 + static_cast<std::ptrdiff_t>(8 * i);
    EXPECT_EQ(std::vector<uint8_t>(start, start + 8), rows[i]) << i;
  }
}

// ---------------------------------------------------------------------------------------------
// The fit check

TEST(PrintFitProblem, NamesBothSizesWhenTheRectangleLeavesTheArea) {
  const PrinterDeviceValues a4{4961, 7016, 600, 600};
  // 2752 x 2844 dots at 900 dpi fit; 3008 x 4000 at 300 dpi do not (one way or both).
  EXPECT_FALSE(PrintFitProblem(a4, ComputePrintRect(a4, 2752, 2844, 900), 2752, 2844, 900));
  // 3008 dots at 300 dpi are 254.68 mm and 4000 dots are 338.67 mm, both beyond the area of 210 x
  // 297 mm.
  const auto problem = PrintFitProblem(a4, ComputePrintRect(a4, 3008, 4000, 300), 3008, 4000, 300);
  ASSERT_TRUE(problem);
  EXPECT_EQ(*problem,
            "Passt nicht aufs Papier: Bild 254,7 x 338,7 mm, bedruckbarer Bereich 210,0 x 297,0 "
            "mm. Nichts wurde gedruckt.");
  // Exactly as large as the area still fits; one device pixel more does not.
  const PrinterDeviceValues exact{600, 900, 600, 600};
  EXPECT_FALSE(PrintFitProblem(exact, ComputePrintRect(exact, 600, 900, 600), 600, 900, 600));
  // With 601 dots the left side is 300 - 300 = 0 and the right side 601, one past the 600 pixels
  // available; 901 rows pass the bottom edge in the same way.
  EXPECT_TRUE(PrintFitProblem(exact, ComputePrintRect(exact, 601, 900, 600), 601, 900, 600));
  EXPECT_TRUE(PrintFitProblem(exact, ComputePrintRect(exact, 600, 901, 600), 600, 901, 600));
  // Rounded apart: a picture a hair too large never shows the area's own number.
  const auto hair = PrintFitProblem(exact, ComputePrintRect(exact, 601, 900, 600), 601, 900, 600);
  // 601 dots at 600 dpi are 25.44 mm, which ordinary rounding would show as 25,4, the same as the
  // area. The text is expected to say 25,5.
  ASSERT_TRUE(hair);
  EXPECT_NE(hair->find("Bild 25,5 x 38,1 mm, bedruckbarer Bereich 25,4 x 38,1 mm"),
            std::string::npos)
      << *hair;
}

TEST_F(PrintResultTest, ABoardLargerThanThePaperIsNotSent) {
  choose(PrinterDeviceValues{4961, 7016, 600, 600});
  // Taller than wide, so it is not turned. Its 3000 dots make 375 bytes, padded to 376, so the
  // message speaks of 3008 dots or 254,7 mm rather than 254,0.
  MonoRaster raster = Pattern(3000, 4000, 4);
  EXPECT_EQ(PrintResult(session(), raster, 300), PassOutcome::DoesNotFit);
  EXPECT_EQ(PassValue(PassOutcome::DoesNotFit), -1);
  // The device values are needed to judge the fit, so the refusal comes after the dialog but
  // before anything is printed.
  EXPECT_EQ(log.events, (std::vector<std::string>{"pump", "print dialog", "device values"}));
  EXPECT_FALSE(log.rect);
  EXPECT_EQ(status(),
            "Passt nicht aufs Papier: Bild 254,7 x 338,7 mm, bedruckbarer Bereich 210,0 x 297,0 "
            "mm. Nichts wurde gedruckt.");
}

TEST_F(PrintResultTest, CalibrationPageGoesOutUnturnedAtExactScale) {
  const PrinterDeviceValues a4{9917, 14033, 1200, 1200};
  choose(a4);
  const CalibrationPrint printed = PrintCalibrationPage(session(), "2025-03-01");
  EXPECT_EQ(printed.outcome, CalibrationOutcome::Sent);
  EXPECT_EQ(status(), kCalibrationPageSent);
  // Unlike PrintResult, the calibration pass opens the default printer before it pumps messages
  // and shows the dialog.
  EXPECT_EQ(log.events, (std::vector<std::string>{"open default", "pump", "print dialog",
                                                  "device values", "print"}));
  const JobSettings settings = ReadJobSettings(window());
  // Drawn again from the window's settings and the same date text, so that it must equal the
  // printed page dot for dot.
  const MonoRaster page = *DrawCalibrationPage({settings, false, false, "2025-03-01"});
  EXPECT_EQ(log.bitmap, Encoded(page, 900));
  ASSERT_TRUE(log.rect);
  const PrintRect expected = ComputePrintRect(a4, WidthField(log.bitmap), page.height(), 900);
  EXPECT_EQ(log.rect->left, expected.left);
  EXPECT_EQ(log.rect->top, expected.top);
  EXPECT_EQ(log.rect->right, expected.right);
  EXPECT_EQ(log.rect->bottom, expected.bottom);
  // Turned onto the page: 180 mm x HoKorrekturT 0.99 across, 250 mm x BrKorrekturT 1.01 down.
  EXPECT_EQ(page.width(), 6314u);
  EXPECT_EQ(page.height(), 8946u);
  EXPECT_EQ(window().text(Control::Breite), "3.05");
}

TEST_F(PrintResultTest, CalibrationPageLargerThanThePaperIsNotSent) {
  // A5 at 600 dpi: 148 x 210 mm is smaller than the 178.2 x 252.5 mm frame.
  choose(PrinterDeviceValues{3496, 4961, 600, 600});
  const CalibrationPrint printed = PrintCalibrationPage(session(), "2025-03-01");
  EXPECT_EQ(printed.outcome, CalibrationOutcome::DoesNotFit);
  EXPECT_FALSE(log.rect);
  // The page's 6314 dots are padded to 6336, or 178.82 mm, and shown rounded up as 178,9. The area
  // is rounded down instead: 3496 pixels are 147.997 mm and appear as 147,9.
  EXPECT_EQ(status().rfind("Passt nicht aufs Papier: Bild 178,9 x 252,5 mm", 0), 0u) << status();
  EXPECT_NE(status().find("bedruckbarer Bereich 147,9 x 210,0 mm"), std::string::npos)
      << status();
}

TEST_F(PrintResultTest, CalibrationPageStopsLikeAPass) {
  choose(std::nullopt);
  EXPECT_EQ(PrintCalibrationPage(session(), "").outcome, CalibrationOutcome::Cancelled);
  EXPECT_EQ(status(), "Keinen Drucker ausgewählt");
  // A correction of zero leaves the frame without extent. The empty log afterwards shows that this
  // is found before a printer is opened or a message pumped.
  mutableWindow().setText(Control::BrKorrekturT, "0");
  log = {};
  EXPECT_EQ(PrintCalibrationPage(session(), "").outcome, CalibrationOutcome::FrameOutOfRange);
  EXPECT_TRUE(log.events.empty());
  // The correction is still "0" here, so the exception also shows that the resolution text is
  // converted before the frame is judged.
  mutableWindow().setText(Control::DotProInch, "neun");
  EXPECT_THROW(PrintCalibrationPage(session(), ""), IntegerConversionError);
}

}  // namespace
}  // namespace pcb
