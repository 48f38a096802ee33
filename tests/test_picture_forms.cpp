// One drawn board stored in every form the readers take converts to the same result bytes as
// its 1-bit BMP; grey edges follow the threshold; the resolution a file states gives the
// board's size; damaged files are refused with a message and no result.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "command_runner.h"
#include "form/job_settings.h"
#include "form/number_text.h"
#include "job/conversion_pass.h"
#include "job/print_command.h"
#include "job/size_from_file.h"
#include "job/source_input.h"
#include "picture_io/source_reader.h"
#include "picture_io/tiff_reader.h"
#include "picture_writers.h"
#include "session_harness.h"

namespace pcb {
namespace {

using test::BmpKind;
using test::GreyPicture;

// A small board with a white margin: two pads, a track between them, a diagonal and a ring,
// so that trimming, the widening and the smoothing all have work.
std::vector<std::string> BoardRows() {
  // At 45 dots a row does not fill whole bytes: 1-bit rows end with three unused bits in their
  // sixth byte, so a reader that mishandles the row's tail shows up here.
  const uint32_t width = 45;
  const uint32_t height = 29;
  std::vector<std::string> rows(height, std::string(width, '0'));
  // Takes the column first, while rows is indexed by row first; '1' stands for black and '0' for
  // white.
  auto set = [&](uint32_t x, uint32_t y) { rows[y][x] = '1'; };
  for (uint32_t y = 4; y < 11; ++y) {
    for (uint32_t x = 5; x < 12; ++x) set(x, y);
    for (uint32_t x = 31; x < 38; ++x) set(x, y);
  }
  for (uint32_t x = 12; x < 31; ++x) set(x, 7), set(x, 8);
  // Two dots side by side per row, moving right by one as y grows, from columns 8 and 9 in row 13
  // to columns 19 and 20 in row 24.
  for (uint32_t i = 0; i < 12; ++i) set(8 + i, 13 + i), set(9 + i, 13 + i);
  for (uint32_t y = 15; y < 26; ++y) {
    for (uint32_t x = 27; x < 40; ++x) {
      const int dx = static_cast<int>(x) - 33;
      const int dy = static_cast<int>(y) - 20;
      // Squared distance from the centre at column 33, row 20. Values from 9 to 30 are black,
      // which leaves a white hole five dots wide and an outer edge between five and six dots from
      // the centre.
      const int r2 = dx * dx + dy * dy;
      if (r2 >= 9 && r2 <= 30) set(x, y);
    }
  }
  set(44, 28);  // ink in the far corner: the trimmed size is not the drawing's bounding box
  return rows;
}

// One way of storing a picture: the name labels failures, and write returns the finished file as
// bytes. The folder is there for the TIFF writer, which is given a path; the other writers leave
// it unused.
struct StoredForm {
  std::string name;
  std::function<std::vector<uint8_t>(const GreyPicture&, const test::ScratchFolder&)> write;
};

// Collects the writers without running them, so a caller can store one picture in turn in each
// form. The closures outlive this function, which is why they capture their form or kind by value.
std::vector<StoredForm> EveryForm() {
  using test::PngForm;
  using test::TiffForm;
  std::vector<StoredForm> forms;
  auto png = [&](std::string name, PngForm f) {
    forms.push_back({"png " + name, [f](const GreyPicture& p, const test::ScratchFolder&) {
                       return test::WritePng(p, f);
                     }});
  };
  for (int depth : {1, 2, 4, 8, 16}) png("grey " + std::to_string(depth), {PNG_COLOR_TYPE_GRAY, depth});
  for (int depth : {1, 2, 4, 8}) png("palette " + std::to_string(depth), {PNG_COLOR_TYPE_PALETTE, depth});
  // The values after the depth are positional: interlacing, then tRNS, then an alpha channel. A
  // new field placed among them would silently change what the later entries ask for.
  png("palette with tRNS", {PNG_COLOR_TYPE_PALETTE, 8, false, true});
  png("rgb 8", {PNG_COLOR_TYPE_RGB, 8});
  png("rgb 16", {PNG_COLOR_TYPE_RGB, 16});
  png("grey alpha 8", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, true});
  png("grey alpha 16", {PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, true});
  png("rgba 8", {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, true});
  png("rgba 16", {PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, true});
  png("interlaced grey 1", {PNG_COLOR_TYPE_GRAY, 1, true});
  png("interlaced rgba 8", {PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false, true});

  auto tiff = [&](std::string name, TiffForm f) {
    forms.push_back({"tiff " + name, [f, name](const GreyPicture& p, const test::ScratchFolder& dir) {
                       return test::WriteTiff(p, f, dir.file("form.tif"));
                     }});
  };
  // Both polarities go through each compression, twelve forms in all, because min-is-white and
  // min-is-black give the same bit opposite meanings and a reader has to undo that after
  // decompressing.
  for (uint16_t c : {COMPRESSION_NONE, COMPRESSION_CCITTFAX3, COMPRESSION_CCITTFAX4,
                     COMPRESSION_PACKBITS, COMPRESSION_LZW, COMPRESSION_ADOBE_DEFLATE}) {
    tiff("bilevel min-is-white compression " + std::to_string(c),
         {1, 1, PHOTOMETRIC_MINISWHITE, c});
    tiff("bilevel min-is-black compression " + std::to_string(c),
         {1, 1, PHOTOMETRIC_MINISBLACK, c});
  }
  tiff("bilevel tiled", {1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, true});
  tiff("grey 8", {8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW});
  tiff("grey 8 one strip", {8, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE, false, 1000});
  tiff("palette 8", {8, 1, PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS});
  tiff("rgb 8", {8, 3, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE});
  tiff("rgba 8", {8, 4, PHOTOMETRIC_RGB, COMPRESSION_NONE});
  tiff("rgb 8 tiled", {8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW, true});

  // P1 to P3 hold their samples as text and P4 to P6 as raw bytes. In the bitmaps P1 and P4 a 1
  // means black, whereas in the grey and colour kinds 0 is black.
  for (int kind = 1; kind <= 6; ++kind) {
    forms.push_back({"pnm P" + std::to_string(kind),
                     [kind](const GreyPicture& p, const test::ScratchFolder&) {
                       return test::WritePnm(p, kind);
                     }});
  }
  // P1 and P4 are left out because a bitmap has no maximum value in its header. With a maximum of
  // 65535 the raw kinds P5 and P6 take two bytes per sample.
  for (int kind : {2, 3, 5, 6}) {
    forms.push_back({"pnm 16-bit P" + std::to_string(kind),
                     [kind](const GreyPicture& p, const test::ScratchFolder&) {
                       return test::WritePnm(p, kind, 65535);
                     }});
  }

  const std::vector<std::pair<std::string, BmpKind>> bmps = {
      {"1 bit top-down", BmpKind::Pal1TopDown}, {"2 bit", BmpKind::Pal2},
      {"4 bit", BmpKind::Pal4},                 {"8 bit", BmpKind::Pal8},
      {"RLE4", BmpKind::Rle4},                  {"RLE8", BmpKind::Rle8},
      {"16 bit", BmpKind::Rgb16},               {"16 bit 565 fields", BmpKind::Rgb16Mask565},
      {"24 bit top-down", BmpKind::Rgb24TopDown}, {"32 bit", BmpKind::Rgb32},
      {"32 bit alpha fields", BmpKind::Rgba32Fields}, {"8 bit core header", BmpKind::Pal8Core},
      {"8 bit v5 header", BmpKind::Pal8V5},
  };
  for (const auto& entry : bmps) {
    const BmpKind kind = entry.second;  // clang 14 cannot capture a structured binding
    forms.push_back({"bmp " + entry.first, [kind](const GreyPicture& p, const test::ScratchFolder&) {
                       return test::WriteBmpForm(p, kind);
                     }});
  }
  // This entry ignores the picture it is given and draws BoardRows itself, so the list fits a test
  // whose reference is that same board and no other.
  forms.push_back({"bmp 24 bit", [](const GreyPicture&, const test::ScratchFolder&) {
                     return test::MakeBmp(BoardRows(), 24);
                   }});
  return forms;
}

// The result file of one pass over `input` with the default clean-up at a scaled size.
struct Converted {
  // The last message the session showed, whether the pass succeeded or was refused.
  std::string message;
  // The bytes of the saved file; empty when the pass left no out.bmp.
  std::vector<uint8_t> result;
};

// One pass of the board's job: 0.2 x 0.13 inches at 300 dpi, widening to 5 dots, reading
// dir/in and saving dir/out.bmp.
void SetUpBoardJob(test::SessionHarness& h, const test::ScratchFolder& dir) {
  h.window.setText(Control::LoopAnzahlE, "1");
  // At 300 dpi these sizes ask for 60 by 39 dots, while the drawing has 45 by 29, so the pass has
  // to scale the picture and cannot just copy it.
  h.window.setText(Control::Breite, "0.2");
  h.window.setText(Control::Hoehe, "0.13");
  h.window.setText(Control::DotProInch, "300");
  h.window.setText(Control::MinimumPixelE, "5");
  h.window.setText(Control::MinimumPixelAbstandE, "3");
  // The input has no extension, so nothing in its name hints at the form. These are the answers
  // the harness gives when the pass asks for a file to open and one to save.
  h.ui.openAnswer = dir.file("in");
  h.ui.saveAnswer = dir.file("out.bmp");
}

// Runs a whole pass in a folder and session of its own, so no setting or output file carries over
// from an earlier call. An exception thrown by the pass reaches the caller, which the threshold
// test with "abc" relies on.
Converted Convert(const std::vector<uint8_t>& input, bool invert,
                  const std::function<void(WindowModel&)>& adjust = {}) {
  test::ScratchFolder dir;
  test::WriteFileBytes(dir.file("in"), input);
  test::SessionHarness h;
  SetUpBoardJob(h, dir);
  h.window.setChecked(Control::Invers, invert);
  // Runs after the defaults are set, so what it writes to the window wins. The check is needed
  // because calling an empty std::function throws.
  if (adjust) adjust(h.window);
  BMPDruckenClick(h.session);
  Converted c{h.lastMessage(), {}};
  // A refused pass saves nothing, and then result stays empty; callers use that as the sign of a
  // refusal.
  if (std::filesystem::exists(dir.file("out.bmp"))) c.result = test::ReadFileBytes(dir.file("out.bmp"));
  return c;
}

// The parameter is the state of the Invers box, so the whole list of forms is run once without and
// once with inversion.
class EveryFormTest : public ::testing::TestWithParam<bool> {};

// Converts the 1-bit BMP once as the reference, then stores the same drawing in each form,
// converts that with the same settings and compares the output bytes.
TEST_P(EveryFormTest, GivesTheResultOfItsOneBitBmp) {
  const bool invert = GetParam();
  const std::vector<std::string> rows = BoardRows();
  const GreyPicture picture = test::FromRows(rows);
  const Converted reference = Convert(test::MakeBmp(rows, 1), invert);
  // Without this, a pass that fails for the reference and for a form alike would compare two empty
  // results and count as equal.
  ASSERT_FALSE(reference.result.empty()) << reference.message;
  test::ScratchFolder dir;
  for (const StoredForm& form : EveryForm()) {
    const std::vector<uint8_t> bytes = form.write(picture, dir);
    ASSERT_FALSE(bytes.empty()) << form.name;
    const Converted c = Convert(bytes, invert);
    // A position of 0 means the message begins with this text; the file name after it is not
    // compared.
    EXPECT_EQ(c.message.find("BMP Bild wurde gespeichert im File "), 0u) << form.name << ": " << c.message;
    // Compared inside EXPECT_TRUE, so a failure names the form and does not print two whole files.
    EXPECT_TRUE(c.result == reference.result) << form.name;
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutInvers, EveryFormTest, ::testing::Bool());

TEST(PictureForms, TheFirstBytesChooseTheReaderNotTheName) {
  const GreyPicture picture = test::FromRows(BoardRows());
  test::ScratchFolder dir;
  EXPECT_EQ(DetectPictureFormat(test::WritePng(picture, {}), {}), PictureFormat::Png);
  EXPECT_EQ(DetectPictureFormat(test::WritePnm(picture, 4), {}), PictureFormat::Pnm);
  // The file name ends in .bmp while its content is TIFF. The detector is handed the bytes and no
  // name, so the extension cannot mislead it.
  EXPECT_EQ(DetectPictureFormat(test::WriteTiff(picture, {}, dir.file("a.bmp")), {}),
            PictureFormat::Tiff);
  EXPECT_EQ(DetectPictureFormat(test::MakeBmp(BoardRows(), 1), {}), PictureFormat::StoredBmp);
  EXPECT_EQ(DetectPictureFormat(test::MakeBmp(BoardRows(), 24), {}), PictureFormat::StoredBmp);
  // The same 24-bit file as in the line before: without a threshold it counts as a stored BMP,
  // with a threshold of 200 it goes to the reader for the other BMP forms.
  EXPECT_EQ(DetectPictureFormat(test::MakeBmp(BoardRows(), 24), {200}), PictureFormat::BmpForm);
  EXPECT_EQ(DetectPictureFormat(test::WriteBmpForm(picture, BmpKind::Pal8), {}),
            PictureFormat::BmpForm);
}

TEST(PictureForms, AStoredBmpComesThroughTheDoorUnchanged) {
  const std::vector<uint8_t> bmp = test::MakeBmp(BoardRows(), 24);
  const PictureRead read = ReadSourcePicture(test::Block(bmp), {});
  ASSERT_EQ(read.status, PictureStatus::Ok);
  // Compares the complete file, headers included. The form of std::equal with four iterators also
  // fails when the lengths differ.
  EXPECT_TRUE(std::equal(bmp.begin(), bmp.end(), read.source.bytes().begin(),
                         read.source.bytes().end()));
}

// A grey ramp from 0 to 250 in steps of 10, one column per step, on a white row.
GreyPicture Ramp() {
  GreyPicture p{26, 1, {}};
  // 26 columns end at 250; a 27th would give 260, which does not fit a byte and would wrap to 4.
  for (uint32_t x = 0; x < 26; ++x) p.grey.push_back(static_cast<uint8_t>(x * 10));
  return p;
}

// Turns the first row of a 1-bit source into text with '1' for black. A set bit is white, and the
// leftmost dot is the highest bit: column 10 is read from byte 1 with mask 0x20.
std::string BlackOfSource(const SourceBitmap& source) {
  std::string out;
  const uint8_t* row = source.pixelRow(0);
  for (int32_t x = 0; x < source.width(); ++x) out += (row[x / 8] & (0x80 >> (x % 8))) ? '0' : '1';
  return out;
}

TEST(Threshold, BlackIsWhatLiesBelowIt) {
  struct Case {
    std::optional<uint8_t> threshold;
    std::string black;
  };
  // No threshold and a threshold of 0 are different things: without one, pure black stays black,
  // while nothing lies below 0 and the row turns all white. At 101 the column with 100 joins,
  // giving eleven black dots where 100 gives ten.
  const std::vector<Case> cases = {
      {std::nullopt, "10000000000000000000000000"},
      {0, "00000000000000000000000000"},
      {1, "10000000000000000000000000"},
      {100, "11111111110000000000000000"},  // 100 itself is not below 100
      {101, "11111111111000000000000000"},
      {255, "11111111111111111111111111"},
  };
  test::ScratchFolder dir;
  const GreyPicture ramp = Ramp();
  // The same ramp at different depths and in different containers. The 16-bit PNG has to arrive at
  // the same grey levels as the 8-bit files, otherwise the step between 100 and 101 would fall in
  // another column.
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"png", test::WritePng(ramp, {})},
      {"png 16", test::WritePng(ramp, {PNG_COLOR_TYPE_GRAY, 16})},
      {"tiff", test::WriteTiff(ramp, {}, dir.file("ramp.tif"))},
      {"pgm", test::WritePnm(ramp, 5)},
      {"ppm plain", test::WritePnm(ramp, 3)},
      {"bmp 24", test::WriteBmpForm(ramp, BmpKind::Rgb24TopDown)},
  };
  for (const auto& [name, bytes] : files) {
    for (const Case& c : cases) {
      const PictureRead read = ReadSourcePicture(test::Block(bytes), BlackRule{c.threshold});
      ASSERT_EQ(read.status, PictureStatus::Ok) << name;
      // The threshold is turned into an int because a uint8_t would be printed as a character; -1
      // in the message stands for no threshold.
      EXPECT_EQ(BlackOfSource(read.source), c.black)
          << name << " threshold " << (c.threshold ? int{*c.threshold} : -1);
    }
  }
}

TEST(Threshold, CompositesOverWhiteByAlpha) {
  // Black at alpha 255, 128 and 0 over white: luminance 0, about 127 and 255.
  GreyPicture p{3, 1, {0, 0, 0}};
  // Three pixels of four bytes each, all black in colour, so only the alpha decides how much of
  // the white shows through.
  std::vector<uint8_t> rgba = {0, 0, 0, 255, 0, 0, 0, 128, 0, 0, 0, 0};
  const auto read = [&](std::optional<uint8_t> threshold) {
    OneBitSourceBuilder builder(3, 1, BlackRule{threshold});
    // Feeds the builder directly, with four samples per pixel and 255 as the full value, so no
    // file format takes part in this check.
    builder.putRow(0, rgba.data(), 4, 255);
    return BlackOfSource(std::move(builder).finish());
  };
  EXPECT_EQ(read(std::nullopt), "100");
  EXPECT_EQ(read(127), "100");
  // The half transparent dot comes to 127, which is below 128 but not below 127, so these two
  // thresholds fix its value exactly.
  EXPECT_EQ(read(128), "110");
  // The fully transparent dot is 255, and even the highest threshold needs a value below 255, so
  // it can never become black.
  EXPECT_EQ(read(255), "110");
}

TEST(Threshold, GreyEdgesOfAnExportFollowTheWindowField) {
  // The board drawn anti-aliased: every black dot gets grey neighbours of 96 and 160.
  const std::vector<std::string> rows = BoardRows();
  GreyPicture grey = test::FromRows(rows);
  for (uint32_t y = 0; y < grey.height; ++y) {
    for (uint32_t x = 1; x < grey.width; ++x) {
      if (rows[y][x] == '0' && rows[y][x - 1] == '1') grey.grey[y * grey.width + x] = 96;
      // This runs second, so a white dot with black on both sides would end as 160 and stay white
      // at threshold 97, although the widened board below marks it black. The drawing must
      // therefore have no one-dot gap within a row; its narrowest, the hole of the ring, is five
      // dots.
      if (x + 1 < grey.width && rows[y][x] == '0' && rows[y][x + 1] == '1') {
        grey.grey[y * grey.width + x] = 160;
      }
    }
  }
  const std::vector<uint8_t> png = test::WritePng(grey, {});
  // Below 97 only the 96 edge joins the black; that is the board with its tracks one dot
  // wider on the right.
  std::vector<std::string> widened = rows;
  for (uint32_t y = 0; y < grey.height; ++y) {
    for (uint32_t x = 1; x < grey.width; ++x) {
      if (rows[y][x] == '0' && rows[y][x - 1] == '1') widened[y][x] = '1';
    }
  }
  // With the threshold field left alone both greys count as white, so the result must be that of
  // the board without its edges.
  const Converted pureBlack = Convert(png, false);
  EXPECT_TRUE(pureBlack.result == Convert(test::MakeBmp(rows, 1), false).result);
  const Converted edges = Convert(png, false, [](WindowModel& w) { w.setText(Control::Schwelle, "97"); });
  EXPECT_TRUE(edges.result == Convert(test::MakeBmp(widened, 1), false).result);
  // Shows that the two boards really convert differently. If they did not, the checks above would
  // pass even with the threshold field ignored.
  EXPECT_FALSE(edges.result == pureBlack.result);
}

TEST(Threshold, OutsideItsRangeStopsThePass) {
  // The neighbours of the range 0 to 255 on either side. They end the pass with a message and no
  // file, while text that is no number, tested below, leaves the click as an exception.
  for (const char* text : {"256", "-1"}) {
    const Converted c = Convert(test::WritePnm(test::FromRows(BoardRows()), 5), false,
                                [text](WindowModel& w) { w.setText(Control::Schwelle, text); });
    EXPECT_EQ(c.message, kThresholdOutOfRange) << text;
    EXPECT_TRUE(c.result.empty()) << text;
  }
  EXPECT_THROW(Convert(test::WritePnm(test::FromRows(BoardRows()), 5), false,
                       [](WindowModel& w) { w.setText(Control::Schwelle, "abc"); }),
               IntegerConversionError);
}

// A whole dpi seldom equals a whole number of pixels per metre, so values very close to a whole
// number are rounded to it. The cases pin how close: 72.009 becomes 72, but 96.012 stays as it is.
TEST(Resolution, PixelsPerMetreReadBackAsWholeDpi) {
  EXPECT_DOUBLE_EQ(DotsPerInchFromPixelsPerMetre(23622), 600.0);  // 599.9988
  EXPECT_DOUBLE_EQ(DotsPerInchFromPixelsPerMetre(47244), 1200.0);
  EXPECT_DOUBLE_EQ(DotsPerInchFromPixelsPerMetre(2835), 72.0);  // 72.009
  EXPECT_NEAR(DotsPerInchFromPixelsPerMetre(3780), 96.012, 1e-9);  // 0.012 from 96: kept
  EXPECT_NEAR(DotsPerInchFromPixelsPerMetre(11000), 279.4, 1e-9);
}

TEST(Resolution, EachFormSaysItsOwn) {
  const GreyPicture picture = test::FromRows(BoardRows());
  test::ScratchFolder dir;
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::optional<double> dpi;
  };
  test::TiffForm cm{};
  // 200 dots per centimetre times 2.54 gives the 508 dpi expected below.
  cm.resolution = 200.0f;
  cm.unit = RESUNIT_CENTIMETER;
  // The unit is left unset here; TIFF takes inches when the tag is absent, so 1200 is read as dpi.
  test::TiffForm noUnit{};
  noUnit.resolution = 1200.0f;
  test::TiffForm none{};
  test::TiffForm unitless{};
  unitless.resolution = 300.0f;
  // With this unit the two numbers give only the ratio of the axes and no real size, so no
  // resolution may be reported despite the 300.
  unitless.unit = RESUNIT_NONE;
  const std::vector<Case> cases = {
      {"png pHYs", test::WritePng(picture, {PNG_COLOR_TYPE_GRAY, 8, false, false, false, 23622}), 600},
      {"png without pHYs", test::WritePng(picture, {}), std::nullopt},
      {"tiff centimetres", test::WriteTiff(picture, cm, dir.file("cm.tif")), 508},
      {"tiff without unit tag", test::WriteTiff(picture, noUnit, dir.file("nu.tif")), 1200},
      {"tiff without resolution", test::WriteTiff(picture, none, dir.file("no.tif")), std::nullopt},
      {"tiff unit none", test::WriteTiff(picture, unitless, dir.file("un.tif")), std::nullopt},
      {"bmp 8 bit", test::WriteBmpForm(picture, BmpKind::Pal8, 11811), 300},
      {"bmp 1 bit stored", [] {
         auto b = test::MakeBmp(BoardRows(), 1);
         // Bytes 38 and 42 of a BMP hold the horizontal and vertical pixels per metre. 39370 comes
         // to 999.998 dpi, which is read as 1000.
         test::Put32(b, 38, 39370);
         test::Put32(b, 42, 39370);
         return b;
       }(), 1000},
      {"pgm", test::WritePnm(picture, 5), std::nullopt},
  };
  for (const Case& c : cases) {
    const PictureRead read = ReadSourcePicture(test::Block(c.bytes), {});
    ASSERT_EQ(read.status, PictureStatus::Ok) << c.name;
    // Stops the test on a mismatch, because the lines below dereference the resolution whenever
    // one is expected.
    ASSERT_EQ(read.resolution.has_value(), c.dpi.has_value()) << c.name;
    if (c.dpi) {
      EXPECT_DOUBLE_EQ(read.resolution->x, *c.dpi) << c.name;
      EXPECT_DOUBLE_EQ(read.resolution->y, *c.dpi) << c.name;
    }
  }
}

// Sends a dot count through text and back: SizeTextForDots writes it, ParseDecimal reads it, and
// ComputeTargetSize must reach the same count. Many sizes have no finite decimal, such as 100 dots
// at 72 dpi with 1.3888... inches, so the shortened text must still land on the right dot.
TEST(SizeFromFile, TextsGiveExactlyTheDotsAtTheFilesResolution) {
  for (const bool mm : {false, true}) {
    for (const uint32_t dpi : {72u, 96u, 300u, 600u, 900u, 1200u, 2400u, 599u}) {
      for (const uint32_t dots : {1u, 7u, 45u, 100u, 1001u, 3838u, 4100u, 65535u}) {
        const std::string text = SizeTextForDots(dots, dpi, mm);
        JobSettings s;
        s.Breite = s.Hoehe = ParseDecimal(text);
        s.BrKorrekturT = s.HoKorrekturT = 1.0;
        s.DotProInch = dpi;
        s.MM_INCH = mm ? SizeUnit::Millimetres : SizeUnit::Inches;
        const auto size = ComputeTargetSize(s, 1, 1);
        ASSERT_TRUE(size) << text;
        EXPECT_EQ(size->width, dots) << text << (mm ? " mm at " : " inch at ") << dpi;
        // The text must stay short as well as exact, so more digits are no way to pass the check
        // above.
        EXPECT_LE(text.size(), 12u) << text;
      }
    }
  }
  EXPECT_EQ(SizeTextForDots(600, 600, false), "1");
  EXPECT_EQ(SizeTextForDots(900, 600, false), "1.5");
  EXPECT_EQ(SizeTextForDots(600, 600, true), "25.4");
}

// What the size click returned and showed, the two size texts it left in the window, and the pass
// that followed. converted stays empty unless the outcome is Set.
struct SizeRun {
  SizeOutcome outcome;
  std::string message;
  std::string breite;
  std::string hoehe;
  Converted converted;
};

SizeRun SizeFromFileThenConvert(const std::vector<uint8_t>& file,
                                const std::function<void(WindowModel&)>& adjust) {
  test::ScratchFolder dir;
  test::WriteFileBytes(dir.file("in"), file);
  test::SessionHarness h;
  h.plainJob();
  adjust(h.window);
  h.ui.openAnswer = dir.file("in");
  h.ui.saveAnswer = dir.file("out.bmp");
  // The order of the members matters: a braced list is evaluated from left to right, so the click
  // has run before the message and the window texts are read.
  SizeRun run{SizeFromFileClick(h.session), h.lastMessage(), h.window.text(Control::Breite),
              h.window.text(Control::Hoehe), {}};
  // The pass uses the same session, so it works with the size texts the click has just written.
  if (run.outcome == SizeOutcome::Set) {
    BMPDruckenClick(h.session);
    run.converted.message = h.lastMessage();
    run.converted.result = test::ReadFileBytes(dir.file("out.bmp"));
  }
  return run;
}

TEST(SizeFromFile, SetsTheTrimmedPictureSizeInTheChosenUnit) {
  const GreyPicture picture = test::FromRows(BoardRows());
  // Index 0 is millimetres and 1 is inches, which is why the expected texts below are built with
  // unit == 0.
  for (const int unit : {0, 1}) {
    // 600 dpi as stored in pixels per metre; the pass at 600 dpi gives the picture's dots.
    const auto png = test::WritePng(picture, {PNG_COLOR_TYPE_GRAY, 8, false, false, false, 23622});
    const SizeRun run = SizeFromFileThenConvert(png, [unit](WindowModel& w) {
      w.setItemIndex(Control::MM_INCH, unit);
      w.setText(Control::DotProInch, "600");
      w.setChecked(Control::WeissLoeschen, true);
      // A leftover width that the click has to replace; the check on breite would fail if it
      // survived.
      w.setText(Control::Breite, "3.05");
    });
    ASSERT_EQ(run.outcome, SizeOutcome::Set) << run.message;
    // Trimmed: from column 5 to 44 and row 4 to 28.
    EXPECT_EQ(run.message.find("Größe aus der Datei: 40 x 25 Punkte bei 600 dpi"), 0u)
        << run.message;
    // The remark about a program's default resolution belongs to values such as 72 dpi and must
    // not appear at 600.
    EXPECT_EQ(run.message.find("Vorgabe"), std::string::npos);
    EXPECT_EQ(run.breite, SizeTextForDots(40, 600, unit == 0));
    EXPECT_EQ(run.hoehe, SizeTextForDots(25, 600, unit == 0));
    // The same dots as a pass that keeps the trimmed source's own size.
    ASSERT_FALSE(run.converted.result.empty()) << run.converted.message;
    // Byte 22 of a BMP holds its height, here the 25 trimmed rows.
    EXPECT_EQ(test::Get32(run.converted.result, 22), 25u);
    // Convert starts from SetUpBoardJob and the run above from plainJob, so the settings that
    // would make the bytes differ are matched by hand here. A change to either starting point may
    // have to be repeated in this list.
    EXPECT_TRUE(run.converted.result == Convert(png, false, [unit](WindowModel& w) {
                  w.setItemIndex(Control::MM_INCH, unit);
                  w.setText(Control::DotProInch, "600");
                  w.setText(Control::Breite, "0");
                  w.setText(Control::SauberMinTVor, "0");
                  w.setText(Control::SauberMinT, "0");
                  w.setItemIndex(Control::PixelSetMode, -1);
                  w.setText(Control::WeissePixelUebernehmenT, "0");
                  w.setChecked(Control::SpitzenTrennen, false);
                  w.setChecked(Control::Dreh90Grad, false);
                }).result);
  }
}

TEST(SizeFromFile, SaysWhenTheFileNamesNoResolutionOrADefaultOne) {
  const GreyPicture picture = test::FromRows(BoardRows());
  // Does nothing, but has to be there: SizeFromFileThenConvert calls its adjust function without
  // checking for an empty one.
  const auto keep = [](WindowModel&) {};
  const SizeRun none = SizeFromFileThenConvert(test::WritePnm(picture, 4), keep);
  EXPECT_EQ(none.outcome, SizeOutcome::NoResolution);
  EXPECT_EQ(none.message, kNoResolution);
  EXPECT_EQ(none.breite, "0");  // as plainJob left it
  const SizeRun seventyTwo =
      SizeFromFileThenConvert(test::WriteBmpForm(picture, BmpKind::Pal4, 2835), keep);
  // 2835 pixels per metre is read as 72 dpi. The size is still set, and the doubt about it is
  // voiced in the message alone.
  EXPECT_EQ(seventyTwo.outcome, SizeOutcome::Set);
  EXPECT_NE(seventyTwo.message.find("72 dpi ist meist nur die Vorgabe eines Programms"),
            std::string::npos)
      << seventyTwo.message;
}

TEST(DamagedFiles, AreRefusedWithAMessageAndNoResult) {
  const GreyPicture picture = test::FromRows(BoardRows());
  test::ScratchFolder dir;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
      {"png", test::WritePng(picture, {PNG_COLOR_TYPE_RGB, 8})},
      {"png interlaced", test::WritePng(picture, {PNG_COLOR_TYPE_GRAY, 8, true})},
      {"tiff g4", test::WriteTiff(picture, {1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4},
                                  dir.file("g4.tif"))},
      {"tiff lzw", test::WriteTiff(picture, {8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW}, dir.file("l.tif"))},
      {"pbm", test::WritePnm(picture, 4)},
      {"ppm plain", test::WritePnm(picture, 3)},
      {"bmp 8", test::WriteBmpForm(picture, BmpKind::Pal8)},
      {"bmp rle8", test::WriteBmpForm(picture, BmpKind::Rle8)},
      {"bmp 32", test::WriteBmpForm(picture, BmpKind::Rgb32)},
  };
  for (const auto& [name, whole] : files) {
    // The cuts fall within the signature, in or near the headers, halfway through, and 40 bytes
    // before the end, so both an unreadable start and missing picture data are met.
    for (const std::size_t keep : {std::size_t{3}, std::size_t{20}, std::size_t{60}, whole.size() / 2,
                                   whole.size() - 40}) {
      // Also covers files shorter than 40 bytes: the subtraction above is unsigned and wraps to a
      // huge number, which is skipped here before it can be used as a length.
      if (keep >= whole.size()) continue;
      const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(keep));
      const Converted c = Convert(cut, false);
      EXPECT_TRUE(c.result.empty()) << name << " cut to " << keep;
      // Two messages are accepted because a very short cut may no longer be recognised as any
      // form, while a longer one is recognised and then found incomplete.
      EXPECT_TRUE(c.message == kUnsupportedFormat || c.message == PictureStatusMessage(PictureStatus::Damaged))
          << name << " cut to " << keep << ": " << c.message;
    }
    // A flipped byte in the middle of the data: refused, or read as some picture; no crash.
    std::vector<uint8_t> flipped = whole;
    flipped[flipped.size() / 2] ^= 0x5A;
    (void)Convert(flipped, false);
  }
}

TEST(DamagedFiles, APngWithAChangedByteInItsImageDataIsRefused) {
  // Bytes that inflate without complaint, in the middle and near the end of the data: the
  // chunk's CRC no longer fits, which the reader relies on instead of zlib's own sum.
  const std::vector<uint8_t> whole =
      test::WritePng(test::FromRows(BoardRows()), {PNG_COLOR_TYPE_RGB, 8});
  const std::string text(whole.begin(), whole.end());
  const std::size_t idat = text.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  // A PNG chunk stores its length in the four bytes before its type, highest byte first.
  const std::size_t length = std::size_t{whole[idat - 4]} << 24 |
                             std::size_t{whole[idat - 3]} << 16 |
                             std::size_t{whole[idat - 2]} << 8 | whole[idat - 1];
  // The zlib stream ends with a four-byte sum, so length - 6 hits compressed data just ahead of
  // it, provided this first IDAT chunk holds the whole stream.
  for (const std::size_t into : {length / 2, length - 6}) {
    std::vector<uint8_t> changed = whole;
    // The chunk data starts four bytes after the position found, behind the letters IDAT
    // themselves.
    changed[idat + 4 + into] ^= 0x01;
    const Converted c = Convert(changed, false);
    EXPECT_TRUE(c.result.empty()) << into;
    EXPECT_EQ(c.message, PictureStatusMessage(PictureStatus::Damaged)) << into;
  }
}

TEST(LargePictures, AreRefusedBeforeTheyAreDecoded) {
  // Headers that promise 70000 dots a side; the data is not there and is never looked for.
  GreyPicture small{1, 1, {0}};
  std::vector<uint8_t> png = test::WritePng(small, {});
  // The width sits at bytes 16 to 19, behind the 8-byte signature and the length and type of the
  // first chunk; 0x00011170 is 70000. TooLarge is expected and not Damaged, so the size has to be
  // judged before the CRC failure ends the read.
  png[16] = 0; png[17] = 1; png[18] = 0x11; png[19] = 0x70;  // width 70000 (CRC no longer fits)
  // 70000 dots wide and one row high, with a single data byte: one side over the limit is enough.
  std::vector<uint8_t> pbm = {'P', '4', ' ', '7', '0', '0', '0', '0', ' ', '1', '\n', 0};
  std::vector<uint8_t> bmp = test::WriteBmpForm(small, BmpKind::Pal8);
  // Byte 22 holds the height, so here the vertical direction goes over the limit.
  test::Put32(bmp, 22, 70000);
  for (const auto& bytes : {png, pbm, bmp}) {
    EXPECT_EQ(ReadSourcePicture(test::Block(bytes), {}).status, PictureStatus::TooLarge);
  }
  EXPECT_EQ(Convert(pbm, false).message, "Bild zu groß: je Richtung höchstens 65535 Punkte");
}

TEST(MultiPageTiff, ReadsTheFirstPageAndSaysSo) {
  const std::vector<std::string> rows = BoardRows();
  test::ScratchFolder dir;
  test::TiffForm f{1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4};
  f.secondPage = true;
  const auto tiff = test::WriteTiff(test::FromRows(rows), f, dir.file("pages.tif"));
  test::WriteFileBytes(dir.file("in"), tiff);
  // Builds its own session because Convert hands back just the last message, and the note about
  // later pages is looked up in the status lines.
  test::SessionHarness h;
  SetUpBoardJob(h, dir);
  BMPDruckenClick(h.session);
  ASSERT_FALSE(h.status.meldung1.empty());
  EXPECT_EQ(h.status.meldung1.front(), kLaterPagesIgnored);
  EXPECT_TRUE(test::ReadFileBytes(dir.file("out.bmp")) == Convert(test::MakeBmp(rows, 1), false).result);
}

// The program reads a TIFF file by itself, with no module beside it, and the result is the
// BMP's.
TEST(TiffReading, TheProgramAloneReadsATiffAsTheBmp) {
  const std::vector<std::string> rows = BoardRows();
  test::ScratchFolder dir;
  const std::string tiff = dir.file("board.tif");
  test::WriteFileBytes(tiff, test::WriteTiff(test::FromRows(rows), {}, dir.file("w.tif")));
  const std::filesystem::path built(PCBPRINT_EXECUTABLE);
  const std::string alone = dir.file("pcbprint");
  // The copy stands alone in the scratch folder, so a library that merely lies beside the built
  // program would not be found from here.
  std::filesystem::copy_file(built, alone);
  const std::vector<std::string> args = {"convert", tiff, dir.file("out.bmp"), "--yes"};

  const test::CommandResult read = test::RunProgram(alone, args, dir);
  ASSERT_EQ(read.status, 0) << read.err;
  const std::string bmp = dir.file("board.bmp");
  test::WriteFileBytes(bmp, test::MakeBmp(rows, 1));
  // The BMP goes through the program in its usual place with the same options, which leaves the
  // input form and the location as the differences between the two runs.
  ASSERT_EQ(test::RunPcbprint({"convert", bmp, dir.file("from-bmp.bmp"), "--yes"}, dir).status, 0);
  EXPECT_TRUE(test::ReadFileBytes(dir.file("out.bmp")) ==
              test::ReadFileBytes(dir.file("from-bmp.bmp")));
}

TEST(OpenDialog, ListsEveryReadableFormInBothCases) {
  const FileDialogSetup setup = SourceOpenDialogSetup();
  ASSERT_FALSE(setup.nameFilters.empty());
  for (const char* ext : {"*.bmp", "*.BMP", "*.png", "*.PNG", "*.tif", "*.TIF", "*.tiff",
                          "*.TIFF", "*.pbm", "*.PBM", "*.pgm", "*.PGM", "*.ppm", "*.PPM",
                          "*.pnm", "*.PNM", "*.gbr", "*.GBR", "*.drl", "*.DRL", "*.exc", "*.EXC"}) {
    // The character after the pattern is part of the search, because "*.tif" alone would also be
    // found inside "*.tiff". "*.EXC" must be followed by the closing bracket, so it has to stay
    // last in the filter; a form added behind it needs a change here.
    EXPECT_NE(setup.nameFilters.front().find(std::string(ext) + (std::string(ext) == "*.EXC" ? ")" : " ")),
              std::string::npos)
        << ext;
  }
}

}  // namespace
}  // namespace pcb
