// The print command end to end: passes, their loop, the handover, saving and the size texts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "job/conversion_pass.h"
#include "form/number_text.h"
#include "job/print_command.h"
#include "bmp_fixture.h"
#include "session_harness.h"
#include "settings_test_support.h"

namespace pcb {
namespace {

using test::MakeBmp;
using test::ResultRows;
using test::ReadFileBytes;
using test::ScratchFolder;
using test::SessionHarness;
using test::WriteFileBytes;

// The shape is neither mirror nor turn symmetric, so a mirrored, turned or flipped result differs
// from it in the comparison. Its ten columns do not end on a byte boundary either, which leaves
// spare bits and pad bytes in the result's rows.
const std::vector<std::string> kArrow = {
    "0000000000",
    "0110000000",
    "0111100000",
    "0110011100",
    "0000000000",
};

// The order of the members matters: input and output are initialised from dir, so dir has to be
// declared before them. Each test starts with the source on disk and no result file, because the
// scratch folder belongs to the fixture object.
struct Fixture : ::testing::Test {
  ScratchFolder dir;
  SessionHarness h;
  std::string input = dir.file("in.bmp");
  std::string output = dir.file("out.bmp");

  void SetUp() override {
    WriteFileBytes(input, MakeBmp(kArrow));
    h.plainJob();
  }
  // Answers both dialogs. A test that needs a cancelled dialog sets the answers one by one and
  // leaves out the one in question.
  void answer() {
    h.ui.openAnswer = input;
    h.ui.saveAnswer = output;
  }
};

TEST_F(Fixture, APlainPassSavesTheSourceDotForDot) {
  answer();
  BMPDruckenClick(h.session);
  EXPECT_EQ(h.lastMessage(), "BMP Bild wurde gespeichert im File " + output);
  EXPECT_EQ(h.session.lastOutputFile, output);
  const auto bmp = ReadFileBytes(output);
  // The 62 bytes are 14 of file header, 40 of info header and 8 for two palette entries. Ten dots
  // need 2 bytes, but a row of the result takes 8, so the width field at offset 18 reads 64.
  // Offset 38 holds the dots per metre: 900 / 0.0254 gives 35433.
  ASSERT_EQ(bmp.size(), 62u + 8 * 5);
  EXPECT_EQ(test::Get32(bmp, 18), 64u);
  EXPECT_EQ(test::Get32(bmp, 38), 35433u);
  EXPECT_EQ(ResultRows(bmp, 10), kArrow);
  // The labels count the source's own dots, not the 64 columns of the padded result.
  EXPECT_EQ(h.window.text(Control::X_Dot), "X_Dot= 10");
  EXPECT_EQ(h.window.text(Control::Y_Dot), "Y_Dot= 5");
  // The dialogs are set up as the window's are, each after one pass of the message loop.
  ASSERT_EQ(h.ui.openSetups.size(), 1u);
  EXPECT_EQ(h.ui.openSetups[0].fileName, "*.bmp");
  EXPECT_EQ(h.ui.openSetups[0].defaultExtension, "bmp");
  EXPECT_EQ(h.ui.openSetups[0].title, "Datei öffnen");
  ASSERT_EQ(h.ui.saveSetups.size(), 1u);
  EXPECT_EQ(h.ui.saveSetups[0].fileName, ".bmp");
  EXPECT_EQ(h.ui.saveSetups[0].defaultExtension, "BMP");
  EXPECT_EQ(h.ui.saveSetups[0].title, "Ergebnis als Datei abspeichern");
  EXPECT_EQ(h.ui.pumps, 2);
}

// The command tells how it ended, so that no caller has to read the status label.
TEST_F(Fixture, TheCommandReturnsHowItsLastPassEnded) {
  struct Case {
    const char* name;
    std::optional<std::string> open, save;
    const char* loops;
    bool toBitmap;
    PassOutcome outcome;
  };
  // This path is never written, so opening it fails although the dialog was answered.
  const std::string missing = dir.file("missing.bmp");
  for (const Case& c : {
           Case{"saved", input, output, "1", true, PassOutcome::Saved},
           Case{"saved after a loop", input, output, "3", true, PassOutcome::Saved},
           Case{"no source chosen", std::nullopt, output, "1", true, PassOutcome::Failed},
           Case{"source missing", missing, output, "2", true, PassOutcome::Failed},
           Case{"no result file chosen", input, std::nullopt, "1", true, PassOutcome::Failed},
           Case{"no default printer", input, output, "1", false, PassOutcome::NoDefaultPrinter},
       }) {
    // Each case gets its own window and dialogs, so no text or answer carries over. The scratch
    // folder is shared by the cases.
    SessionHarness fresh;
    fresh.plainJob();
    fresh.window.setText(Control::LoopAnzahlE, c.loops);
    fresh.window.setChecked(Control::NurBMPFile, c.toBitmap);
    fresh.ui.openAnswer = c.open;
    fresh.ui.saveAnswer = c.save;
    fresh.ui.answerYes = true;  // an earlier case left the result file
    EXPECT_EQ(BMPDruckenClick(fresh.session), c.outcome) << c.name;
  }
}

TEST_F(Fixture, ATwentyFourBitSourceAndInvertingReadTheirOwnBlack) {
  WriteFileBytes(input, MakeBmp(kArrow, 24));
  answer();
  // The source stores its colours in 24 bits per dot here, so black is told from the colour itself
  // and not from a palette. The expected rows are the arrow with each dot exchanged.
  h.window.setChecked(Control::Invers, true);
  BMPDruckenClick(h.session);
  std::vector<std::string> inverted = kArrow;
  for (std::string& row : inverted)
    for (char& c : row) c = c == '1' ? '0' : '1';
  EXPECT_EQ(ResultRows(ReadFileBytes(output), 10), inverted);
}

TEST_F(Fixture, LoopCountsRunThatManyPassesFromOneFile) {
  struct Case {
    const char* text;
  };
  for (const Case& c : {Case{"1"}, Case{"0"}, Case{"256"}, Case{"3"}}) {
    SessionHarness fresh;
    fresh.plainJob();
    fresh.window.setText(Control::LoopAnzahlE, c.text);
    fresh.window.setChecked(Control::Spiegeln, true);
    fresh.ui.openAnswer = input;
    fresh.ui.saveAnswer = output;
    BMPDruckenClick(fresh.session);
    // One setup of each kind for every count: the dialogs are not repeated per pass, and a count
    // of 0 still asks for the source once, as 1 does.
    EXPECT_EQ(fresh.ui.openSetups.size(), 1u) << c.text;
    EXPECT_EQ(fresh.ui.saveSetups.size(), 1u) << c.text;
    EXPECT_EQ(fresh.window.text(Control::X_Dot), "X_Dot= 10") << c.text;
    // Only the first pass mirrors; later passes see the result's white pad columns too.
    std::vector<std::string> mirrored = kArrow;
    for (std::string& row : mirrored) row.assign(row.rbegin(), row.rend());
    EXPECT_EQ(ResultRows(ReadFileBytes(output), 10), mirrored) << c.text;
  }
}

TEST_F(Fixture, TurnedResultsLeaveTheSizeTextsExchangedOnlyForAnOddCount) {
  struct Case {
    const char* loops;
    bool cancelSave;
    bool swapped;
  };
  // An odd count leaves width and height, and their two corrections, exchanged; after four passes
  // they stand where they began. A cancelled save leaves them alone, because no turned result came
  // about that the texts would have to match.
  for (const Case& c : {Case{"1", false, true}, Case{"1", true, false}, Case{"3", false, true},
                        Case{"4", false, false}}) {
    SessionHarness fresh;
    fresh.plainJob();
    fresh.window.setChecked(Control::Dreh90Grad, true);
    fresh.window.setText(Control::LoopAnzahlE, c.loops);
    fresh.window.setText(Control::Hoehe, "7");
    fresh.window.setText(Control::BrKorrekturT, "1.5");
    fresh.window.setText(Control::HoKorrekturT, "2.5");
    fresh.ui.openAnswer = input;
    // Each count saves under its own name, so no earlier result is in the way and no question
    // about replacing it comes up.
    if (!c.cancelSave) fresh.ui.saveAnswer = dir.file(std::string("turned") + c.loops);
    BMPDruckenClick(fresh.session);
    // Breite starts as 0 and Hoehe as 7, so a 7 in Breite can only come from the exchange.
    const bool swapped = fresh.window.text(Control::Breite) == "7";
    EXPECT_EQ(swapped, c.swapped) << c.loops;
    EXPECT_EQ(fresh.window.text(Control::Hoehe), c.swapped ? "0" : "7");
    EXPECT_EQ(fresh.window.text(Control::BrKorrekturT), c.swapped ? "2.5" : "1.5");
    EXPECT_EQ(fresh.window.text(Control::HoKorrekturT), c.swapped ? "1.5" : "2.5");
    if (c.cancelSave) {
      EXPECT_EQ(fresh.lastMessage(), "BMP File wurde nicht erzeugt");
    }
  }
}

TEST_F(Fixture, AQuarterTurnIsClockwise) {
  h.window.setChecked(Control::Dreh90Grad, true);
  answer();
  BMPDruckenClick(h.session);
  // A turned result is 5 dots wide and 10 high. Its row x is the source's column x read from the
  // bottom up: column 5 holds 0,0,0,1,0 downwards, so row 5 must be 01000. A turn the other way
  // would give 00010.
  const auto rows = ResultRows(ReadFileBytes(output), 5);
  ASSERT_EQ(rows.size(), 10u);
  for (uint32_t x = 0; x < 10; ++x)
    for (uint32_t j = 0; j < 5; ++j) EXPECT_EQ(rows[x][j], kArrow[4 - j][x]) << x << "," << j;
}

TEST_F(Fixture, StopsBeforeTheSourceWithTheirMessages) {
  struct Case {
    std::optional<std::string> path;
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // Offset 28 is the bit count of the info header. Changing it leaves sizes and pixel data as they
  // were, so that field alone causes the refusal.
  std::vector<uint8_t> sevenBit = MakeBmp(kArrow);
  sevenBit[28] = 7;
  // Read as an 8-bit form, whose rows the 1-bit data cannot fill.
  std::vector<uint8_t> eightBit = MakeBmp(kArrow);
  eightBit[28] = 8;
  std::vector<uint8_t> cut = MakeBmp(kArrow);
  // A stored row has 2 pixel bytes and 2 of padding. Rows are stored bottom first, so the file
  // ends with the top row, and cutting 3 bytes takes its padding and one pixel byte.
  cut.resize(cut.size() - 3);  // into the top row's pixel bytes, not only its padding
  const Case cases[] = {
      {std::nullopt, {}, "Keine Datei wurde eingelesen"},
      {dir.file("missing.bmp"), {}, "Datei kann nicht geöffnet werden"},
      {dir.file("empty.bmp"), {}, "Keine Daten im File"},
      {dir.file("seven.bmp"), sevenBit, kUnsupportedFormat},
      {dir.file("eight.bmp"), eightBit, "Datei ist beschädigt oder unvollständig"},
      {dir.file("cut.bmp"), cut, kUnsupportedFormat},
      {dir.file("short.bmp"), {'B', 'M', 0, 0}, kUnsupportedFormat},
  };
  // The loop writes no file for a case without bytes, since that is how the missing file stays
  // missing. The empty file therefore has to be made here.
  WriteFileBytes(dir.file("empty.bmp"), {});
  for (const Case& c : cases) {
    if (c.path && !c.bytes.empty()) WriteFileBytes(*c.path, c.bytes);
    SessionHarness fresh;
    fresh.plainJob();
    fresh.ui.openAnswer = c.path;
    fresh.ui.saveAnswer = output;
    BMPDruckenClick(fresh.session);
    EXPECT_EQ(fresh.lastMessage(), c.message);
    // The source is read and checked before the save dialog is set up, so a bad source never asks
    // for a result name.
    EXPECT_TRUE(fresh.ui.saveSetups.empty()) << c.message;
    EXPECT_FALSE(std::filesystem::exists(output)) << c.message;
  }
}

// The headers are valid and the file is 2^40 bytes long, so only its size can lead to the refusal.
TEST_F(Fixture, AFileLargerThanTheMemoryIsRefusedWithoutReadingIt) {
  const std::string huge = dir.file("huge.bmp");
  WriteFileBytes(huge, MakeBmp(kArrow));
  std::filesystem::resize_file(huge, uint64_t{1} << 40);  // sparse: takes no disk space
  h.ui.openAnswer = huge;
  BMPDruckenClick(h.session);
  EXPECT_EQ(h.lastMessage(), "Zu wenig Speicher");
}

TEST_F(Fixture, APipeOrFolderIsNoSourceAndDoesNotBlock) {
  const std::string pipe = dir.file("pipe.bmp");
  // Opening a pipe for reading normally waits for a writer. None ever comes here, so a plain open
  // would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {pipe, dir.path()}) {
    h.ui.openAnswer = path;
    BMPDruckenClick(h.session);
    EXPECT_EQ(h.lastMessage(), "Datei kann nicht geöffnet werden") << path;
  }
}

TEST_F(Fixture, RefusesATargetTheRasterCannotHold) {
  answer();
  // Only the width is out of range; the height of 2 would be accepted, so one bad side is enough
  // to refuse the target.
  h.window.setText(Control::Breite, "-2");
  h.window.setText(Control::Hoehe, "2");
  BMPDruckenClick(h.session);
  EXPECT_EQ(h.lastMessage(), kTargetOutOfRange);
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(Fixture, TheLastResultCanBeLoadedWithoutADialog) {
  h.window.setChecked(Control::LetztesFileLaden, true);
  answer();
  BMPDruckenClick(h.session);  // nothing saved yet: the dialog is asked
  ASSERT_EQ(h.ui.openSetups.size(), 1u);
  ASSERT_EQ(h.session.lastOutputFile, output);

  // A new name for each run keeps the question about replacing a file out of this test.
  h.ui.saveAnswer = dir.file("second.bmp");
  BMPDruckenClick(h.session);
  EXPECT_EQ(h.ui.openSetups.size(), 1u);
  EXPECT_EQ(h.window.text(Control::X_Dot), "X_Dot= 64");  // the result, pad columns included

  // The second run made second.bmp the last result. With that file gone, the third run must report
  // the failed opening.
  std::filesystem::remove(dir.file("second.bmp"));
  h.ui.saveAnswer = dir.file("third.bmp");
  BMPDruckenClick(h.session);
  EXPECT_EQ(h.lastMessage(), "Datei kann nicht geöffnet werden");
}

TEST_F(Fixture, AnExistingResultIsReplacedOnlyAfterYes) {
  WriteFileBytes(output, {1, 2, 3});
  answer();
  BMPDruckenClick(h.session);
  EXPECT_EQ(h.lastMessage(), "BMP wurde nicht abgespeichert");
  EXPECT_EQ(ReadFileBytes(output), (std::vector<uint8_t>{1, 2, 3}));
  // A refused replacement is not a result: the path stays empty, so LetztesFileLaden cannot pick
  // up a file this session did not write.
  EXPECT_TRUE(h.session.lastOutputFile.empty());

  h.ui.answerYes = true;
  answer();
  BMPDruckenClick(h.session);
  EXPECT_EQ(ResultRows(ReadFileBytes(output), 10), kArrow);
  // One question per command, the declined one and the accepted one.
  EXPECT_EQ(h.ui.questions.size(), 2u);
}

TEST_F(Fixture, AFolderThatCannotTakeTheFileGivesTheOpeningMessage) {
  h.ui.openAnswer = input;
  h.ui.saveAnswer = dir.file("no/such/folder/out.bmp");
  BMPDruckenClick(h.session);
  EXPECT_EQ(h.lastMessage(), "Fehler bei Fileöffnung!");
}

TEST_F(Fixture, AFailingDiskLeavesTheOldResultWhole) {
  const std::vector<uint8_t> old(200, 0xAB);
  WriteFileBytes(output, old);
  h.ui.answerYes = true;
  h.window.setText(Control::Breite, "2");  // a result of 1800 x 1800 dots, 405 kB
  h.window.setText(Control::Hoehe, "2");
  answer();
  {
    // The limit holds only inside this block. At 64 KiB it lets the write begin and then fail
    // partway, which is the case that could damage the old file.
    test::FileSizeLimit fullDisk(64 * 1024);
    BMPDruckenClick(h.session);
  }
  EXPECT_EQ(h.lastMessage(), "Fehler beim Schreiben im File");
  EXPECT_EQ(ReadFileBytes(output), old);
  EXPECT_TRUE(h.session.lastOutputFile.empty());
  // No partly written helper file may stay behind in the folder either.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.bmp", "out.bmp"}));
}

TEST_F(Fixture, PrintingWithoutADefaultPrinterStopsBeforeAnyDialog) {
  // With NurBMPFile off the result is meant for the printer, and the missing default printer ends
  // the pass before a save name is asked for.
  h.window.setChecked(Control::NurBMPFile, false);
  answer();
  BMPDruckenClick(h.session);
  EXPECT_EQ(h.lastMessage(), "Drucker nicht geöffnet");
  EXPECT_TRUE(h.ui.saveSetups.empty());
}

TEST_F(Fixture, ABadLoopCountEndsTheCommandBeforeAnyPass) {
  h.window.setText(Control::LoopAnzahlE, "vier");
  h.window.setText(Control::X_Dot, "X_Dot= 99");
  answer();
  EXPECT_THROW(BMPDruckenClick(h.session), IntegerConversionError);
  // The label is back to its bare name although the count could not be read, so the labels are
  // reset before the number is converted. The exception then leaves the command with the size
  // texts untouched.
  EXPECT_EQ(h.window.text(Control::X_Dot), "X_Dot");
  EXPECT_TRUE(h.ui.openSetups.empty());
  EXPECT_EQ(h.window.text(Control::Breite), "0");
}

}  // namespace
}  // namespace pcb
