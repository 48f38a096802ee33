// `pcbprint convert` as a user runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/sanitizers.h"
#include "bmp_fixture.h"
#include "board_fixture.h"
#include "cli/command_line.h"
#include "command_runner.h"
#include "form/window_model.h"
#include "picture_writers.h"
#include "settings/settings_file.h"

namespace pcb {
namespace {

using test::MakeBmp;
using test::ReadFileBytes;
using test::RunPcbprint;
using test::ScratchFolder;
using test::WriteFileBytes;

// Common ground of the command line tests: a fresh folder with a small board for each test, and a
// conversion that keeps the board's dots, so that results can be worked out by hand.
struct CommandLine : ::testing::Test {
  ScratchFolder dir;
  std::string input = dir.file("in.bmp");
  std::string output = dir.file("out.bmp");
  void SetUp() override {
    std::vector<std::string> rows = test::Blank(40, 30);
    // A block 12 dots wide and 20 high, in columns 8 to 19 and rows 5 to 24, with a white border
    // on all sides for the trimming to remove.
    for (int y = 5; y < 25; ++y) rows[y].replace(8, 12, std::string(12, '1'));
    WriteFileBytes(input, MakeBmp(rows));
  }
  // The arguments of a conversion in one pass, without a turn and with Breite=0, so that the
  // trimmed picture keeps its own number of dots. Extra arguments go last, where a --set can
  // replace one given here.
  std::vector<std::string> plain(std::vector<std::string> extra = {}) {
    std::vector<std::string> a{"convert", input, output, "--set", "Breite=0", "--set",
                               "LoopAnzahlE=1", "--set", "Dreh90Grad=0"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
};

TEST_F(CommandLine, HelpExplainsTheVerbs) {
  const auto r = RunPcbprint({"--help"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("convert EINGABE AUSGABE"), std::string::npos);
  EXPECT_NE(r.out.find("--save-settings"), std::string::npos);
  for (const char* listed : {"--threshold N", "--size-from-file", "BMP ", "PNG ", "TIFF ",
                             "PBM, PGM, PPM", "RLE4", "CCITT Gruppe 3 und 4"}) {
    EXPECT_NE(r.out.find(listed), std::string::npos) << listed;
  }
}

// A 30 x 20 board with grey edges of 100 beside its black, stored as a 600 dpi PNG.
std::vector<uint8_t> GreyEdgedPng(std::optional<uint32_t> pixelsPerMetre) {
  // 600 is 30 x 20, one byte per dot, all white to begin with.
  test::GreyPicture p{30, 20, std::vector<uint8_t>(600, 255)};
  // Black fills columns 6 to 23 of rows 4 to 15, which is 18 x 12 dots. With the grey columns 5
  // and 24 it is 20 x 12, so the threshold changes the width and leaves the height alone.
  for (uint32_t y = 4; y < 16; ++y) {
    for (uint32_t x = 6; x < 24; ++x) p.grey[y * 30 + x] = 0;
    p.grey[y * 30 + 5] = p.grey[y * 30 + 24] = 100;
  }
  test::PngForm f;
  // With nullopt the file states no resolution, which is the case --size-from-file has to refuse.
  f.pixelsPerMetre = pixelsPerMetre;
  return test::WritePng(p, f);
}

TEST_F(CommandLine, ThresholdTakesTheGreyEdgesIntoTheBlack) {
  WriteFileBytes(input, GreyEdgedPng(std::nullopt));
  auto r = RunPcbprint(plain(), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(test::Get32(ReadFileBytes(output), 22), 12u);  // trimmed to the black: 18 x 12
  // Kept for comparison. The height is 12 with or without the grey columns, so the runs below are
  // told apart by their bytes.
  const auto pureBlack = ReadFileBytes(output);
  // Grey of 100 is below 101 and turns black, so the picture must differ. The limit itself does
  // not count, as the next run shows.
  r = RunPcbprint(plain({"--threshold", "101", "--yes"}), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFileBytes(output), pureBlack);
  r = RunPcbprint(plain({"--threshold", "100", "--yes"}), dir);  // 100 is not below 100
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(output), pureBlack);
  // The same through the field's name, and saved after the older lines of the settings file.
  const std::string settings = dir.file("s.txt");
  r = RunPcbprint(plain({"--set", "Schwelle=101", "--yes", "--save-settings", settings}), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto saved = ReadFileBytes(settings);
  // Only the end of the file is compared, so the lines for the threshold, the drill file and the
  // outline must stay last and in this order. Every line ends in the byte 0F before its CR LF.
  EXPECT_TRUE(std::string(saved.begin(), saved.end())
                  .ends_with("[Form1->Schwelle->Text]101\x0F\r\n[Form1->Bohrdatei->Text]\x0F\r\n"
                             "[Form1->Bohrloecher->ItemIndex]1\x0F\r\n[Form1->BohrMarke->Text]0.5\x0F\r\n"
                             "[Form1->Konturdatei->Text]\x0F\r\n"));
}

TEST_F(CommandLine, SizeFromFileGivesTheFilesDotsAtItsResolution) {
  WriteFileBytes(input, GreyEdgedPng(23622));  // 600 dpi
  // The threshold is needed for the size as well as for the picture: without it the trimmed board
  // would be 18 dots wide. At 600 dpi 0.85 mm are 20.08 dots and 0.51 mm are 12.05, whereas 0.5 mm
  // would be 11.81 and fall short of 12.
  auto r = RunPcbprint({"convert", input, output, "--size-from-file", "--set", "DotProInch=600",
                        "--set", "LoopAnzahlE=1", "--set", "Dreh90Grad=0", "--set", "MM_INCH=0",
                        "--threshold", "101"},
                       dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // Trimmed with the threshold: 20 x 12 dots; the shortest texts that give them at 600 dpi.
  EXPECT_EQ(r.err.find("Größe aus der Datei: 20 x 12 Punkte bei 600 dpi = 0.85 x 0.51 mm\n"), 0u)
      << r.err;
  EXPECT_EQ(test::Get32(ReadFileBytes(output), 22), 12u);

  WriteFileBytes(input, GreyEdgedPng(std::nullopt));
  // The first run has left a result here. It has to go, or the check at the end could not tell
  // whether the refused run wrote anything.
  std::filesystem::remove(output);
  r = RunPcbprint(plain({"--size-from-file"}), dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Die Datei nennt keine Auflösung\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

// The version the package carries is the one the program states.
TEST_F(CommandLine, VersionIsTheNewestChangelogEntry) {
  std::ifstream changelog(PCBPRINT_SOURCE_DIR "/debian/changelog");
  std::string head;
  ASSERT_TRUE(std::getline(changelog, head)) << "debian/changelog unreadable";
  // The first line has the form "pcbprint (version) ...". If the bracket is missing, the whole
  // line is compared with the package name and the ASSERT stops the test before the version is cut
  // out.
  const auto open = head.find(" (");
  const auto close = head.find(')', open);
  ASSERT_EQ(head.substr(0, open), "pcbprint");
  ASSERT_NE(close, std::string::npos) << head;
  const std::string version = head.substr(open + 2, close - open - 2);
  const auto r = RunPcbprint({"--version"}, dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "pcbprint " + version + "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(CommandLine, UsageErrorsExitWithTwo) {
  // These are mistakes the command line can show before any work begins: an unknown verb, option
  // or field, a missing value, or a value that does not suit its field. 256 and -1 lie just
  // outside the range of a grey byte.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"wandeln"}, {"convert", input},
        {"convert", input, output, "--set", "Unbekannt=1"},
        {"convert", input, output, "--set", "Breite"},
        {"convert", input, output, "--set", "Invers=ja"},
        {"convert", input, output, "--set", "MM_INCH=eins"},
        {"convert", input, output, "--set", "Meldung1=x"},
        {"convert", input, output, "--settings"}, {"convert", input, output, "--frei"},
        {"convert", input, output, "--threshold", "256"},
        {"convert", input, output, "--threshold", "-1"},
        {"convert", input, output, "--threshold", "grau"},
        {"convert", input, output, "--threshold"}}) {
    const auto r = RunPcbprint(args, dir);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// Each option belongs to the verbs of its table row; elsewhere it is unknown.
TEST_F(CommandLine, AnOptionOfAnotherVerbIsUnknownAndAValueOptionNeedsItsValue) {
  const struct {
    std::vector<std::string> args;
    std::string firstLine;
  } cases[] = {
      {{"convert", input, output, "--json", "x"}, "pcbprint: unbekannte Option --json"},
      {{"check", input, "--yes"}, "pcbprint: unbekannte Option --yes"},
      {{"check", input, "--size-from-file"}, "pcbprint: unbekannte Option --size-from-file"},
      {{"calibrate", "--threshold", "5"}, "pcbprint: unbekannte Option --threshold"},
      {{"print", input, "--save-settings", "s"}, "pcbprint: unbekannte Option --save-settings"},
      {{"convert", input, output, "--pdf", "x.pdf"}, "pcbprint: unbekannte Option --pdf"},
      {{"check", input, "--min-gap"}, "pcbprint: --min-gap braucht einen Wert"},
      {{"calibrate", "--measured-width"}, "pcbprint: --measured-width braucht einen Wert"},
      {{"check"}, "pcbprint: check braucht genau eine EINGABE"},
      {{"calibrate", input}, "pcbprint: calibrate nimmt keine Datei: " + input},
  };
  for (const auto& c : cases) {
    const auto r = RunPcbprint(c.args, dir);
    EXPECT_EQ(r.status, 2) << c.firstLine;
    // Only the first line is held to the exact wording, and the lines after it are free. If there
    // is no line break at all, the whole text is compared.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine);
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// Calls the function directly, without starting the program. A word counts only when it matches a
// verb exactly: "checks" and "Check" may be file names, and "--help" is an option, unlike "help".
TEST(CommandWords, EveryVerbAndHelpAreNeverOpenedAsFiles) {
  for (const char* word : {"convert", "print", "calibrate", "check", "help"}) {
    EXPECT_TRUE(IsCommandWord(word)) << word;
  }
  for (const char* word : {"board.bmp", "checks", "Check", "--help", ""}) {
    EXPECT_FALSE(IsCommandWord(word)) << word;
  }
}

TEST_F(CommandLine, ConvertsAndReportsEveryMessageOnItsOwnLine) {
  const auto r = RunPcbprint(plain(), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "BMP Bild wurde gespeichert im File " + output + "\n");
  // The white border is trimmed: 12 x 20 dots of ink remain, in rows of 64 dots.
  const auto bmp = ReadFileBytes(output);
  // Offsets 18 and 22 of a BMP hold its width and height in dots.
  EXPECT_EQ(test::Get32(bmp, 18), 64u);
  EXPECT_EQ(test::Get32(bmp, 22), 20u);
}

TEST_F(CommandLine, AnExistingOutputNeedsYes) {
  // A single byte that no conversion would produce, so that both the refusal and the later
  // overwriting can be seen in the file.
  WriteFileBytes(output, {7});
  auto r = RunPcbprint(plain(), dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(test::WithoutHints(r.err), "BMP wurde nicht abgespeichert\n");
  EXPECT_EQ(ReadFileBytes(output), std::vector<uint8_t>{7});
  r = RunPcbprint(plain({"--yes"}), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  // The headers and the two palette entries of a BMP with one bit per dot take 62 bytes, so
  // anything longer has picture rows too.
  EXPECT_GT(ReadFileBytes(output).size(), 62u);
}

TEST_F(CommandLine, FailuresExitWithOneAndIntegerErrorsWithTwo) {
  auto r = RunPcbprint({"convert", dir.file("fehlt.bmp"), output}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(test::WithoutHints(r.err), "Datei kann nicht geöffnet werden\n");

  // The word "abc" gets past the reading of the options and fails when the number is needed. The
  // status is still 2, but the error is this one message and nothing else.
  r = RunPcbprint(plain({"--set", "LoopAnzahlE=abc"}), dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "'abc' ist kein gültiger Integerwert.\n");
  EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(CommandLine, DefaultSettingsGiveTheDefaultBoardAndSaveTheStartFile) {
  const std::string settings = dir.file("start.txt");
  const auto r = RunPcbprint({"convert", input, output, "--save-settings", settings}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  // Four passes, each turned: the result is upright again at 3.05 x 3.16 inches, 900 dpi.
  const auto bmp = ReadFileBytes(output);
  // 3.05 inches at 900 dpi are 2745 dots, and the rows are filled up to 2752, the next multiple of
  // 64. The height of 3.16 inches gives exactly 2844.
  EXPECT_EQ(test::Get32(bmp, 18), 2752u);
  EXPECT_EQ(test::Get32(bmp, 22), 2844u);
  // 900 dots per inch divided by 0.0254 are 35433 per metre.
  EXPECT_EQ(test::Get32(bmp, 38), 35433u);
  // The expected file is formatted from a model that has nothing but the start values. Equal bytes
  // also show that the four passes left no trace in the settings.
  WindowModel started;
  PutStartValues(started);
  EXPECT_EQ(ReadFileBytes(settings), FormatSettingsFile(started).bytes);
}

TEST_F(CommandLine, SettingsFileAndSetsApplyInOrder) {
  const std::string settings = dir.file("job.txt");
  // Saves the settings of a conversion with Breite=0 and 300 dpi. The next run loads them and
  // overrides the size alone, so the resolution, the single pass and the missing turn have to come
  // from the file.
  auto r = RunPcbprint(plain({"--set", "DotProInch=300", "--save-settings", settings}), dir);
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunPcbprint({"convert", input, dir.file("again.bmp"), "--settings", settings, "--set",
                   "Breite=1", "--set", "Hoehe=1"},
                  dir);
  ASSERT_EQ(r.status, 0) << r.err;
  const auto bmp = ReadFileBytes(dir.file("again.bmp"));
  EXPECT_EQ(test::Get32(bmp, 22), 300u);  // one inch at 300 dpi, as loaded
  // 300 divided by 0.0254, rounded.
  EXPECT_EQ(test::Get32(bmp, 38), 11811u);

  // The output exists from the first run and --yes is missing, yet the message is about the
  // settings file: it is read before the question of overwriting comes up.
  r = RunPcbprint({"convert", input, output, "--settings", dir.file("fehlt.txt")}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(test::WithoutHints(r.err), "Konfig Datei kann nicht geöffnet werden\n");
}

// FNV-1a, 64 bits: enough to tell one result file from another.
uint64_t Fingerprint(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325u;
  // The xor comes before the multiplication, which is what makes this the 1a variant. The product
  // is meant to wrap at 64 bits, as unsigned arithmetic does.
  for (const uint8_t b : bytes) h = (h ^ b) * 0x100000001b3u;
  return h;
}

// The result files of the real board at the start values, one pass and the default four, as
// this program wrote them when every stage had been checked on its own: any change to a stage,
// to the wiring of the pass or to the loop shows here.
TEST_F(CommandLine, TheRealBoardConvertsWithTheDefaultsAsItAlwaysHas) {
  if (!std::filesystem::exists(test::BoardPath())) GTEST_SKIP() << "no board at " << test::BoardPath();
  struct Case {
    const char* loops;
    std::size_t size;
    uint64_t fingerprint;
  };
  // Recorded results, not values to be worked out. If the output is changed on purpose, both size
  // and fingerprint have to be taken anew, after the new pictures have been checked by other
  // means.
  for (const Case& c : {Case{"1", 987902, 0xa01141be0a20117fu},
                        Case{"4", 978398, 0x3c8530c8f6d91be8u}}) {
    // --yes is needed for the second case, which writes over the result of the first.
    const auto r = RunPcbprint(
        {"convert", test::BoardPath(), output, "--yes", "--set", std::string("LoopAnzahlE=") + c.loops},
        dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto bmp = ReadFileBytes(output);
    EXPECT_EQ(bmp.size(), c.size) << c.loops;
    EXPECT_EQ(Fingerprint(bmp), c.fingerprint) << c.loops;
  }
}

// A worker thread that cannot start would end the process: under resource limits the program
// starts only the workers that fit and gives the bytes it gives on one thread. The board has
// tracks, a diagonal and pads, for every stage to find work.
struct LimitedRuns : CommandLine {
  // Replaces the small board of the base fixture, whose SetUp is not called, and makes the
  // reference that the limited runs are compared with.
  void SetUp() override {
    std::vector<std::string> rows = test::Blank(320, 240);
    for (int y = 20; y < 220; ++y) rows[y].replace(40, 8, std::string(8, '1'));
    for (int y = 100; y < 106; ++y) rows[y].replace(40, 240, std::string(240, '1'));
    // Each row moves the six dots one column to the right, from row 30, column 120 down to row
    // 179, column 269.
    for (int t = 0; t < 150; ++t) rows[30 + t].replace(120 + t, 6, std::string(6, '1'));
    // Centres of round pads with a radius of 12 dots (144 is 12 squared): two at the ends of the
    // upright track and one at the right end of the level one.
    for (const auto& [cx, cy] : {std::pair{44, 20}, std::pair{44, 219}, std::pair{280, 103}}) {
      for (int y = cy - 12; y <= cy + 12; ++y) {
        for (int x = cx - 12; x <= cx + 12; ++x) {
          if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 144) rows[y][x] = '1';
        }
      }
    }
    WriteFileBytes(input, MakeBmp(rows));
    std::vector<std::string> args = plain();
    // env sets the variable for this one run and then starts the program, so the test's own
    // environment and the later runs keep their usual number of threads.
    args.insert(args.begin(), {"PCBPRINT_THREADS=1", PCBPRINT_EXECUTABLE});
    const auto r = test::RunProgram("/usr/bin/env", args, dir);
    // If this fails, the test body is not run, so no test compares against an empty reference.
    ASSERT_EQ(r.status, 0) << r.err;
    alone = ReadFileBytes(output);
    std::filesystem::remove(output);
  }
  // The plain conversion, started by the shell after `setup`.
  test::CommandResult RunAfter(const std::string& setup) {
    // With the old result gone the run needs no --yes, and a leftover file cannot pass for its
    // output.
    std::filesystem::remove(output);
    std::vector<std::string> args = plain();
    // The shell takes the first word after the script as $0 and the others as $@, so paths need no
    // quoting of their own. exec puts the program in the shell's place under the same process
    // number, and whatever `setup` limited therefore holds for the program.
    args.insert(args.begin(), {"-c", setup + " && exec \"$0\" \"$@\"", PCBPRINT_EXECUTABLE});
    return test::RunProgram("/bin/sh", args, dir);
  }
  // The result of the run on one thread, byte for byte what every limited run must give.
  std::vector<uint8_t> alone;
};

TEST_F(LimitedRuns, ALimitedAddressSpaceGivesTheResultOfOneThread) {
  if (kAddressSanitizer) GTEST_SKIP() << "the address sanitizer needs more address space";
  for (const int mebibytes : {48, 100, 400}) {
    // ulimit -v counts in KiB, so 48 MiB are passed as 49152. The three limits leave room for
    // different numbers of workers, and the bytes must be the same with each.
    const auto r = RunAfter("ulimit -v " + std::to_string(mebibytes * 1024));
    ASSERT_EQ(r.status, 0) << mebibytes << " MiB: " << r.err;
    EXPECT_EQ(ReadFileBytes(output), alone) << mebibytes << " MiB";
  }
}

// A control group of its own that allows `tasks` tasks, where the system lets the test make one
// (as root, with the pids controller of version 1 or 2 mounted as usual); removed at the end.
struct TaskLimitedGroup {
  // Empty if no group could be made; the test then skips and the destructor has nothing to remove.
  std::string path;
  explicit TaskLimitedGroup(int tasks) {
    for (const std::string base : {"/sys/fs/cgroup/pids", "/sys/fs/cgroup"}) {
      // The process number keeps test programs that run at the same time from taking each other's
      // group.
      const std::string group = base + "/pcbprint-test-" + std::to_string(::getpid());
      if (::mkdir(group.c_str(), 0755) != 0) continue;
      std::ofstream limit(group + "/pids.max");
      // The flush matters: the kernel's refusal shows only when the number is really written, not
      // while it waits in the stream's buffer. If it is refused, the new folder is removed and the
      // next place is tried.
      if (limit << tasks << std::flush) {
        path = group;
        return;
      }
      ::rmdir(group.c_str());
    }
  }
  ~TaskLimitedGroup() {
    // A control group can be removed only when no process is left in it, so the run has to be over
    // by the time this object goes.
    if (!path.empty()) ::rmdir(path.c_str());
  }
};

TEST_F(LimitedRuns, AControlGroupOfFewTasksGivesTheResultOfOneThread) {
  // Six tasks: the program may take three; the leak sanitizer needs one more at the exit.
  const TaskLimitedGroup group(6);
  if (group.path.empty()) GTEST_SKIP() << "no control group with a task limit can be made here";
  // $$ is the shell's own process number. The shell joins the group and then becomes the program,
  // so the program and its threads count against the limit from the start.
  const auto r = RunAfter("echo $$ > " + group.path + "/cgroup.procs");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(output), alone);
}

// ---------------------------------------------------------------------------------------------
// calibrate: factors from the measured frame

TEST_F(CommandLine, CalibrateComputesFactorsForBothOrientations) {
  struct Case {
    const char* turned;
    const char* width;
    const char* height;
    const char* out;
  };
  // The frame is nominally 180 x 250 mm, and a new factor is the old one times nominal over
  // measured: 1.01 x 180 / 181.8 = 1.0 and 0.99 x 250 / 248.75 = 0.99497487. When turned, the two
  // ratios change places: 1.01 x 250 / 248.75 = 1.01507538. The height is given with a comma,
  // which must be read like a point.
  const Case cases[] = {
      {"0", "181.8", "248,75",
       "BrKorrekturT: 1.01 -> 1.0 (-0,99 %)\nHoKorrekturT: 0.99 -> 0.99497487 (+0,50 %)\n"},
      // Turned: the width was printed with HoKorrekturT, the height with BrKorrekturT.
      {"1", "181.8", "248,75",
       "BrKorrekturT: 1.01 -> 1.01507538 (+0,50 %)\nHoKorrekturT: 0.99 -> 0.98019802 (-0,99 %)\n"},
  };
  for (const Case& c : cases) {
    const auto r = RunPcbprint({"calibrate", "--set", "BrKorrekturT=1.01", "--set",
                                "HoKorrekturT=0.99", "--set", std::string("Dreh90Grad=") + c.turned,
                                "--measured-width", c.width, "--measured-height", c.height},
                               dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.turned;
  }
}

TEST_F(CommandLine, CalibrateSavesTheNewFactorsAsDatenSaveDoes) {
  const std::string settings = dir.file("kalibriert.TXT");
  // No factors are given, so the start value of 1 applies and the results are the bare ratios: 180
  // / 181.8 = 0.99009901 and 250 / 248.75 = 1.00502513. Breite=4.5 has no part in that and must
  // reach the file unchanged.
  const auto r = RunPcbprint({"calibrate", "--set", "Breite=4.5", "--set", "Dreh90Grad=0",
                              "--measured-width", "181.8", "--measured-height", "248.75",
                              "--save-settings", settings},
                             dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "Konfiguration wurde  abgespeichert in " + settings + "\n");
  const auto bytes = ReadFileBytes(settings);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("[Form1->BrKorrekturT->Text]0.99009901\x0F\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Form1->HoKorrekturT->Text]1.00502513\x0F\r\n"), std::string::npos);
  EXPECT_NE(text.find("[Form1->Breite->Text]4.5\x0F\r\n"), std::string::npos);
  // One line break per setting: a field added to or dropped from the file changes this count.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 42);
  // Loaded again, the factors are those computed.
  const auto again = RunPcbprint({"calibrate", "--settings", settings, "--measured-width", "180",
                                  "--measured-height", "250"},
                                 dir);
  EXPECT_EQ(again.status, 0) << again.err;
  // Measuring exactly 180 x 250 leaves the loaded factor as it is, so old and new must be the same
  // text. rfind with position 0 looks only at the start of the output.
  EXPECT_EQ(again.out.rfind("BrKorrekturT: 0.99009901 -> 0.99009901 (+0,00 %)\n", 0), 0u)
      << again.out;
}

TEST_F(CommandLine, CalibrateRefusesBadMeasurementsAndSavesNothing) {
  const std::string settings = dir.file("nie.TXT");
  // Besides text, zero, a negative number and an empty value, two plausible figures are refused:
  // 190 is too far from the 180 expected, and 9.84 is the height of 250 mm read off in inches.
  for (const auto& [width, height] :
       std::vector<std::pair<std::string, std::string>>{{"abc", "250"}, {"180", "0"},
                                                        {"-180", "250"}, {"190", "250"},
                                                        {"180", "9.84"}, {"", "250"}}) {
    const auto r = RunPcbprint({"calibrate", "--measured-width", width, "--measured-height",
                                height, "--save-settings", settings},
                               dir);
    EXPECT_EQ(r.status, 2) << width << " " << height;
    EXPECT_NE(r.err.find("Gemessene "), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(std::filesystem::exists(settings)) << width << " " << height;
  }
}

TEST_F(CommandLine, CalibrateUsageErrors) {
  // Here the options do not fit together: one measurement without the other, measurements along
  // with --pdf, saving without measurements, two targets at once, or an option or file the verb
  // does not take. Unlike the bad measurements above, each of these must point to the help.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"calibrate", "--measured-width", "180"},
        {"calibrate", "--measured-height", "250"},
        {"calibrate", "--measured-width", "180", "--measured-height", "250", "--pdf", "x.pdf"},
        {"calibrate", "--save-settings", "x.TXT"},
        {"calibrate", "--printer", "a", "--pdf", "x.pdf"},
        {"calibrate", input},
        {"calibrate", "--yes"},
        {"print", input, "--measured-width", "180"}}) {
    const auto r = RunPcbprint(args, dir);
    EXPECT_EQ(r.status, 2) << args.back();
    EXPECT_NE(r.err.find("pcbprint --help"), std::string::npos) << r.err;
  }
  const auto help = RunPcbprint({"--help"}, dir);
  EXPECT_NE(help.out.find("pcbprint calibrate --measured-width MM --measured-height MM"),
            std::string::npos);
}

}  // namespace
}  // namespace pcb
