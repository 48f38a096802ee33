// Every file of the public BMP test suite: what must be read is read dot for dot, everything
// else is refused with the format message, and nothing is read outside the file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "job/conversion_pass.h"
#include "job/print_command.h"
#include "bmp_fixture.h"
#include "session_harness.h"

namespace pcb {
namespace {

namespace fs = std::filesystem;

// The folder comes from a compile-time define, so the tests read the suite in place and skip when
// it is absent.
const fs::path kSuite = fs::path(PCBPRINT_TESTDATA_DIR) / "bmpsuite";

// The files that convert, with their size and the share of black dots they must give
// (without Invers). The 1-bit and bottom-up 24-bit files are read as stored; every other form
// is looked up in its palette or bit fields, composited over white, and black where that is
// pure black. Codes that skip pixels leave them white; indices past the palette are white.
struct Expected {
  uint32_t width;
  uint32_t height;
  // Percent of width x height, rounded to two decimals. One dot of 127 x 64 is 0.0123 %, so the
  // tolerance of 0.006 lets the rounding pass but not a single dot too many or too few.
  double blackPercent;
};
// Keys are paths relative to the suite folder with forward slashes, as generic_string() gives
// them. A file without an entry is expected to be refused, so a newly readable form needs its line
// here.
const std::map<std::string, Expected> kReadable = {
    {"b/baddens1.bmp", {127, 64, 70.47}},
    {"b/baddens2.bmp", {127, 64, 70.47}},
    {"b/badfilesize.bmp", {127, 64, 70.47}},
    {"b/badheadersize.bmp", {127, 64, 70.47}},
    {"b/badpalettesize.bmp", {127, 64, 11.56}},
    {"b/badplanes.bmp", {127, 64, 70.47}},
    {"b/badrle.bmp", {127, 64, 3.68}},
    {"b/badrle4.bmp", {127, 64, 16.74}},
    {"b/badrle4bis.bmp", {127, 64, 20.26}},
    {"b/badrle4ter.bmp", {127, 64, 15.00}},
    {"b/badrlebis.bmp", {127, 64, 3.91}},
    {"b/badrleter.bmp", {127, 64, 2.41}},
    {"b/pal8badindex.bmp", {127, 64, 11.56}},
    {"b/rgb16-880.bmp", {127, 64, 11.05}},
    {"g/pal1.bmp", {127, 64, 70.47}},
    {"g/pal1bg.bmp", {127, 64, 70.47}},
    {"g/pal1wb.bmp", {127, 64, 29.53}},
    {"g/pal4.bmp", {127, 64, 29.93}},
    {"g/pal4gs.bmp", {127, 64, 11.09}},
    {"g/pal4rle.bmp", {127, 64, 29.93}},
    {"g/pal8-0.bmp", {127, 64, 11.56}},
    {"g/pal8.bmp", {127, 64, 11.56}},
    {"g/pal8gs.bmp", {127, 64, 10.35}},
    {"g/pal8nonsquare.bmp", {127, 32, 11.61}},
    {"g/pal8os2.bmp", {127, 64, 11.56}},
    {"g/pal8rle.bmp", {127, 64, 11.56}},
    {"g/pal8topdown.bmp", {127, 64, 11.56}},
    {"g/pal8v4.bmp", {127, 64, 11.56}},
    {"g/pal8v5.bmp", {127, 64, 11.56}},
    {"g/pal8w124.bmp", {124, 61, 11.95}},
    {"g/pal8w125.bmp", {125, 62, 11.83}},
    {"g/pal8w126.bmp", {126, 63, 11.68}},
    {"g/rgb16-565.bmp", {127, 64, 10.37}},
    {"g/rgb16-565pal.bmp", {127, 64, 10.37}},
    {"g/rgb16.bmp", {127, 64, 10.38}},
    {"g/rgb16bfdef.bmp", {127, 64, 10.38}},
    {"g/rgb24.bmp", {127, 64, 10.35}},
    {"g/rgb24pal.bmp", {127, 64, 10.35}},
    {"g/rgb32.bmp", {127, 64, 10.35}},
    {"g/rgb32bf.bmp", {127, 64, 10.35}},
    {"g/rgb32bfdef.bmp", {127, 64, 10.35}},
    {"q/pal1p1.bmp", {127, 64, 100.00}},
    {"q/pal2.bmp", {127, 64, 18.54}},
    {"q/pal2color.bmp", {127, 64, 18.54}},
    {"q/pal4rlecut.bmp", {127, 64, 26.86}},
    {"q/pal4rletrns.bmp", {127, 64, 29.93}},
    {"q/pal8offs.bmp", {127, 64, 11.56}},
    {"q/pal8os2-hs.bmp", {127, 64, 11.56}},
    {"q/pal8os2-sz.bmp", {127, 64, 11.56}},
    {"q/pal8os2sp.bmp", {127, 64, 11.56}},
    {"q/pal8os2v2-16.bmp", {127, 64, 11.56}},
    {"q/pal8os2v2-40sz.bmp", {127, 64, 11.56}},
    {"q/pal8os2v2-sz.bmp", {127, 64, 11.56}},
    {"q/pal8os2v2.bmp", {127, 64, 11.56}},
    {"q/pal8oversizepal.bmp", {127, 64, 11.56}},
    {"q/pal8rlecut.bmp", {127, 64, 10.48}},
    {"q/pal8rletrns.bmp", {127, 64, 11.56}},
    {"q/rgb16-231.bmp", {127, 64, 13.02}},
    {"q/rgb16-3103.bmp", {127, 64, 10.45}},
    {"q/rgb16faketrns.bmp", {127, 64, 10.38}},
    {"q/rgb24largepal.bmp", {127, 64, 10.35}},
    {"q/rgb24lprof.bmp", {127, 64, 10.35}},
    {"q/rgb32-111110.bmp", {127, 64, 10.35}},
    {"q/rgb32-7187.bmp", {127, 64, 10.35}},
    {"q/rgb32-xbgr.bmp", {127, 64, 10.35}},
    {"q/rgb32fakealpha.bmp", {127, 64, 10.35}},
    {"q/rgb32h52.bmp", {127, 64, 10.35}},
    {"q/rgba16-1924.bmp", {127, 64, 10.96}},
    {"q/rgba16-4444.bmp", {127, 64, 10.53}},
    {"q/rgba16-5551.bmp", {127, 64, 10.38}},
    {"q/rgba32-1.bmp", {127, 64, 10.35}},
    {"q/rgba32-1010102.bmp", {127, 64, 10.35}},
    {"q/rgba32-2.bmp", {127, 64, 10.35}},
    {"q/rgba32-61754.bmp", {127, 64, 10.36}},
    {"q/rgba32-81284.bmp", {127, 64, 10.35}},
    {"q/rgba32abf.bmp", {127, 64, 10.35}},
    {"q/rgba32h56.bmp", {127, 64, 10.35}},
};

// Counts in the written 1-bit file, not in the source. Headers and two-colour palette take 14 + 40
// + 8 = 62 bytes, and a cleared bit is black. A count does not depend on the row order, so
// bottom-up storage needs no turning.
double BlackPercent(const std::vector<uint8_t>& bmp, uint32_t width, uint32_t height) {
  // Offset 18 holds the width in dots, here already padded: 128 / 8 = 16 bytes a row. That equals
  // the stored row length only while the width is a multiple of 32.
  const uint32_t fileStride = test::Get32(bmp, 18) / 8;
  std::size_t black = 0;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = bmp.data() + 62 + std::size_t{y} * fileStride;
    // The top bit is the leftmost dot: x = 10 looks at byte 1 with mask 0x20. Stopping at the
    // picture's own width leaves the padding out, such as column 127 of a 127-dot row.
    for (uint32_t x = 0; x < width; ++x) black += (row[x / 8] & (0x80 >> (x % 8))) ? 0 : 1;
  }
  return 100.0 * static_cast<double>(black) / (double{1} * width * height);
}

TEST(BmpSuite, ReadsWhatItMustAndRefusesTheRest) {
  if (!fs::exists(kSuite)) GTEST_SKIP() << "BMP test suite not found at " << kSuite;
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSuite)) {
    if (entry.path().extension() != ".bmp") continue;
    ++files;
    const std::string name = fs::relative(entry.path(), kSuite).generic_string();
    // A new folder for each file, because a refused file is recognised by the absence of out.bmp,
    // and a result left by an earlier file would spoil that check.
    test::ScratchFolder dir;
    test::SessionHarness h;
    h.plainJob();
    h.ui.openAnswer = entry.path().string();
    h.ui.saveAnswer = dir.file("out.bmp");
    BMPDruckenClick(h.session);

    const auto readable = kReadable.find(name);
    if (readable == kReadable.end()) {
      // A refusal needs both: the exact message and no output file, not even a partly written one.
      EXPECT_EQ(h.lastMessage(), kUnsupportedFormat) << name;
      EXPECT_FALSE(fs::exists(dir.file("out.bmp"))) << name;
      continue;
    }
    const Expected& expected = readable->second;
    // ASSERT leaves the whole test at the first file that did not convert, since the reads below
    // need the output. The files after it are then not checked.
    ASSERT_EQ(h.lastMessage(), "BMP Bild wurde gespeichert im File " + dir.file("out.bmp"))
        << name;
    const auto bmp = test::ReadFileBytes(dir.file("out.bmp"));
    // Offset 22 is the height. Compared unsigned, it must be positive, so top-down sources also
    // have to come out bottom-up.
    EXPECT_EQ(test::Get32(bmp, 22), expected.height) << name;
    EXPECT_EQ(test::Get32(bmp, 18), 128u) << name;  // rows of 16 bytes
    EXPECT_NEAR(BlackPercent(bmp, expected.width, expected.height), expected.blackPercent, 0.006)
        << name;
  }
  // Guards against an incomplete suite, where missing files would pass unnoticed. It counts
  // refused files too and must change along with the folder.
  EXPECT_EQ(files, 89);
}

// The same picture gives 10.35 % black without Invers, so 89.65 % is due here. The padding column
// takes no part, because 127 and not 128 is passed as the width.
TEST(BmpSuite, InvertingSwapsWhatCountsAsBlack) {
  const fs::path file = kSuite / "g/rgb24.bmp";
  if (!fs::exists(file)) GTEST_SKIP() << "BMP test suite not found at " << kSuite;
  test::ScratchFolder dir;
  test::SessionHarness h;
  h.plainJob();
  h.window.setChecked(Control::Invers, true);
  h.ui.openAnswer = file.string();
  h.ui.saveAnswer = dir.file("out.bmp");
  BMPDruckenClick(h.session);
  EXPECT_NEAR(BlackPercent(test::ReadFileBytes(dir.file("out.bmp")), 127, 64), 100.0 - 10.35, 0.006);
}

}  // namespace
}  // namespace pcb
