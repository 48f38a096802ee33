// The width check on drawn boards, and its distance transform against a plain search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "filters/width_check.h"
#include "raster_text.h"

namespace pcb {
namespace {

using test::RandomRaster;
using test::RasterFromRows;

// Every dot whose centre lies within `halfWidth` of the line through (cx, cy) at `degrees`
// from the horizontal, strictly; with a length, a track with round ends centred there.
void DrawBand(MonoRaster& r, double cx, double cy, double degrees, double width,
              double length = 1e9) {
  const double a = degrees * std::numbers::pi / 180.0;
  const double tx = std::cos(a);
  const double ty = std::sin(a);
  for (uint32_t y = 0; y < r.height(); ++y) {
    for (uint32_t x = 0; x < r.width(); ++x) {
      const double along = (x - cx) * tx + (y - cy) * ty;
      const double across = -(x - cx) * ty + (y - cy) * tx;
      const double beyond = std::max(0.0, std::abs(along) - length / 2);
      if (beyond * beyond + across * across < width * width / 4) SetPixel(r.row(y), x);
    }
  }
}

void FillBox(MonoRaster& r, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, bool black = true) {
  for (uint32_t y = y0; y < y1; ++y) {
    for (uint32_t x = x0; x < x1; ++x) {
      if (black) {
        SetPixel(r.row(y), x);
      } else {
        ClearPixel(r.row(y), x);
      }
    }
  }
}

bool Inside(const NarrowestPoint& p, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
}

// The plain search: every dot of the other colour, and for black the white outside.
std::vector<uint64_t> PlainSquaredDistances(const MonoRaster& r, FeatureColour colour) {
  const bool black = colour == FeatureColour::Black;
  const int64_t w = r.width();
  const int64_t h = r.height();
  std::vector<uint64_t> out(static_cast<std::size_t>(w * h), 0);
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      const bool isBlack = TestPixel(r.row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x));
      if (isBlack != black) continue;
      uint64_t best = kNoOtherColour;
      if (black) {
        for (int64_t d : {x + 1, w - x, y + 1, h - y}) best = std::min(best, uint64_t(d * d));
      }
      for (int64_t v = 0; v < h; ++v) {
        for (int64_t u = 0; u < w; ++u) {
          if (bool(TestPixel(r.row(static_cast<uint32_t>(v)), static_cast<uint32_t>(u))) == black) {
            continue;
          }
          best = std::min(best, uint64_t((u - x) * (u - x) + (v - y) * (v - y)));
        }
      }
      out[static_cast<std::size_t>(y * w + x)] = best;
    }
  }
  return out;
}

TEST(DistanceTransform, MatchesThePlainSearchOnRandomRasters) {
  std::mt19937 rng(11);
  for (const auto& [w, h, density] :
       {std::tuple{1u, 1u, 50}, {7u, 5u, 50}, {63u, 9u, 3}, {65u, 17u, 40}, {129u, 6u, 90},
        {40u, 40u, 1}, {33u, 70u, 97}, {64u, 64u, 20}}) {
    const MonoRaster r = RandomRaster(rng, w, h, density);
    for (const FeatureColour c : {FeatureColour::Black, FeatureColour::White}) {
      EXPECT_EQ(SquaredDistanceTransform(r, c), PlainSquaredDistances(r, c))
          << w << "x" << h << " density " << density << " colour " << int(c);
    }
  }
  const MonoRaster allWhite(20, 3);
  EXPECT_EQ(SquaredDistanceTransform(allWhite, FeatureColour::White),
            std::vector<uint64_t>(60, kNoOtherColour));
}

struct BandCase {
  const char* name;
  double degrees;
  double width;
  double tolerance;  // dots either way
};

// Bands across a 120 x 120 picture through its centre, clipped to a disc-free box away from
// the edge so that only their own axis is measured.
TEST(WidthCheck, BandsMeasureTheirWidth) {
  for (const BandCase& c : {BandCase{"waagrecht 1", 0, 1, 0}, BandCase{"waagrecht 2", 0, 2, 0},
                            BandCase{"waagrecht 7", 0, 7, 0}, BandCase{"waagrecht 8", 0, 8, 0},
                            BandCase{"senkrecht 3", 90, 3, 0}, BandCase{"senkrecht 10", 90, 10, 0},
                            BandCase{"45 Grad 8", 45, 8, 1}, BandCase{"45 Grad 11", 45, 11, 1},
                            BandCase{"30 Grad 5", 30, 5, 1}, BandCase{"30 Grad 12", 30, 12, 1},
                            BandCase{"120 Grad 9", 120, 9, 1}}) {
    MonoRaster r(120, 120);
    const double mid = std::fmod(c.width, 2) == 0 ? 59.5 : 60;
    DrawBand(r, mid, mid, c.degrees, c.width, 70);
    const WidthMeasure m = MeasureWidths(r, FeatureColour::Black, c.width + 2);
    ASSERT_TRUE(m.narrowest) << c.name;
    EXPECT_NEAR(m.narrowest->width, c.width, c.tolerance) << c.name;
    EXPECT_TRUE(Inside(*m.narrowest, 20, 20, 100, 100)) << c.name;
    EXPECT_EQ(m.placesBelow.size(), 1u) << c.name;
    EXPECT_EQ(MeasureWidths(r, FeatureColour::Black, c.width - c.tolerance).placesBelow.size(), 0u)
        << c.name;
    // The band's square ends are corners, not gaps: the white around it has no gap at all.
    EXPECT_FALSE(MeasureWidths(r, FeatureColour::White, 50).narrowest) << c.name;
  }
}

TEST(WidthCheck, TwoSlabsLeaveAGapOfTheirDistance) {
  for (const uint32_t gap : {1u, 2u, 5u, 8u}) {
    MonoRaster r(80, 60);
    FillBox(r, 0, 10, 80, 25);
    FillBox(r, 0, 25 + gap, 80, 50);
    const WidthMeasure m = MeasureWidths(r, FeatureColour::White, gap + 1);
    ASSERT_TRUE(m.narrowest) << gap;
    EXPECT_EQ(m.narrowest->width, gap);
    EXPECT_TRUE(Inside(*m.narrowest, 0, 25, 80, 25 + gap)) << gap;
    ASSERT_EQ(m.placesBelow.size(), 1u) << gap;
    EXPECT_EQ(m.placesBelow[0].width, gap);
    EXPECT_EQ(MeasureWidths(r, FeatureColour::White, gap).placesBelow.size(), 0u) << gap;
    // The slabs end at the picture's edge, which bounds them: 15 and 25 - gap rows.
    const WidthMeasure track = MeasureWidths(r, FeatureColour::Black, 10);
    ASSERT_TRUE(track.narrowest);
    EXPECT_EQ(track.narrowest->width, std::min(15u, 25u - gap));
    EXPECT_TRUE(track.placesBelow.empty());
  }
}

TEST(WidthCheck, ASquarePadsCornersDoNotCount) {
  for (const uint32_t side : {9u, 40u, 41u}) {
    MonoRaster r(side + 30, side + 30);
    FillBox(r, 15, 15, 15 + side, 15 + side);
    const WidthMeasure m = MeasureWidths(r, FeatureColour::Black, side);
    ASSERT_TRUE(m.narrowest) << side;
    EXPECT_EQ(m.narrowest->width, side);
    EXPECT_TRUE(m.placesBelow.empty()) << side << " at " << m.placesBelow[0].x << ","
                                       << m.placesBelow[0].y;
    EXPECT_EQ(MeasureWidths(r, FeatureColour::Black, side + 1).placesBelow.size(), 1u) << side;
  }
}

}  // namespace
}  // namespace pcb
