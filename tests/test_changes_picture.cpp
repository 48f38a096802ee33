// The changes picture of `pcbprint convert --changes`: drawn boards where one clean-up stage
// removes or adds known dots, and the cases that write no picture.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "command_runner.h"

namespace pcb {
namespace {

using test::MakeBmp;
using test::ReadFileBytes;
using test::RunPcbprint;
using test::ScratchFolder;
using test::WriteFileBytes;

// The defaults stand where DecodePng gives up early: no PNG has colour type or bit depth -1, and
// empty rows match no expected picture, so an unreadable file fails the comparisons.
struct DecodedPng {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<std::string> rows;  // '.' white, '#' black, 'r' removed, 'a' added, '?' other
  uint32_t pixelsPerMetreX = 0;
  uint32_t pixelsPerMetreY = 0;
  int colourType = -1;
  int bitDepth = -1;
};

// PNG stores its numbers with the highest byte first: 00 00 8A 69 gives 0x8A69 = 35433. The caller
// has to make sure that four bytes follow `at`.
uint32_t Big32(const std::vector<uint8_t>& b, std::size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Reads the bytes twice. libpng's simplified interface hands over pixels converted to the wanted
// format, so colour type, bit depth and resolution as stored have to be taken from the raw chunks
// first.
DecodedPng DecodePng(const std::vector<uint8_t>& bytes) {
  DecodedPng out;
  // The 8 byte signature and the 25 byte IHDR chunk (length, type, 13 data bytes, checksum) make
  // 33, so the two fixed offsets below are in range.
  if (bytes.size() < 33) return out;
  out.bitDepth = bytes[24];
  out.colourType = bytes[25];
  // Starts behind the signature. A chunk has 12 bytes besides its data, so the condition also
  // keeps the reads of length and type within the file.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = Big32(bytes, at);
    if (std::string(bytes.begin() + at + 4, bytes.begin() + at + 8) == "pHYs") {
      out.pixelsPerMetreX = Big32(bytes, at + 8);
      out.pixelsPerMetreY = Big32(bytes, at + 12);
    }
    // Length, type and checksum are not counted in `length`: a pHYs chunk with 9 data bytes moves
    // on by 21.
    at += 12 + std::size_t{length};
  }
  // libpng wants the structure zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
  // The begin call has filled in the file's own format. It is replaced before PNG_IMAGE_SIZE is
  // used, because the buffer size depends on it: three bytes a dot here.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, which the index computation below relies on.
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return out;
  out.width = image.width;
  out.height = image.height;
  for (uint32_t y = 0; y < image.height; ++y) {
    std::string row;
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t* p = &rgb[(std::size_t{y} * image.width + x) * 3];
      // Exact comparison: a shade that is off by one becomes '?' and fails the test, where a
      // nearest-colour match would hide it.
      const auto is = [p](int r, int g, int b) { return p[0] == r && p[1] == g && p[2] == b; };
      row += is(255, 255, 255) ? '.' : is(0, 0, 0) ? '#' : is(255, 51, 0) ? 'r' : is(0, 102, 255) ? 'a' : '?';
    }
    out.rows.push_back(row);
  }
  return out;
}

// The board as '#' and '.' rows, turned into the BMP fixture's '1' and '0'.
std::vector<uint8_t> BoardBmp(const std::vector<std::string>& picture) {
  // Any character other than '#' counts as white, so a typing error in a board turns into a
  // missing dot, not an error.
  std::vector<std::string> rows;
  for (const std::string& r : picture) {
    std::string bits;
    for (char c : r) bits += c == '#' ? '1' : '0';
    rows.push_back(bits);
  }
  return MakeBmp(rows);
}

// Every stage of the clean-up off: the case switches on the one it is about.
const std::vector<std::string> kAllOff{
    "--set", "Breite=0",           "--set", "LoopAnzahlE=1",  "--set", "Dreh90Grad=0",
    "--set", "WeissLoeschen=0",    "--set", "SpitzenTrennen=0", "--set", "SauberMinTVor=0",
    "--set", "SauberMinT=0",       "--set", "PixelSetMode=-1", "--set", "WeissePixelUebernehmenT=0",
    "--set", "MinimumWeissT=0"};

// `sets` holds NAME=VALUE texts without the option in front; `changes` uses the letters of
// DecodedPng::rows and has the same size as `board`.
struct StageCase {
  const char* name;
  std::vector<std::string> sets;
  std::vector<std::string> board;
  std::vector<std::string> changes;
};

class ChangesPicture : public ::testing::TestWithParam<StageCase> {
 protected:
  // Has to stay the first member: the paths below are initialised from it, and members are
  // initialised in the order of their declaration.
  ScratchFolder dir;
  std::string input = dir.file("in.bmp");
  std::string output = dir.file("out.bmp");
  std::string changes = dir.file("changes.png");

  // The settings of the case come after kAllOff because a later --set replaces an earlier one:
  // SauberMinTVor=0 and then SauberMinTVor=1 leaves 1. --yes is needed since a test converts twice
  // into the same output.
  test::CommandResult convert(const std::vector<std::string>& sets, bool withChanges) {
    std::vector<std::string> args{"convert", input, output, "--yes"};
    args.insert(args.end(), kAllOff.begin(), kAllOff.end());
    for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
    if (withChanges) args.insert(args.end(), {"--changes", changes});
    return RunPcbprint(args, dir);
  }
};

TEST_P(ChangesPicture, MarksWhatTheStageRemovedAndAdded) {
  const StageCase& c = GetParam();
  WriteFileBytes(input, BoardBmp(c.board));
  // The run without the picture comes first, and its result is read at once, as the second run
  // overwrites the same file.
  const auto plain = convert(c.sets, false);
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::vector<uint8_t> withoutPicture = ReadFileBytes(output);

  const auto r = convert(c.sets, true);
  ASSERT_EQ(r.status, 0) << r.err;
  // The result file is the same with or without the picture.
  EXPECT_EQ(ReadFileBytes(output), withoutPicture);
  const DecodedPng png = DecodePng(ReadFileBytes(changes));
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.pixelsPerMetreX, 35433u);  // 900 dpi, as in the result's header
  EXPECT_EQ(png.pixelsPerMetreY, 35433u);
  // Comparing the rows checks the size too, as a missing row or column makes them unequal.
  EXPECT_EQ(png.rows, c.changes) << c.name;
}

// NothingOn is the control: with the stages off the picture shows the board alone. In SpeckRemoved
// the single dot in column 6 turns to 'r' while the block of 3 x 2 stays; in ThinLineWidened a
// line one dot high gets six dots above and six below. The names become test names, so they must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    EachStage, ChangesPicture,
    ::testing::Values(
        StageCase{"NothingOn", {},
                  {"........", ".###....", ".###..#.", "........"},
                  {"........", ".###....", ".###..#.", "........"}},
        StageCase{"SpeckRemoved", {"SauberMinTVor=1"},
                  {"........", ".###....", ".###..#.", "........"},
                  {"........", ".###....", ".###..r.", "........"}},
        StageCase{"CornerContactBroken", {"SpitzenTrennen=1"},
                  {"........", ".##.....", ".##.....", "...##...", "...##...", "........"},
                  // The dot of the left column gives way.
                  {"........", ".##.....", ".#r.....", "...##...", "...##...", "........"}},
        StageCase{"ThinLineWidened", {"PixelSetMode=0", "AnzahlT=1", "MinimumPixelE=3",
                                      "MinimumPixelAbstandE=0"},
                  {"........", "........", ".######.", "........", "........"},
                  {"........", ".aaaaaa.", ".######.", ".aaaaaa.", "........"}},
        StageCase{"NarrowGapWidened", {"MinimumWeissT=3", "MinimumPixelE=1"},
                  {"..........", ".####.###.", ".####.###.", ".####.###.", ".........."},
                  // The gap takes its second dot from the longer run on its left.
                  {"..........", ".###r.###.", ".###r.###.", ".###r.###.", ".........."}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChangesPictureRefusal, SizesThatDifferWriteNoPictureButTheResult) {
  ScratchFolder dir;
  const std::string input = dir.file("in.bmp");
  // Trimming in the second pass crops what the clean-up of the first left: a speck far out
  // that the clean-up removes makes the result smaller than the reference.
  std::vector<std::string> board(12, std::string(12, '.'));
  // With the speck at 0,0 the ink spans rows and columns 0 to 7, without it only 4 to 7: 8 x 8
  // dots against 4 x 4.
  for (int y = 4; y < 8; ++y) board[y].replace(4, 4, "####");
  board[0][0] = '#';
  WriteFileBytes(input, BoardBmp(board));
  std::vector<std::string> args{"convert", input, dir.file("out.bmp"), "--changes",
                                dir.file("c.png")};
  args.insert(args.end(), kAllOff.begin(), kAllOff.end());
  // Placed after kAllOff to win over its values. Two passes are needed, since the speck is still
  // there when the first pass trims.
  args.insert(args.end(), {"--set", "WeissLoeschen=1", "--set", "LoopAnzahlE=2", "--set",
                           "SauberMinTVor=1"});
  const auto r = RunPcbprint(args, dir);
  // The missing picture alone makes the status 1, though the result was saved; both messages are
  // therefore expected in the same output.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("nicht erzeugt"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("BMP Bild wurde gespeichert"), std::string::npos) << r.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("out.bmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("c.png")));
}

TEST(ChangesPictureRefusal, AFailedCommandWritesNoPicture) {
  ScratchFolder dir;
  // The input is never created, so the command fails before there is anything to compare, and no
  // picture file may be left behind.
  const auto r = RunPcbprint({"convert", dir.file("fehlt.bmp"), dir.file("out.bmp"),
                              "--changes", dir.file("c.png")}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir.file("c.png")));
}

}  // namespace
}  // namespace pcb
