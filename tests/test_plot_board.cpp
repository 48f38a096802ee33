// The shared board's PDF and SVG plots of its front copper against its 1200 dpi bitmap of the
// same layer: trimmed to the artwork, the same size in dots and the same dots except along
// edges. Skipped when the shared test data is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "board_fixture.h"
#include "io/whole_file.h"
#include "plot/pdf_plot.h"
#include "plot/plot_picture.h"
#include "plot/svg_plot.h"

namespace pcb {
namespace {

constexpr double kBoardDpi = 1200;

std::string PlotPath(const char* extension) {
  return std::string(PCBPRINT_TESTDATA_DIR) + "/artwork/vector/interf_u-F_Cu." + extension;
}

// The board bitmap as a raster (its rows are stored bottom-up, bit 0 black), trimmed to its ink.
MonoRaster TrimmedBoardBitmap(const SourceBitmap& source) {
  const auto width = static_cast<uint32_t>(source.width());
  const auto height = static_cast<uint32_t>(source.height());
  const std::size_t rowBytes = (width + 31) / 32 * 4;
  MonoRaster raster(width, height);
  const uint8_t* pixels = source.bytes().data() + source.pixelOffset();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* stored = pixels + (height - 1 - y) * rowBytes;
    for (uint32_t x = 0; x < width; ++x) {
      if ((stored[x >> 3] & PixelMask(x)) == 0) SetPixel(raster.row(y), x);
    }
  }
  const std::optional<DotBox> box = InkBox(raster);
  MonoRaster trimmed(box->x1 - box->x0, box->y1 - box->y0);
  for (uint32_t y = 0; y < trimmed.height(); ++y) {
    for (uint32_t x = 0; x < trimmed.width(); ++x) {
      if (TestPixel(raster.row(box->y0 + y), box->x0 + x)) SetPixel(trimmed.row(y), x);
    }
  }
  return trimmed;
}

// Dots that differ although the other picture has the same colour all around them (within
// `reach` dots): differences away from every edge.
uint64_t DifferencesAwayFromEdges(const MonoRaster& a, const MonoRaster& b, uint32_t reach) {
  auto uniformAround = [&](const MonoRaster& r, uint32_t x, uint32_t y) {
    const bool colour = TestPixel(r.row(y), x) != 0;
    for (uint32_t v = y > reach ? y - reach : 0; v <= std::min(r.height() - 1, y + reach); ++v) {
      for (uint32_t u = x > reach ? x - reach : 0; u <= std::min(r.width() - 1, x + reach); ++u) {
        if ((TestPixel(r.row(v), u) != 0) != colour) return false;
      }
    }
    return true;
  };
  uint64_t count = 0;
  for (uint32_t y = 0; y < a.height(); ++y) {
    for (uint32_t x = 0; x < a.width(); ++x) {
      if ((TestPixel(a.row(y), x) != 0) == (TestPixel(b.row(y), x) != 0)) continue;
      if (uniformAround(a, x, y) && uniformAround(b, x, y)) ++count;
    }
  }
  return count;
}

class BoardPlot : public testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Board, BoardPlot, testing::Values("pdf", "svg"));

TEST_P(BoardPlot, TrimmedAgreesWithTheBoardBitmapExceptAlongEdges) {
  const std::optional<SourceBitmap> board = test::LoadBoard();
  const WholeFile file = ReadWholeFile(PlotPath(GetParam()));
  if (!board || file.status != ReadStatus::Ok) {
    GTEST_SKIP() << "board artwork not found under " << PCBPRINT_TESTDATA_DIR;
  }
  const std::span<const uint8_t> bytes(file.bytes.data(), file.bytes.size());
  const PlotOpen plot = LooksLikePdf(bytes) ? OpenPdfPlot(bytes, "board", {})
                                            : OpenSvgPlot(bytes, "board", {});
  ASSERT_TRUE(plot.page) << plot.error;
  EXPECT_TRUE(plot.hints.empty());
  PictureStatus status = PictureStatus::Unsupported;
  const std::optional<TrimmedPlot> trimmed =
      TrimmedPlot::Make(plot.page, kBoardDpi, kBoardDpi, status);
  ASSERT_TRUE(trimmed);
  const MonoRaster drawn = trimmed->draw(trimmed->drawnWidth(), trimmed->drawnHeight());
  const MonoRaster bitmap = TrimmedBoardBitmap(*board);
  ASSERT_EQ(drawn.width(), bitmap.width());
  ASSERT_EQ(drawn.height(), bitmap.height());
  uint64_t differing = 0;
  for (uint32_t y = 0; y < drawn.height(); ++y) {
    for (uint32_t x = 0; x < drawn.width(); ++x) {
      differing += (TestPixel(drawn.row(y), x) != 0) != (TestPixel(bitmap.row(y), x) != 0);
    }
  }
  // Two drawings of the same layer part only where an edge falls near a dot centre.
  EXPECT_EQ(DifferencesAwayFromEdges(drawn, bitmap, 1), 0u);
  EXPECT_LT(differing, uint64_t{drawn.width()} * drawn.height() / 200) << differing;
}

}  // namespace
}  // namespace pcb
