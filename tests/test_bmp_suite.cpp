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

const fs::path kSuite = fs::path(PCBPRINT_TESTDATA_DIR) / "bmpsuite";

// The files that convert, with the share of black dots they must give (without Invers).
const std::map<std::string, double> kReadable = {
    {"g/pal1.bmp", 70.47},          {"g/pal1bg.bmp", 70.47},       {"g/pal1wb.bmp", 29.53},
    {"g/rgb24.bmp", 10.35},         {"g/rgb24pal.bmp", 10.35},     {"q/pal1p1.bmp", 100.0},
    {"q/rgb24largepal.bmp", 10.35}, {"q/rgb24lprof.bmp", 10.35},   {"b/baddens1.bmp", 70.47},
    {"b/baddens2.bmp", 70.47},      {"b/badfilesize.bmp", 70.47},  {"b/badheadersize.bmp", 70.47},
    {"b/badplanes.bmp", 70.47},
};

double BlackPercent(const std::vector<uint8_t>& bmp, uint32_t width, uint32_t height) {
  const uint32_t fileStride = test::Get32(bmp, 18) / 8;
  std::size_t black = 0;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = bmp.data() + 62 + std::size_t{y} * fileStride;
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
    test::ScratchFolder dir;
    test::SessionHarness h;
    h.plainJob();
    h.ui.openAnswer = entry.path().string();
    h.ui.saveAnswer = dir.file("out.bmp");
    BMPDruckenClick(h.session);

    const auto readable = kReadable.find(name);
    if (readable == kReadable.end()) {
      EXPECT_EQ(h.lastMessage(), kUnsupportedFormat) << name;
      EXPECT_FALSE(fs::exists(dir.file("out.bmp"))) << name;
      continue;
    }
    ASSERT_EQ(h.lastMessage(), "BMP Bild wurde gespeichert im File " + dir.file("out.bmp"))
        << name;
    const auto bmp = test::ReadFileBytes(dir.file("out.bmp"));
    EXPECT_EQ(test::Get32(bmp, 22), 64u) << name;
    EXPECT_EQ(test::Get32(bmp, 18), 128u) << name;  // 127 dots in rows of 16 bytes
    EXPECT_NEAR(BlackPercent(bmp, 127, 64), readable->second, 0.006) << name;
  }
  EXPECT_EQ(files, 89);
}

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
