// The width check on drawn boards, and its distance transform against a plain search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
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


TEST(WidthCheck, ANeckInATrackIsItsNarrowestPlace) {
  MonoRaster r(100, 40);
  FillBox(r, 10, 14, 90, 26);          // a track of 12 rows
  FillBox(r, 47, 14, 53, 18, false);   // notched from above and below to 4 rows
  FillBox(r, 47, 22, 53, 26, false);
  const WidthMeasure m = MeasureWidths(r, FeatureColour::Black, 6);
  ASSERT_TRUE(m.narrowest);
  EXPECT_EQ(m.narrowest->width, 4u);
  // The axis of a pair of dots is measured at the first of them: one column either way.
  EXPECT_TRUE(Inside(*m.narrowest, 46, 18, 54, 22));
  ASSERT_EQ(m.placesBelow.size(), 1u);
  EXPECT_GE(m.placesBelow[0].left, 46u);
  EXPECT_LE(m.placesBelow[0].right, 53u);
  EXPECT_EQ(MeasureWidths(r, FeatureColour::Black, 4).placesBelow.size(), 0u);
}

TEST(WidthCheck, ThePictureEdgeBoundsBlackAndMakesNoGap) {
  MonoRaster r(60, 40);
  FillBox(r, 0, 0, 60, 5);    // five rows along the top edge
  FillBox(r, 20, 20, 40, 37); // a pad three rows from the bottom edge
  const WidthMeasure track = MeasureWidths(r, FeatureColour::Black, 6);
  ASSERT_TRUE(track.narrowest);
  EXPECT_EQ(track.narrowest->width, 5u);
  EXPECT_TRUE(Inside(*track.narrowest, 0, 0, 60, 5));
  EXPECT_EQ(track.placesBelow.size(), 1u);
  // Between the strip and the pad 15 rows of white; to the edges no gap at all.
  const WidthMeasure gap = MeasureWidths(r, FeatureColour::White, 16);
  ASSERT_TRUE(gap.narrowest);
  EXPECT_EQ(gap.narrowest->width, 15u);
  // As narrow as the straight part: from the strip to the pad's corners.
  EXPECT_TRUE(Inside(*gap.narrowest, 0, 5, 60, 20));
  EXPECT_EQ(gap.placesBelow.size(), 1u);
  EXPECT_EQ(MeasureWidths(r, FeatureColour::White, 15).placesBelow.size(), 0u);
}

TEST(WidthCheck, SmallAndEmptyPictures) {
  struct Case {
    std::vector<std::string> rows;
    std::optional<uint32_t> track;
    std::optional<uint32_t> gap;
  };
  for (const Case& c : {Case{{"000", "010", "000"}, 1, std::nullopt},
                        Case{{"0000", "0110", "0000"}, 1, std::nullopt},
                        Case{{"0000", "0000"}, std::nullopt, std::nullopt},
                        Case{{"111", "111"}, 2, std::nullopt},
                        Case{{"1001", "1001"}, 1, 2}}) {
    const MonoRaster r = RasterFromRows(c.rows);
    const WidthCheck w = CheckWidths(r, 1, 1);
    EXPECT_EQ(w.track.narrowest ? std::optional(w.track.narrowest->width) : std::nullopt, c.track)
        << c.rows[0];
    EXPECT_EQ(w.gap.narrowest ? std::optional(w.gap.narrowest->width) : std::nullopt, c.gap)
        << c.rows[0];
  }
}

TEST(WidthCheck, ASharpPointCountsWhereARightAngleDoesNot) {
  MonoRaster r(120, 60);
  // A wedge of about 30 degrees pointing right, its tip at x 100.
  for (uint32_t y = 0; y < 60; ++y) {
    for (uint32_t x = 10; x < 100; ++x) {
      if (std::abs(int(y) - 30) * 3.7 < 100 - int(x)) SetPixel(r.row(y), x);
    }
  }
  FillBox(r, 10, 0, 40, 60);  // a square back, whose corners do not count
  const WidthMeasure m = MeasureWidths(r, FeatureColour::Black, 8);
  ASSERT_TRUE(m.narrowest);
  EXPECT_LT(m.narrowest->width, 8u);
  EXPECT_GT(m.narrowest->x, 80u);
  ASSERT_FALSE(m.placesBelow.empty());
  for (const NarrowPlace& p : m.placesBelow) EXPECT_GT(p.left, 80u);
}

// Dots whose centres lie strictly inside a rectangle of `length` x `width` centred at
// (cx, cy), its length turned `degrees` from the horizontal; `round` caps its two short sides
// with half discs (a track with round ends whose straight part is `length` long).
void DrawTurnedBox(MonoRaster& r, double cx, double cy, double degrees, double length,
                   double width, bool round = false, bool black = true) {
  const double a = degrees * std::numbers::pi / 180.0;
  const double tx = std::cos(a);
  const double ty = std::sin(a);
  for (uint32_t y = 0; y < r.height(); ++y) {
    for (uint32_t x = 0; x < r.width(); ++x) {
      const double along = std::abs((x - cx) * tx + (y - cy) * ty);
      const double across = std::abs(-(x - cx) * ty + (y - cy) * tx);
      const double beyond = std::max(0.0, along - length / 2);
      const bool in = round ? beyond * beyond + across * across < width * width / 4
                            : along < length / 2 && across < width / 2;
      if (!in) continue;
      if (black) {
        SetPixel(r.row(y), x);
      } else {
        ClearPixel(r.row(y), x);
      }
    }
  }
}

// Thin lines at any slant stay narrow.
TEST(WidthCheck, ThinSlantedLinesAreFound) {
  for (const double degrees : {0.0, 20.0, 45.0, 63.0}) {
    for (const double width : {1.0, 2.0, 3.0}) {
      MonoRaster r(100, 100);
      DrawTurnedBox(r, 50.3, 49.8, degrees, 60, width + 0.2);
      const WidthMeasure m = MeasureWidths(r, FeatureColour::Black, width + 1);
      ASSERT_TRUE(m.narrowest) << degrees << " " << width;
      EXPECT_NEAR(m.narrowest->width, width, 1) << degrees << " " << width;
      EXPECT_FALSE(m.placesBelow.empty()) << degrees << " " << width;
    }
  }
}

// Points of 30 and 60 degrees are narrow towards their tips.
TEST(WidthCheck, SharpPointsAreNarrowAtTheirTips) {
  for (const double degrees : {30.0, 60.0}) {
    for (const double turn : {0.0, 17.0}) {
      const double half = degrees * std::numbers::pi / 360.0;
      const double t = turn * std::numbers::pi / 180.0;
      MonoRaster r(140, 140);
      // Tip at (110, 70), pointing along `turn`, 80 dots long.
      for (uint32_t y = 0; y < r.height(); ++y) {
        for (uint32_t x = 0; x < r.width(); ++x) {
          const double dx = 110 - x;
          const double dy = 70.3 - y;
          const double along = dx * std::cos(t) + dy * std::sin(t);
          const double across = std::abs(-dx * std::sin(t) + dy * std::cos(t));
          if (along > 0 && along < 80 && across < along * std::tan(half)) SetPixel(r.row(y), x);
        }
      }
      const WidthMeasure m = MeasureWidths(r, FeatureColour::Black, 8);
      ASSERT_TRUE(m.narrowest) << degrees << " " << turn;
      EXPECT_LT(m.narrowest->width, 6u) << degrees << " " << turn;
      // The back corners are sharp too; one of the places is at the tip.
      EXPECT_TRUE(std::any_of(m.placesBelow.begin(), m.placesBelow.end(), [](const NarrowPlace& p) {
        return std::hypot(p.x - 110.0, p.y - 70.0) < 20;
      })) << degrees << " " << turn;
    }
  }
}

// Turned squares, black pads and white holes in a black sheet: their corners are right
// angles at any turn and do not count, however the edges' steps meet at the tips.
TEST(WidthCheck, TurnedSquaresHaveNoNarrowPlace) {
  for (const double side : {20.0, 30.0, 60.0}) {
    for (const double degrees : {5.0, 15.0, 30.0, 45.0, 60.0, 80.0}) {
      for (const bool black : {true, false}) {
        const auto size = static_cast<uint32_t>(side * 1.5 + 30);
        MonoRaster r(size, size);
        if (!black) FillBox(r, 0, 0, size, size);
        DrawTurnedBox(r, size / 2.0 + 0.3, size / 2.0 - 0.2, degrees, side, side, false, black);
        const FeatureColour colour = black ? FeatureColour::Black : FeatureColour::White;
        const WidthMeasure m = MeasureWidths(r, colour, side - 2);
        EXPECT_TRUE(m.placesBelow.empty())
            << side << " " << degrees << " " << black << ": " << m.placesBelow.size()
            << " places, the narrowest " << m.placesBelow[0].width << " at "
            << m.placesBelow[0].x << "," << m.placesBelow[0].y;
        ASSERT_TRUE(m.narrowest) << side << " " << degrees;
        EXPECT_GE(m.narrowest->width, side - 2) << side << " " << degrees << " " << black;
        EXPECT_FALSE(MeasureWidths(r, colour, side + 3).placesBelow.empty())
            << side << " " << degrees << " " << black;
      }
    }
  }
}

// Slanted tracks with square and with round ends: the ends do not make them thin.
TEST(WidthCheck, SlantedTracksAreAsWideAsTheyAreAtBothEnds) {
  for (const double degrees : {45.0, 30.0}) {
    for (const double width : {6.0, 8.0, 11.0}) {
      for (const bool round : {false, true}) {
        MonoRaster r(130, 130);
        DrawTurnedBox(r, 65.2, 64.7, degrees, 70, width, round);
        const WidthMeasure m = MeasureWidths(r, FeatureColour::Black, width - 2);
        EXPECT_TRUE(m.placesBelow.empty())
            << degrees << " " << width << " " << round << ": " << m.placesBelow.size()
            << " places, the narrowest " << m.placesBelow[0].width << " at "
            << m.placesBelow[0].x << "," << m.placesBelow[0].y;
        ASSERT_TRUE(m.narrowest);
        EXPECT_NEAR(m.narrowest->width, width, 1) << degrees << " " << width << " " << round;
        const WidthMeasure wide = MeasureWidths(r, FeatureColour::Black, width + 2);
        ASSERT_EQ(wide.placesBelow.size(), 1u) << degrees << " " << width << " " << round;
      }
    }
  }
}

// A turned pad with a track leaving the middle of one side, black on white and white on
// black: the track is the one place, as wide as it is.
TEST(WidthCheck, ATurnedPadWithATrackIsNarrowOnlyAlongTheTrack) {
  for (const double degrees : {20.0, 45.0, 70.0}) {
    for (const bool black : {true, false}) {
      MonoRaster r(140, 140);
      if (!black) FillBox(r, 0, 0, 140, 140);
      const double a = degrees * std::numbers::pi / 180.0;
      DrawTurnedBox(r, 50.3, 60.2, degrees, 22, 22, false, black);
      // The track runs 50 dots on from the middle of the pad's side, round at its far end.
      DrawTurnedBox(r, 50.3 + 36 * std::cos(a), 60.2 + 36 * std::sin(a), degrees, 50, 7, true,
                    black);
      const FeatureColour colour = black ? FeatureColour::Black : FeatureColour::White;
      const WidthMeasure m = MeasureWidths(r, colour, 10);
      ASSERT_EQ(m.placesBelow.size(), 1u)
          << degrees << " " << black << ": the narrowest " << m.placesBelow[0].width << " at "
          << m.placesBelow[0].x << "," << m.placesBelow[0].y;
      EXPECT_NEAR(m.placesBelow[0].width, 7, 1) << degrees << " " << black;
      ASSERT_TRUE(m.narrowest);
      EXPECT_NEAR(m.narrowest->width, 7, 1) << degrees << " " << black;
      EXPECT_TRUE(MeasureWidths(r, colour, 6).placesBelow.empty()) << degrees << " " << black;
    }
  }
}

}  // namespace
}  // namespace pcb
