#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "drawing/view_drawing.h"
#include "filters/changes.h"
#include "raster_text.h"

namespace pcb {
namespace {

using test::RandomBytesRaster;
using test::RandomRaster;
using test::RasterFromRows;

uint32_t Grey(uint32_t level) { return 0xFF000000u | level << 16 | level << 8 | level; }

uint32_t Colour(DotChange change) {
  const Rgb c = kChangeColours[static_cast<std::size_t>(change)];
  return 0xFF000000u | uint32_t{c.red} << 16 | uint32_t{c.green} << 8 | uint32_t{c.blue};
}

// The screen pixel at (px, py), dot by dot: the dots whose cell lies under the pixel's
// square, black counted into a grey, a change winning over any grey.
uint32_t PlainPixel(const MonoRaster& result, const MonoRaster* reference, const ViewWindow& v,
                    uint32_t px, uint32_t py) {
  auto span = [&](double origin, uint32_t p, uint32_t dots, uint32_t& lo, uint32_t& hi) {
    const double from = std::floor(origin + p * v.dotsPerPixel);
    const double to = std::max(std::floor(origin + (p + 1) * v.dotsPerPixel), from + 1);
    lo = static_cast<uint32_t>(std::clamp(from, 0.0, static_cast<double>(dots)));
    hi = static_cast<uint32_t>(std::clamp(to, 0.0, static_cast<double>(dots)));
  };
  uint32_t x0, x1, y0, y1;
  span(v.originX, px, result.width(), x0, x1);
  span(v.originY, py, result.height(), y0, y1);
  if (x0 >= x1 || y0 >= y1) return kViewBackground;
  uint64_t black = 0, removed = 0, added = 0;
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) {
      const bool r = TestPixel(result.row(y), x) != 0;
      black += r;
      if (reference == nullptr) continue;
      const bool f = TestPixel(reference->row(y), x) != 0;
      removed += f && !r;
      added += r && !f;
    }
  }
  if (removed + added != 0) return Colour(removed >= added ? DotChange::Removed : DotChange::Added);
  const uint64_t dots = uint64_t{x1 - x0} * (y1 - y0);
  return Grey(static_cast<uint32_t>(255 - (255 * black + dots / 2) / dots));
}

TEST(DrawView, GreyIsTheShareOfBlackRounded) {
  // Pixel 0 covers 3 of 4 dots black, pixel 1 one of 4, pixel 2 lies past the raster.
  const MonoRaster r = RasterFromRows({"1110", "1000"});
  ViewWindow view;
  view.dotsPerPixel = 2;
  view.width = 3;
  view.height = 1;
  std::vector<uint32_t> pixels(3);
  DrawView(r, nullptr, view, pixels);
  EXPECT_EQ(pixels[0], Grey(255 - (3 * 255 + 2) / 4));
  EXPECT_EQ(pixels[1], Grey(255 - (255 + 2) / 4));
  EXPECT_EQ(pixels[2], kViewBackground);
}

// Scales from a dot spread over several pixels to pixels of many words, windows that start
// inside a byte, before the raster or beyond it, against the dot-by-dot picture.
TEST(DrawView, MatchesTheDotByDotPicture) {
  struct Case {
    double originX, originY, dotsPerPixel;
    uint32_t width, height;
  };
  const Case cases[] = {
      {0, 0, 1, 150, 70},       {3, 1, 1, 60, 30},      {0, 0, 2.37, 70, 40},
      {5.5, 2.25, 3.1, 50, 30}, {-10, -5, 0.4, 90, 60}, {100, 40, 0.75, 80, 50},
      {0, 0, 57, 4, 3},         {-70, 0, 130, 3, 2},    {7, 3, 100, 2, 1},
      {145, 65, 1, 20, 20},
  };
  std::mt19937 rng(20261224);
  const MonoRaster result = RandomRaster(rng, 150, 70, 40);
  MonoRaster reference = result;
  // A few scattered changes of each kind, so that most words hold none.
  for (int i = 0; i < 60; ++i) {
    const uint32_t x = rng() % 150, y = rng() % 70;
    reference.row(y)[x >> 3] ^= PixelMask(x);
  }
  for (const bool withReference : {false, true}) {
    for (const Case& c : cases) {
      ViewWindow view{c.originX, c.originY, c.dotsPerPixel, c.width, c.height};
      std::vector<uint32_t> pixels(std::size_t{c.width} * c.height);
      const MonoRaster* ref = withReference ? &reference : nullptr;
      DrawView(result, ref, view, pixels);
      for (uint32_t py = 0; py < c.height; ++py) {
        for (uint32_t px = 0; px < c.width; ++px) {
          ASSERT_EQ(pixels[std::size_t{py} * c.width + px], PlainPixel(result, ref, view, px, py))
              << "scale " << c.dotsPerPixel << " origin " << c.originX << "," << c.originY
              << " pixel " << px << "," << py << (withReference ? " with changes" : "");
        }
      }
    }
  }
}

TEST(CountChanges, CountsEachKindWithinTheWidthOnly) {
  std::mt19937 rng(7);
  for (const uint32_t width : {1u, 7u, 63u, 64u, 65u, 130u, 200u}) {
    // A row's last word reads on into the next row's random bytes: only dots inside the
    // width may count.
    const MonoRaster result = RandomBytesRaster(width, 9, rng);
    const MonoRaster reference = RandomBytesRaster(width, 9, rng);
    uint64_t removed = 0, added = 0;
    for (uint32_t y = 0; y < 9; ++y) {
      for (uint32_t x = 0; x < width; ++x) {
        const bool r = TestPixel(result.row(y), x) != 0;
        const bool f = TestPixel(reference.row(y), x) != 0;
        removed += f && !r;
        added += r && !f;
      }
    }
    const ChangeCounts counts = CountChanges(result, reference);
    EXPECT_EQ(counts.removed, removed) << "width " << width;
    EXPECT_EQ(counts.added, added) << "width " << width;
    const ChangeCounts none = CountChanges(result, result);
    EXPECT_EQ(none.removed + none.added, 0u) << "width " << width;
  }
}

}  // namespace
}  // namespace pcb
