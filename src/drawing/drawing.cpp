/*
 * Rasterises shapes by working out which dot centres they cover and setting those bits, after
 * limiting the work to the raster. Rectangles and discs become one horizontal run per row, written
 * bytewise by SetRun; bands and spirals have no such simple runs, so FillWhere asks a test for
 * each dot, with the rows shared out by ParallelFor. FillBetweenEdges goes column by column
 * instead. The fills only add black, so overlapping shapes merge; InvertDots alone can turn a dot
 * white.
 */
#include "drawing/drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/parallel.h"

namespace pcb {
namespace {

// Rows of a shape are independent; this many rows make one piece of work.
constexpr std::size_t kRowGrain = 64;

// Black dots [x0, x1) of one row; both already inside the width.
void SetRun(uint8_t* row, int64_t x0, int64_t x1) {
  // Callers clamp each end separately, so a disc beside the raster arrives here with x0 at or past
  // x1.
  if (x0 >= x1) return;
  auto first = static_cast<std::size_t>(x0 >> 3);
  const auto last = static_cast<std::size_t>((x1 - 1) >> 3);
  // For x0 = 3 and x1 = 13 the head mask is 0x1F (dots 3 to 7) and the tail mask 0xF8 (dots 8 to
  // 12).
  const auto headMask = static_cast<uint8_t>(0xFFu >> (x0 & 7));
  const auto tailMask = static_cast<uint8_t>(0xFFu << (7 - ((x1 - 1) & 7)));
  // Both ends share a byte, so only the overlap of the masks may be set: dots 2 to 4 give 0x3F &
  // 0xF8 = 0x38.
  if (first == last) {
    row[first] |= static_cast<uint8_t>(headMask & tailMask);
    return;
  }
  row[first] |= headMask;
  std::fill(row + first + 1, row + last, uint8_t{0xFF});
  row[last] |= tailMask;
}

// The first dot whose centre is at or after `position`.
int64_t FirstDotFrom(double position) { return static_cast<int64_t>(std::ceil(position - 0.5)); }

DotRect Clip(const MonoRaster& raster, DotRect r) {
  r.left = std::max<int64_t>(r.left, 0);
  r.top = std::max<int64_t>(r.top, 0);
  r.right = std::min<int64_t>(r.right, raster.width());
  r.bottom = std::min<int64_t>(r.bottom, raster.height());
  // A rectangle wholly outside becomes empty rather than reversed; FillWhere relies on this when
  // it casts the row count to unsigned.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// Runs `dot(x, y)` for every dot of the clipped rectangle and sets those it answers true for.
template <typename Inside>
void FillWhere(MonoRaster& raster, const DotRect& bounds, const Inside& inside) {
  const DotRect r = Clip(raster, bounds);
  const auto rows = static_cast<std::size_t>(r.bottom - r.top);
  // Work is split by whole rows, so each bit change stays within its piece's own rows. The test
  // runs on several threads at once and must not change shared state.
  ParallelFor(rows, kRowGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const int64_t y = r.top + static_cast<int64_t>(i);
      uint8_t* row = raster.row(static_cast<uint32_t>(y));
      for (int64_t x = r.left; x < r.right; ++x) {
        if (inside(x, y)) SetPixel(row, static_cast<uint32_t>(x));
      }
    }
  });
}

}  // namespace

void FillRect(MonoRaster& raster, const DotRect& rect) {
  const DotRect r = Clip(raster, rect);
  for (int64_t y = r.top; y < r.bottom; ++y) {
    SetRun(raster.row(static_cast<uint32_t>(y)), r.left, r.right);
  }
}

void FillDisc(MonoRaster& raster, double centreX, double centreY, double radius) {
  // Written as a negation so that a NaN radius is refused too.
  if (!(radius > 0)) return;
  const int64_t top = std::max<int64_t>(FirstDotFrom(centreY - radius), 0);
  // One row more than the half-open bound, to take in a centre lying exactly on the lower edge; a
  // row too many is dropped by the squared < 0 test.
  const int64_t bottom = std::min<int64_t>(FirstDotFrom(centreY + radius) + 1, raster.height());
  for (int64_t y = top; y < bottom; ++y) {
    const double dy = static_cast<double>(y) + 0.5 - centreY;
    const double squared = radius * radius - dy * dy;
    if (squared < 0) continue;
    const double half = std::sqrt(squared);
    const int64_t x0 = std::max<int64_t>(FirstDotFrom(centreX - half), 0);
    // The right end is inclusive: centreX = 10 and half = 2.5 give dots 7 to 12, whose centres run
    // from 7.5 to 12.5.
    const int64_t x1 = std::min<int64_t>(
        static_cast<int64_t>(std::floor(centreX + half - 0.5)) + 1, raster.width());
    SetRun(raster.row(static_cast<uint32_t>(y)), x0, x1);
  }
}

void FillBands(MonoRaster& raster, const DotRect& area, double angleDegrees, double width,
               double period) {
  if (!(period > 0) || !(width > 0)) return;
  const double angle = angleDegrees * std::numbers::pi / 180.0;
  const double acrossX = std::sin(angle);
  const double acrossY = std::cos(angle);
  // Exact multiples of whole dots stay exact along the axes: sin 0 and cos 90° are taken as 0.
  const double sx = std::abs(acrossX) < 1e-12 ? 0.0 : acrossX;
  const double sy = std::abs(acrossY) < 1e-12 ? 0.0 : acrossY;
  FillWhere(raster, area, [&](int64_t x, int64_t y) {
    // Measured from the unclipped corner of the area, so the pattern does not shift when part of
    // the area lies off the raster.
    const double across = (static_cast<double>(x - area.left) + 0.5) * sx +
                          (static_cast<double>(y - area.top) + 0.5) * sy;
    // Using floor keeps the result from 0 up to period for negative distances too, which angles
    // past 90° produce: −3 with period 10 gives 7.
    const double inPeriod = across - std::floor(across / period) * period;
    return inPeriod < width;
  });
}

void FillBetweenEdges(MonoRaster& raster, int64_t left, int64_t right, double topAtLeft,
                      double topAtRight, double bottomAtLeft, double bottomAtRight) {
  if (right <= left) return;
  const auto span = static_cast<double>(right - left);
  const int64_t x0 = std::max<int64_t>(left, 0);
  const int64_t x1 = std::min<int64_t>(right, raster.width());
  for (int64_t x = x0; x < x1; ++x) {
    // Taken at the column's centre and from the unclipped left: four columns give 0.125, 0.375,
    // 0.625 and 0.875.
    const double along = (static_cast<double>(x - left) + 0.5) / span;
    const double top = topAtLeft + (topAtRight - topAtLeft) * along;
    const double bottom = bottomAtLeft + (bottomAtRight - bottomAtLeft) * along;
    // Both ends round alike, so two shapes sharing an edge over the same columns neither overlap
    // nor leave a gap.
    const int64_t y0 = std::max<int64_t>(FirstDotFrom(top), 0);
    const int64_t y1 = std::min<int64_t>(FirstDotFrom(bottom), raster.height());
    for (int64_t y = y0; y < y1; ++y) SetPixel(raster.row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x));
  }
}

void FillDoubleSpiral(MonoRaster& raster, const DoubleSpiral& s) {
  if (!(s.pitch > 0) || !(s.width > 0) || !(s.turns > 0)) return;
  const double outer = s.innerRadius + s.pitch * s.turns + s.width;
  const DotRect bounds{FirstDotFrom(s.centreX - outer), FirstDotFrom(s.centreY - outer),
                       FirstDotFrom(s.centreX + outer) + 1, FirstDotFrom(s.centreY + outer) + 1};
  const double halfWidth = s.width / 2;
  // On an arm whose turn count at this angle is `phase`: within half a track of the nearest
  // of its turns, and that turn between the arm's two ends.
  const auto onArm = [&](double radius, double phase) {
    // Solves radius = innerRadius + pitch × (phase + turn) for the nearest whole turn. With
    // innerRadius 10, pitch 4, phase 0.25 and radius 19.2 this is round(2.05) = 2, so u = 2.25 and
    // the track's centre line is at 19.
    const double turn = std::round((radius - s.innerRadius) / s.pitch - phase);
    const double u = phase + turn;
    if (u < 0 || u > s.turns) return false;
    return std::abs(radius - (s.innerRadius + s.pitch * u)) < halfWidth;
  };
  FillWhere(raster, bounds, [&](int64_t x, int64_t y) {
    const double dx = static_cast<double>(x) + 0.5 - s.centreX;
    const double dy = static_cast<double>(y) + 0.5 - s.centreY;
    const double radius = std::hypot(dx, dy);
    // Turns counted anticlockwise on the page (y grows downward).
    double phase = std::atan2(-dy, dx) / (2 * std::numbers::pi);
    // Brings the angle from −0.5 to 0.5 into 0 to 1, where arm A starts at 0; straight below the
    // centre, −0.25 becomes 0.75.
    if (phase < 0) phase += 1;
    const double phaseB = phase >= 0.5 ? phase - 0.5 : phase + 0.5;
    return onArm(radius, phase) || onArm(radius, phaseB);
  });
}

void InvertDots(MonoRaster& raster) {
  const uint32_t stride = raster.stride();
  // With no bytes per row, stride - 1 below would wrap round.
  if (stride == 0) return;
  for (uint32_t y = 0; y < raster.height(); ++y) {
    uint8_t* row = raster.row(y);
    for (uint32_t i = 0; i < stride; ++i) row[i] = static_cast<uint8_t>(~row[i]);
    // The inversion also blackened the spare bits after the last dot; this clears them again.
    row[stride - 1] &= raster.lastByteMask();
  }
}

}  // namespace pcb
