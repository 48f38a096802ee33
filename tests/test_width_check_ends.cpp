// The width check on tracks and pads at every turn: their ends and corners are right angles
// or rounder, so what the check reports is the width they were drawn with.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "filters/width_check.h"
#include "turned_shapes.h"

namespace pcb {
namespace {

enum class Shape { SquareEnds, RoundEnds, SquarePad };

struct Drawn {
  Shape shape;
  double degrees;
  double width;  // dots across; for a pad its side
};

std::string Name(const Drawn& d) {
  std::ostringstream s;
  s << (d.shape == Shape::SquareEnds  ? "Bahn, eckige Enden"
        : d.shape == Shape::RoundEnds ? "Bahn, runde Enden"
                                      : "quadratisches Pad")
    << ", " << d.width << " Punkte, " << d.degrees << " Grad";
  return s.str();
}

// Off the dot grid by a fraction, so that no turn lands on a symmetry of the digitisation.
MonoRaster Draw(const Drawn& d) {
  MonoRaster r(140, 140);
  const double length = d.shape == Shape::SquarePad ? d.width : 70;
  test::DrawTurnedBox(r, 70.2, 69.7, d.degrees, length, d.width, d.shape == Shape::RoundEnds);
  return r;
}

std::vector<Drawn> Table() {
  std::vector<Drawn> table;
  for (int degrees = 0; degrees <= 90; degrees += 5) {
    for (const double width : {7.0, 12.0}) {
      table.push_back({Shape::SquareEnds, double(degrees), width});
      table.push_back({Shape::RoundEnds, double(degrees), width});
    }
    for (const double side : {14.0, 31.0}) table.push_back({Shape::SquarePad, double(degrees), side});
  }
  return table;
}

// A digitised slant may lose or gain a dot across; the ends and corners may not narrow it.
constexpr double kDigitisation = 1;
// Nor may a disc as wide as the slant's digitised width always pass its steps.
constexpr double kBelowTheDrawnWidth = 2;

TEST(WidthCheckAtEveryTurn, AboveTheLimitNoPlaceAndTheNarrowestIsTheDrawnWidth) {
  for (const Drawn& d : Table()) {
    const MonoRaster r = Draw(d);
    const WidthMeasure m = MeasureWidths(r, FeatureColour::Black, d.width - kBelowTheDrawnWidth);
    EXPECT_TRUE(m.placesBelow.empty())
        << Name(d) << ": " << m.placesBelow.size() << " Stellen, die schmalste "
        << m.placesBelow[0].width << " bei " << m.placesBelow[0].x << "," << m.placesBelow[0].y;
    ASSERT_TRUE(m.narrowest) << Name(d);
    EXPECT_NEAR(m.narrowest->width, d.width, kDigitisation) << Name(d);
  }
}

TEST(WidthCheckAtEveryTurn, BelowTheLimitOnePlaceAsWideAsDrawn) {
  for (const Drawn& d : Table()) {
    const MonoRaster r = Draw(d);
    const WidthMeasure m = MeasureWidths(r, FeatureColour::Black, d.width + 3);
    ASSERT_EQ(m.placesBelow.size(), 1u) << Name(d);
    const NarrowPlace& p = m.placesBelow.front();
    EXPECT_NEAR(p.width, d.width, kDigitisation) << Name(d) << " bei " << p.x << "," << p.y;
    ASSERT_TRUE(m.narrowest) << Name(d);
    EXPECT_EQ(m.narrowest->width, p.width) << Name(d);
  }
}

}  // namespace
}  // namespace pcb
