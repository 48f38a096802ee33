// The "Hinweis: " lines of the command line: each where it helps and nowhere else, after the
// command's own messages, which stay as they are, as does the exit status.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "command_runner.h"

namespace pcb {
namespace {

// A frame of black at the picture's edges, so that trimming keeps all of its 40 x 30 dots.
std::vector<uint8_t> FramedBoard() {
  std::vector<std::string> rows = test::Blank(40, 30);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < 40; ++x) {
      // Ink on all four sides matters: a blank outer row or column would be trimmed away, and the
      // 40 : 30 shape in the expected hints would no longer hold.
      if (y == 0 || y == 29 || x == 0 || x == 39) rows[y][x] = '1';
    }
  }
  return test::MakeBmp(rows);
}

struct Lines {
  std::vector<std::string> messages;
  std::vector<std::string> hints;
};

// Sorts the error output into hints and other lines, keeping the order within both groups. Their
// order relative to one another is lost, which is why Check goes back to the raw text for that.
Lines SplitStderr(const std::string& err) {
  Lines lines;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    // Qt's own note on a missing runtime folder is no line of the program's.
    if (line.starts_with("QStandardPaths:")) continue;
    (line.starts_with("Hinweis: ") ? lines.hints : lines.messages).push_back(line);
  }
  return lines;
}

// One run of the program and what it must print. An empty hints list is a demand too: the run must
// then give no hint at all.
struct HintCase {
  const char* what;
  std::vector<std::string> args;  // {board} {out} {dir} stand for the files
  int status;
  // Compared in full and in order, after the placeholders have been filled in.
  std::vector<std::string> messages;  // the command's own lines, unchanged
  std::vector<std::string> hints;     // each hint line begins so
};

class CommandHints : public ::testing::Test {
 protected:
  test::ScratchFolder dir;
  std::string board = dir.file("board.bmp");
  std::string out = dir.file("out.bmp");
  // A Gerber layer of one 40 x 30 mm pad: a drawing, whose box is its shape.
  std::string layer = dir.file("lage.gbr");

  void SetUp() override {
    test::WriteFileBytes(board, FramedBoard());
    // Coordinates have three whole and six decimal digits in millimetres, so X20000000 Y15000000
    // is the point 20, 15. The 40 x 30 rectangle flashed there reaches from 0 to 40 and from 0 to
    // 30.
    const std::string gerber =
        "%FSLAX36Y36*%\n%MOMM*%\n%ADD10R,40X30*%\nD10*\nX20000000Y15000000D03*\nM02*\n";
    test::WriteFileBytes(layer, std::vector<uint8_t>(gerber.begin(), gerber.end()));
  }

  // Puts the scratch paths in place of the placeholders, {layer} included. The tables can then be
  // written as plain text although the folder is known only at run time.
  std::vector<std::string> Expand(const std::vector<std::string>& args) const {
    std::vector<std::string> expanded;
    for (std::string a : args) {
      for (const auto& [key, value] :
           {std::pair<std::string, std::string>{"{board}", board}, {"{out}", out},
            {"{layer}", layer}, {"{dir}", dir.path()}}) {
        // Each search starts again at the front of the text, so a placeholder may occur several
        // times. It ends only because the paths put in do not contain the placeholder themselves.
        for (std::size_t at; (at = a.find(key)) != std::string::npos;) a.replace(at, key.size(), value);
      }
      expanded.push_back(a);
    }
    return expanded;
  }

  // Runs one case and compares the status, the command's own lines and the hints. Messages must
  // match exactly, hints only by their beginning, so a case may leave out the tail of a hint.
  void Check(const HintCase& c) {
    const test::CommandResult r = test::RunPcbprint(Expand(c.args), dir);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
    const Lines lines = SplitStderr(r.err);
    EXPECT_EQ(lines.messages, Expand(c.messages)) << c.what;
    // The count must be right before the loop indexes both lists. A failed ASSERT returns from
    // Check alone, so the caller goes on with its remaining cases.
    ASSERT_EQ(lines.hints.size(), c.hints.size()) << c.what << ": " << r.err;
    for (std::size_t i = 0; i < c.hints.size(); ++i) {
      EXPECT_TRUE(lines.hints[i].starts_with(Expand({c.hints[i]})[0]))
          << c.what << ": " << lines.hints[i];
    }
    // Hints come after every message of the command.
    if (!lines.hints.empty()) {
      EXPECT_TRUE(r.err.substr(r.err.find("Hinweis: ")).find('\n') != std::string::npos);
      // Positions are taken from the unsplit output: each message must be found before the first
      // hint.
      for (const std::string& m : lines.messages) {
        EXPECT_LT(r.err.find(m), r.err.find("Hinweis: ")) << c.what << ": " << m;
      }
    }
  }
};

// 40 x 30 dots at 100 dpi: 0.4 x 0.3 inches keeps the shape.
const std::vector<std::string> kFits = {"--set", "DotProInch=100", "--set", "LoopAnzahlE=1",
                                        "--set", "Breite=0.4",     "--set", "Hoehe=0.3"};

// Breite and Hoehe are left out so that the size comes from the drawing: 40 mm at 100 dpi are
// 157.5 dots and 30 mm are 118.1, which gives the 157 x 118 in the expected lines. MM_INCH=0 makes
// the sizes millimetres.
const std::vector<std::string> kLayerAt100 = {"--set", "DotProInch=100", "--set",
                                              "LoopAnzahlE=1", "--set", "MM_INCH=0"};

// The tail goes behind the head, and the cases rely on it: kFits sets Hoehe=0.3, and a later --set
// Hoehe=0.4 replaces it.
std::vector<std::string> With(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST_F(CommandHints, EachWhereItHelpsAndNowhereElse) {
  const std::string saved = "BMP Bild wurde gespeichert im File {out}";
  // The cases share one folder and run in this order. The first one leaves {out} behind, so those
  // after it that save there need --yes. The percentages compare height to width: 30/40 is 0.75 of
  // the square asked for, so 25,00 % off, and 118/157 is 0.7516, so 24,84 %. A correction factor
  // of 1.05 stretches the board too, but on purpose, and must bring no hint.
  const HintCase cases[] = {
      {"die Form stimmt", With({"convert", "{board}", "{out}"}, kFits), 0, {saved}, {}},
      {"ein Komma in Breite",
       With(With({"convert", "{board}", "{out}"}, kFits), {"--set", "Breite=0,4", "--yes"}), 0,
       {saved},
       {"Hinweis: Breite: '0,4' wird als 0 gelesen; Dezimalpunkt statt Komma"}},
      {"verzerrt",
       With(With({"convert", "{board}", "{out}"}, kFits), {"--set", "Hoehe=0.4", "--yes"}), 0,
       {saved},
       {"Hinweis: Breite : Hoehe (0.4 : 0.4) weicht um 25,00 % von der Form der Vorlage ab "
        "(40 x 30 Punkte nach \"Weisser Umrand löschen\", Ergebnis 40 x 40 Punkte): die Platine "
        "wird verzerrt. Die Form behält --size-from-file, oder Breite und Hoehe im Verhältnis "
        "40 : 30 der beschnittenen Vorlage"}},
      {"eine Zeichnung in ihrer Größe",
       With({"convert", "{layer}", "{out}", "--yes"}, kLayerAt100),
       0, {"Größe aus der Zeichnung: 40 x 30 mm = 157 x 118 Punkte bei 100 dpi", saved}, {}},
      {"eine Zeichnung verzerrt",
       With({"convert", "{layer}", "{out}", "--yes", "--set", "Breite=40", "--set", "Hoehe=40"},
            kLayerAt100),
       0, {saved},
       {"Hinweis: Breite : Hoehe (40 : 40) weicht um 24,84 % von der Form der Zeichnung ab "
        "(157 x 118 Punkte, Ergebnis 157 x 157 Punkte): die Platine wird verzerrt. Die Form "
        "behält die Größe der Zeichnung (ohne --set Breite und Hoehe), oder Breite und Hoehe "
        "im Verhältnis 157 : 118"}},
      {"die Faktoren verzerren nicht",
       With(With({"convert", "{board}", "{out}"}, kFits),
            {"--set", "BrKorrekturT=1.05", "--yes"}),
       0, {saved}, {}},
      {"vorhandenes Ergebnis ohne --yes", With({"convert", "{board}", "{board}"}, kFits), 1,
       {"BMP wurde nicht abgespeichert"},
       {"Hinweis: '{board}' gibt es schon; --yes überschreibt die Datei"}},
      {"Eingabe fehlt", With({"convert", "{dir}/fehlt.bmp", "{out}"}, kFits), 1,
       {"Datei kann nicht geöffnet werden"},
       {"Hinweis: '{dir}/fehlt.bmp': die Datei gibt es nicht"}},
      {"Eingabe ist ein Ordner", With({"convert", "{dir}", "{out}"}, kFits), 1,
       {"Datei kann nicht geöffnet werden"}, {"Hinweis: '{dir}' ist ein Ordner, keine Datei"}},
      {"Einstellungsdatei fehlt",
       With({"convert", "{board}", "{out}", "--settings", "{dir}/fehlt.ini"}, kFits), 1,
       {"Konfig Datei kann nicht geöffnet werden"},
       {"Hinweis: '{dir}/fehlt.ini': die Datei gibt es nicht"}},
      {"check ohne Datei", {"check", "{dir}/fehlt.bmp"}, 1,
       {"pcbprint: {dir}/fehlt.bmp: Datei kann nicht geöffnet werden"},
       {"Hinweis: '{dir}/fehlt.bmp': die Datei gibt es nicht"}},
      // The frame is one dot wide: below the limits, which the exit status says.
      {"check, wie sie ist", {"check", "{board}", "--as-is"}, 3, {}, {}},
  };
  for (const HintCase& c : cases) Check(c);
}

TEST_F(CommandHints, ATruncatedBmpIsSaidToBeDamaged) {
  std::vector<uint8_t> bytes = FramedBoard();
  // The header was written for this length and is not touched by the cut, so the hint can state
  // both figures: the bytes that are there and the bytes the header asks for.
  const std::size_t whole = bytes.size();
  bytes.resize(whole - 40);
  test::WriteFileBytes(dir.file("kurz.bmp"), bytes);
  Check({"abgeschnitten", With({"convert", "{dir}/kurz.bmp", "{out}"}, kFits), 1,
         {"Dateiformat wird nicht unterstützt"},
         {"Hinweis: '{dir}/kurz.bmp' ist beschädigt oder unvollständig: die BMP-Datei endet nach " +
          std::to_string(whole - 40) + " Bytes, ihr Kopf verlangt " + std::to_string(whole)}});
  // Another form the readers do not take is no truncation.
  test::WriteFileBytes(dir.file("fremd.bmp"), {'B', 'M', 0, 0});
  // These four bytes begin with BM but end long before a full header. The file still counts as a
  // damaged BMP; what the hint says after that is left open, as there is no sensible length to
  // quote.
  Check({"kein Kopf", With({"convert", "{dir}/fremd.bmp", "{out}"}, kFits), 1,
         {"Dateiformat wird nicht unterstützt"},
         {"Hinweis: '{dir}/fremd.bmp' ist beschädigt oder unvollständig"}});
  test::WriteFileBytes(dir.file("text.bmp"), {'h', 'a', 'l', 'l', 'o'});
  // Without the BM at the start nothing suggests that a BMP was meant, so the plain message has to
  // do and a hint about damage would mislead.
  Check({"keine BMP-Datei", With({"convert", "{dir}/text.bmp", "{out}"}, kFits), 1,
         {"Dateiformat wird nicht unterstützt"}, {}});
}

TEST_F(CommandHints, APrintToPdfSaysWhereTheFileWent) {
  const std::vector<std::string> args =
      Expand(With({"print", "{board}", "--pdf", "{dir}/seite.pdf"}, kFits));
  // A trial run to find out whether this machine can print at all. The test is skipped only if the
  // run failed and left no PDF; a failure that did leave one goes on to Check and is reported
  // there.
  const test::CommandResult r = test::RunPcbprint(args, dir);
  if (r.status != 0 && !std::filesystem::exists(dir.file("seite.pdf"))) {
    GTEST_SKIP() << "no printing here: " << r.err;
  }
  // The second run meets the PDF of the first and must succeed without --yes.
  Check({"PDF", With({"print", "{board}", "--pdf", "{dir}/seite.pdf"}, kFits), 0,
         {"BMP Daten wurden an Drucker geschickt!"},
         {"Hinweis: die PDF-Datei ist {dir}/seite.pdf"}});
}

TEST_F(CommandHints, AFileWithoutPermissionIsSaidSo) {
  // Root is not held back by permission bits, so the file below would open and the expected
  // failure would not come.
  if (::geteuid() == 0) GTEST_SKIP() << "as root every file may be read";
  test::WriteFileBytes(dir.file("gesperrt.bmp"), FramedBoard());
  std::filesystem::permissions(dir.file("gesperrt.bmp"), std::filesystem::perms::none);
  // The command's own message is the same as for a missing file or a folder; the hint alone tells
  // the three apart.
  Check({"keine Leseberechtigung", With({"convert", "{dir}/gesperrt.bmp", "{out}"}, kFits), 1,
         {"Datei kann nicht geöffnet werden"},
         {"Hinweis: '{dir}/gesperrt.bmp': keine Leseberechtigung"}});
}

}  // namespace
}  // namespace pcb
