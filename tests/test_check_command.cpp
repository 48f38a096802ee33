// The check command (job/check_command) as a user runs it, through the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "command_runner.h"
#include "picture_writers.h"
#include "scratch_files.h"

namespace pcb {
namespace {

// `pcbprint check` as a user runs it: two slabs of 10 rows with a gap of 3 rows, at 254 dpi
// (10 dots to the millimetre).
struct CheckCommand : ::testing::Test {
  // Stands before the two paths because members are initialised in the order of their declaration
  // and both initialisers call dir.file().
  test::ScratchFolder dir;
  std::string input = dir.file("slabs.bmp");
  std::string json = dir.file("result.json");
  // Ink fills rows 5 to 14 and 18 to 27 across the full width, which leaves rows 15, 16 and 17
  // empty between the slabs. At 10 dots to the millimetre the slabs are 1.0 mm high and the gap
  // 0.3 mm, and every expected figure in these tests follows from that. Moving a row here changes
  // the widths and the reported places together.
  void SetUp() override {
    std::vector<std::string> rows = test::Blank(40, 30);
    for (int y = 5; y < 15; ++y) rows[y] = std::string(40, '1');
    for (int y = 18; y < 28; ++y) rows[y] = std::string(40, '1');
    std::vector<uint8_t> bmp = test::MakeBmp(rows);
    test::Put32(bmp, 38, 10000);  // pixels per metre: 254 dpi
    test::Put32(bmp, 42, 10000);
    test::WriteFileBytes(input, bmp);
  }
  std::string jsonText() const {
    const auto bytes = test::ReadFileBytes(json);
    return {bytes.begin(), bytes.end()};
  }
};

// Without limits on the command line the gap is held against 0.2 mm. The slabs' 0.3 mm is not
// below it, so the count is 0 and the exit status 0. The place named for the gap, y 16, is the
// middle one of its three empty rows.
TEST_F(CheckCommand, MeasuresTheInputAsItIs) {
  const auto r = test::RunPcbprint({"check", input, "--as-is", "--json", json}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("40 x 30 Punkte bei 254 dpi"), std::string::npos) << r.out;
  // The report for people writes decimals with a comma, while the JSON further down has points, so
  // that parsers can read it.
  EXPECT_NE(r.out.find("Leiterbahn: schmalste Stelle 10 Punkte = 1,0000 mm"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Abstand: schmalste Stelle 3 Punkte = 0,3000 mm bei x 0, y 16; 0 Stellen "
                       "unter 0,2000 mm"),
            std::string::npos)
      << r.out;
  // The whole file is compared, final newline included: a change of key order, spacing or number
  // of decimals fails here, although a JSON reader would not notice it.
  EXPECT_EQ(jsonText(),
            "{\"dpi\": 254, \"track\": {\"min_dots\": 10, \"min_mm\": 1.0000, \"at\": [5, 9], "
            "\"places_below\": 0}, \"gap\": {\"min_dots\": 3, \"min_mm\": 0.3000, \"at\": [0, 16], "
            "\"places_below\": 0}}\n");
}

TEST_F(CheckCommand, MeasuresAnyReadableFormAsItIs) {
  // The same slabs as a PNG at 254 dpi (10000 pixels per metre): the same measure.
  std::vector<std::string> rows = test::Blank(40, 30);
  for (int y = 5; y < 15; ++y) rows[y] = std::string(40, '1');
  for (int y = 18; y < 28; ++y) rows[y] = std::string(40, '1');
  test::PngForm form;
  // The resolution has to be given here, since the millimetres in the report are worked out from
  // it: 10 dots at 10000 per metre are 1 mm.
  form.pixelsPerMetre = 10000;
  const std::string png = dir.file("slabs.png");
  test::WriteFileBytes(png, test::WritePng(test::FromRows(rows), form));
  const auto r = test::RunPcbprint({"check", png, "--as-is"}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("40 x 30 Punkte bei 254 dpi"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Leiterbahn: schmalste Stelle 10 Punkte = 1,0000 mm"), std::string::npos)
      << r.out;
}

TEST_F(CheckCommand, PlacesBelowALimitExitWithThree) {
  // The limit is given with a comma and the next one with a point, so both spellings must be read.
  // The gap of 0.3 mm is below 0.35 mm, which makes one place, and the report then uses the
  // singular "Stelle".
  auto r = test::RunPcbprint({"check", input, "--as-is", "--min-gap", "0,35"}, dir);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.out.find("1 Stelle unter 0,3500 mm"), std::string::npos) << r.out;
  // Both slabs are 1.0 mm high and so below 1.1 mm, hence two places. The file must be written
  // although the status is 3: places below a limit are a result of the check and not a failure of
  // it.
  r = test::RunPcbprint({"check", input, "--as-is", "--min-track", "1.1", "--json", json}, dir);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(jsonText().find("\"track\": {\"min_dots\": 10, \"min_mm\": 1.0000, \"at\": [5, 9], "
                            "\"places_below\": 2}"),
            std::string::npos)
      << jsonText();
}

TEST_F(CheckCommand, MeasuresTheConversionWithoutSavingAnything) {
  const auto before = dir.entries();
  // Without --as-is the picture goes through the conversion first, and its result is measured. The
  // --set values keep it to one pass without a turn, at 254 dpi.
  const auto r = test::RunPcbprint(
      {"check", input, "--set", "Breite=0", "--set", "LoopAnzahlE=1", "--set", "Dreh90Grad=0",
       "--set", "DotProInch=254", "--set", "SauberMinT=1", "--set", "MinimumPixelE=1"},
      dir);
  // The test is about the report and the untouched folder. Whether the converted slabs meet the
  // default limits is left open, so both statuses of a completed check will do.
  EXPECT_TRUE(r.status == 0 || r.status == 3) << r.status << r.err;
  EXPECT_NE(r.out.find("Punkte bei 254 dpi"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.out.find("Leiterbahn: schmalste Stelle"), std::string::npos) << r.out;
  auto after = dir.entries();
  // Entries whose names begin with .std are left out of the comparison. After that the input must
  // stand alone, so a saved picture or settings file would show up as an extra name.
  std::erase_if(after, [](const std::string& n) { return n.starts_with(".std"); });
  EXPECT_EQ(after, std::vector<std::string>{"slabs.bmp"});
}

TEST_F(CheckCommand, BadInputNamesTheOptionOrTheFileAndWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    // 2 is for a command line that cannot be understood, 1 for a file that cannot be used.
    int status;
    // Text that must occur somewhere in the error output, so that the user learns which option or
    // file is meant.
    std::string named;
  };
  const std::string missing = dir.file("fehlt.bmp");
  const std::string garbage = dir.file("kaputt.bmp");
  test::WriteFileBytes(garbage, std::vector<uint8_t>(100, 'x'));
  for (const Case& c :
       {Case{{"check", input, "--min-track", "0"}, 2, "--min-track"},
        Case{{"check", input, "--min-track", "-1"}, 2, "--min-track"},
        Case{{"check", input, "--min-gap", "abc"}, 2, "--min-gap"},
        Case{{"check", input, "--min-gap", "inf"}, 2, "--min-gap"},
        Case{{"check", input, "--min-gap"}, 2, "--min-gap"},
        Case{{"check"}, 2, "EINGABE"},
        Case{{"check", input, "--yes"}, 2, "--yes"},
        Case{{"check", missing}, 1, missing},
        Case{{"check", missing, "--as-is"}, 1, missing},
        Case{{"check", garbage, "--as-is"}, 1, garbage},
        Case{{"check", garbage}, 1, garbage},
        Case{{"check", input, "--settings", dir.file("fehlt.txt")}, 1, dir.file("fehlt.txt")}}) {
    std::vector<std::string> args = c.args;
    // Asking for the JSON file in each case lets the loop prove that a refused run leaves none
    // behind. In the case that ends in --min-gap the next word is now --json, and the error must
    // still name --min-gap.
    args.insert(args.end(), {"--json", json});
    const auto r = test::RunPcbprint(args, dir);
    EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(std::filesystem::exists(json)) << c.args.back();
  }
  // The picture is fine here, but the folder "no" was not made, so the result file cannot be
  // created. That must end in status 1 with the path named, even though the measuring itself had
  // nothing to complain about.
  const auto r =
      test::RunPcbprint({"check", input, "--as-is", "--json", dir.file("no/x.json")}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(dir.file("no/x.json")), std::string::npos) << r.err;
}

TEST_F(CheckCommand, HelpExplainsTheCheck) {
  const auto r = test::RunPcbprint({"--help"}, dir);
  EXPECT_NE(r.out.find("pcbprint check EINGABE"), std::string::npos);
  EXPECT_NE(r.out.find("--min-track MM"), std::string::npos);
  EXPECT_NE(r.out.find("Rückgabewert von check: 0 keine Stelle unter den Grenzen, 3 einige"),
            std::string::npos);
}

}  // namespace
}  // namespace pcb
