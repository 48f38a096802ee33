#include "filters/width_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <numeric>
#include <tuple>

#include "base/parallel.h"
#include "filters/connected_groups.h"
#include "filters/disc_opening.h"
#include "filters/distance_transform.h"

namespace pcb {
namespace {

// The nearest dots of the other colour must face each other across more than a right angle,
// seen from the axis, plus a margin for the steps of edges that run at a slant: the nearest
// dot of such an edge may lie off the foot of the perpendicular by about the square root of
// the distance, so the margin shrinks with the width (80 degrees at most, so that a band of
// two dots, seen straight across, still counts).
double FacingCosine(int64_t squaredChord) {
  constexpr double kStepScale = 1.5;
  const double radius = std::sqrt(static_cast<double>(squaredChord)) / 2;
  const double margin = std::min(2 * std::atan(kStepScale / std::sqrt(radius)),
                                 std::numbers::pi * 4 / 9);
  return std::cos(std::numbers::pi / 2 + margin);
}

bool Set(const MonoRaster& bits, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < bits.width() && y < bits.height() &&
         TestPixel(bits.row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x)) != 0;
}

struct Point {
  int64_t x;
  int64_t y;
};

// A dot of the other colour at distance 1 is one of up to four; any of them may be the one
// the transform chose, so all are candidates (a line one dot wide has one on each side).
// A dot standing out of a wider area by itself is a step of that area's edge, as where the
// steps of two slanted edges meet in a turned corner: it measures nothing.
bool IsStep(const MonoRaster& raster, FeatureColour colour, Point p) {
  Point base{};
  unsigned same = 0;
  for (const Point d : {Point{-1, 0}, Point{1, 0}, Point{0, -1}, Point{0, 1}}) {
    if (IsColour(raster, colour, p.x + d.x, p.y + d.y)) {
      base = Point{p.x + d.x, p.y + d.y};
      ++same;
    }
  }
  if (same != 1) return false;
  const bool acrossWhite = base.x == p.x
      ? !IsColour(raster, colour, base.x - 1, base.y) && !IsColour(raster, colour, base.x + 1, base.y)
      : !IsColour(raster, colour, base.x, base.y - 1) && !IsColour(raster, colour, base.x, base.y + 1);
  return !acrossWhite;
}

std::size_t NearestOthers(const MonoRaster& raster, FeatureColour colour, Point p, Point feature,
                          std::array<Point, 4>& out) {
  const int64_t dx = feature.x - p.x;
  const int64_t dy = feature.y - p.y;
  if (dx * dx + dy * dy != 1) {
    out[0] = feature;
    return 1;
  }
  std::size_t n = 0;
  for (const Point d : {Point{-1, 0}, Point{1, 0}, Point{0, -1}, Point{0, 1}}) {
    if (!IsColour(raster, colour, p.x + d.x, p.y + d.y)) out[n++] = Point{p.x + d.x, p.y + d.y};
  }
  return n;
}

// Whether the dot squares a and b face each other across more than the limit angle, seen
// from `centre2` (doubled coordinates, so that the midpoint of two dots is whole). The nearest
// point of each square is taken, which puts the contacts of a corner along a grid line exactly
// at a right angle.
bool FaceEachOther(Point centre2, Point a, Point b, int64_t squaredChord) {
  auto contact = [&](Point s) {
    const int64_t kx = std::clamp(centre2.x, 2 * s.x - 1, 2 * s.x + 1) - centre2.x;
    const int64_t ky = std::clamp(centre2.y, 2 * s.y - 1, 2 * s.y + 1) - centre2.y;
    return Point{kx, ky};
  };
  const Point u = contact(a);
  const Point v = contact(b);
  const auto dot = static_cast<double>(u.x * v.x + u.y * v.y);
  if (dot >= 0) return false;
  const auto uu = static_cast<double>(u.x * u.x + u.y * u.y);
  const auto vv = static_cast<double>(v.x * v.x + v.y * v.y);
  const double cosine = FacingCosine(squaredChord);
  return dot * dot > cosine * cosine * uu * vv;
}

uint32_t WidthOfChord(int64_t squaredChord) {
  return static_cast<uint32_t>(std::llround(std::sqrt(static_cast<double>(squaredChord)))) - 1;
}

struct AxisDot {
  uint32_t x;
  uint32_t y;
  uint32_t width;
};

bool Narrower(const NarrowestPoint& a, const NarrowestPoint& b) {
  return std::tie(a.width, a.y, a.x) < std::tie(b.width, b.y, b.x);
}

// One chunk of rows: the narrowest width found and the axis dots below the limit, in row order.
struct ChunkResult {
  std::optional<NarrowestPoint> narrowest;  // at least the limit, away from every residue
  std::optional<NarrowestPoint> anywhere;
  std::vector<AxisDot> below;
};

bool NearAxis(const std::vector<int32_t> (&fx)[2], const std::vector<int32_t> (&fy)[2],
              std::size_t cur, std::size_t next, Point p, uint32_t width, uint32_t height) {
  const int64_t ax = fx[cur][static_cast<std::size_t>(p.x)];
  const int64_t ay = fy[cur][static_cast<std::size_t>(p.x)];
  for (const Point d : {Point{1, 0}, Point{-1, 1}, Point{0, 1}, Point{1, 1}}) {
    const Point q{p.x + d.x, p.y + d.y};
    if (q.x < 0 || q.x >= width || q.y >= height) continue;
    const std::size_t row = d.y == 0 ? cur : next;
    const int64_t bx = fx[row][static_cast<std::size_t>(q.x)];
    const int64_t by = fy[row][static_cast<std::size_t>(q.x)];
    const int64_t qx = bx - q.x;
    const int64_t qy = by - q.y;
    if (qx * qx + qy * qy == 1) return true;
    if ((ax - bx) * (ax - bx) + (ay - by) * (ay - by) >= 4) return true;
  }
  return false;
}

bool NearResidue(const MonoRaster* residue, int64_t x, int64_t y) {
  if (residue == nullptr) return false;
  for (int64_t dy = -1; dy <= 1; ++dy) {
    for (int64_t dx = -1; dx <= 1; ++dx) {
      if (Set(*residue, x + dx, y + dy)) return true;
    }
  }
  return false;
}

void MeasureChunk(const MonoRaster& raster, FeatureColour colour,
                  const DistanceGrid& nearest, uint32_t diameter,
                  const MonoRaster* residue, uint32_t y0, uint32_t y1, ChunkResult& result) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  NearestInRow features(raster, colour, nearest);
  std::vector<int32_t> fx[2] = {std::vector<int32_t>(width), std::vector<int32_t>(width)};
  std::vector<int32_t> fy[2] = {std::vector<int32_t>(width), std::vector<int32_t>(width)};
  features.compute(y0, fx[0], fy[0]);
  if (fx[0].empty() || fx[0][0] == kNoColumn) return;  // nothing of the other colour at all
  for (uint32_t y = y0; y < y1; ++y) {
    const std::size_t cur = (y - y0) & 1u;
    const std::size_t next = cur ^ 1u;
    const bool hasNext = y + 1 < height;
    if (hasNext) features.compute(y + 1, fx[next], fy[next]);
    const uint8_t* bits = raster.row(y);
    const uint8_t otherByte = colour == FeatureColour::Black ? 0x00 : 0xFF;
    for (uint32_t x = 0; x < width; ++x) {
      if ((x & 7u) == 0 && bits[x >> 3] == otherByte) {
        x += 7;  // eight dots of the other colour
        continue;
      }
      const Point p{x, y};
      if ((TestPixel(bits, x) != 0) != (colour == FeatureColour::Black)) continue;
      // Away from the edge the nearest dots of neighbours are the same or adjacent, except
      // across an axis: only there is there anything to measure.
      const int64_t px = fx[cur][x] - p.x;
      const int64_t py = fy[cur][x] - p.y;
      if (px * px + py * py > 1 && !NearAxis(fx, fy, cur, next, p, width, height)) continue;
      if (IsStep(raster, colour, p)) continue;
      std::array<Point, 4> sp;
      const std::size_t np = NearestOthers(raster, colour, p, {fx[cur][x], fy[cur][x]}, sp);
      int64_t best = std::numeric_limits<int64_t>::max();  // squared chord
      // The dot itself on the axis: two nearest dots on opposite sides.
      if (np >= 2) {
        for (std::size_t i = 0; i < np; ++i) {
          for (std::size_t j = i + 1; j < np; ++j) {
            if (sp[i].x - p.x == p.x - sp[j].x && sp[i].y - p.y == p.y - sp[j].y) best = 4;
          }
        }
      }
      // The axis between the dot and a neighbour below or to the right.
      for (const Point d : {Point{1, 0}, Point{-1, 1}, Point{0, 1}, Point{1, 1}}) {
        const Point q{p.x + d.x, p.y + d.y};
        if (q.x < 0 || q.x >= width || q.y >= height) continue;
        if (!IsColour(raster, colour, q.x, q.y) || IsStep(raster, colour, q)) continue;
        const std::size_t row = d.y == 0 ? cur : next;
        std::array<Point, 4> sq;
        const std::size_t nq = NearestOthers(
            raster, colour, q,
            {fx[row][static_cast<std::size_t>(q.x)], fy[row][static_cast<std::size_t>(q.x)]}, sq);
        const Point centre2{p.x + q.x, p.y + q.y};
        for (std::size_t i = 0; i < np; ++i) {
          for (std::size_t j = 0; j < nq; ++j) {
            const int64_t cx = sp[i].x - sq[j].x;
            const int64_t cy = sp[i].y - sq[j].y;
            const int64_t chord = cx * cx + cy * cy;
            if (chord < 4 || chord >= best) continue;
            if (FaceEachOther(centre2, sp[i], sq[j], chord)) best = chord;
          }
        }
      }
      if (best == std::numeric_limits<int64_t>::max()) continue;
      const NarrowestPoint here{WidthOfChord(best), x, y};
      if (!result.anywhere || Narrower(here, *result.anywhere)) result.anywhere = here;
      if (here.width < diameter) {
        result.below.push_back({x, y, here.width});
      } else if ((!result.narrowest || Narrower(here, *result.narrowest)) &&
                 !NearResidue(residue, x, y)) {
        result.narrowest = here;
      }
    }
  }
}

// ---- Places: connected groups of residue dots that are not corners --------------------------

// Whether every dot of the group lies within `reach` of a covered dot.
bool Shallow(const DotGroup& c, const MonoRaster& opened, double reach) {
  const auto r = static_cast<int64_t>(reach);
  const double reach2 = reach * reach;
  for (const DotRun& run : c.runs) {
    for (int64_t x = run.x0; x < run.x1; ++x) {
      bool near = false;
      for (int64_t dy = -r; dy <= r && !near; ++dy) {
        for (int64_t dx = -r; dx <= r && !near; ++dx) {
          if (static_cast<double>(dx * dx + dy * dy) <= reach2 && Set(opened, x + dx, run.y + dy)) {
            near = true;
          }
        }
      }
      if (!near) return false;
    }
  }
  return true;
}

// How many separate stretches of covered dots border the group.
std::size_t ContactStretches(const DotGroup& c, const MonoRaster& opened) {
  std::vector<std::pair<int64_t, int64_t>> contact;  // (y, x)
  for (const DotRun& run : c.runs) {
    for (int64_t y = int64_t{run.y} - 1; y <= int64_t{run.y} + 1; ++y) {
      for (int64_t x = int64_t{run.x0} - 1; x <= int64_t{run.x1}; ++x) {
        if (Set(opened, x, y)) contact.emplace_back(y, x);
      }
    }
  }
  std::sort(contact.begin(), contact.end());
  contact.erase(std::unique(contact.begin(), contact.end()), contact.end());
  std::vector<std::size_t> parent(contact.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  auto find = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (std::size_t i = 0; i < contact.size(); ++i) {
    const auto [y, x] = contact[i];
    for (const auto& n : {std::pair{y, x + 1}, std::pair{y + 1, x - 1}, std::pair{y + 1, x},
                          std::pair{y + 1, x + 1}}) {
      const auto it = std::lower_bound(contact.begin(), contact.end(), n);
      if (it != contact.end() && *it == n) {
        parent[find(static_cast<std::size_t>(it - contact.begin()))] = find(i);
      }
    }
  }
  std::size_t stretches = 0;
  for (std::size_t i = 0; i < contact.size(); ++i) stretches += find(i) == i ? 1 : 0;
  return stretches;
}


// The residue of a convex corner of angle a reaches R / sin(a / 2) - R past the disc of
// radius R that fits in it: 0.41 R at a right angle. A group of residue dots no deeper than
// that, plus a dot for the steps of slanted edges, that borders the covered dots along one
// stretch only is a corner; a band, a neck (covered dots on two sides) or a sharper point
// (deeper) is a place.
constexpr double kRightCornerReach = 0.41421356;
constexpr double kCornerAllowance = 1.5;

std::vector<NarrowPlace> PlacesBelow(const DiscOpening& opening, const std::vector<AxisDot>& below,
                                     uint32_t diameter, uint32_t height) {
  const double reach = kRightCornerReach * diameter / 2 + kCornerAllowance;
  std::vector<NarrowPlace> places;
  // Runs of the places' dots by row, to find which place an axis dot lies in or beside.
  std::vector<std::vector<std::pair<DotRun, std::size_t>>> rows(height);
  const std::vector<DotGroup> components = ConnectedGroups(opening.residue);
  std::vector<uint8_t> corner(components.size(), 0);
  ParallelFor(components.size(), 64, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      corner[i] = Shallow(components[i], opening.opened, reach) &&
                  ContactStretches(components[i], opening.opened) == 1;
    }
  });
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (corner[i] != 0) continue;
    const DotGroup& c = components[i];
    const std::size_t id = places.size();
    const DotRun& first = c.runs.front();
    // Without an axis dot inside, the place is narrower than the limit all the same.
    places.push_back({diameter - 1, first.x0, first.y, c.left, c.top, c.right, c.bottom});
    for (const DotRun& r : c.runs) rows[r.y].emplace_back(r, id);
  }
  for (auto& row : rows) {
    std::sort(row.begin(), row.end(),
              [](const auto& a, const auto& b) { return a.first.x0 < b.first.x0; });
  }
  std::vector<bool> measured(places.size(), false);
  for (const AxisDot& d : below) {
    for (int64_t y = int64_t{d.y} - 1; y <= int64_t{d.y} + 1; ++y) {
      if (y < 0 || y >= height) continue;
      const auto& row = rows[static_cast<std::size_t>(y)];
      auto it = std::upper_bound(row.begin(), row.end(), d.x + 1,
                                 [](uint32_t x, const auto& r) { return x < r.first.x0; });
      if (it == row.begin()) continue;
      --it;
      if (it->first.x1 + 1 <= d.x) continue;  // ends more than a dot left of it
      NarrowPlace& p = places[it->second];
      if (!measured[it->second] || std::tie(d.width, d.y, d.x) < std::tie(p.width, p.y, p.x)) {
        p.width = d.width;
        p.x = d.x;
        p.y = d.y;
        measured[it->second] = true;
      }
    }
  }
  std::sort(places.begin(), places.end(), [](const NarrowPlace& a, const NarrowPlace& b) {
    return std::tie(a.width, a.y, a.x) < std::tie(b.width, b.y, b.x);
  });
  return places;
}

}  // namespace

WidthMeasure MeasureWidths(const MonoRaster& raster, FeatureColour colour, double limitDots) {
  WidthMeasure measure;
  const uint32_t height = raster.height();
  if (raster.width() == 0 || height == 0) return measure;
  // Every width is at least one dot, so a limit of one or less has nothing below it.
  const uint32_t diameter =
      limitDots > 1 ? static_cast<uint32_t>(std::ceil(std::min(limitDots, double{kLargestDisc})))
                    : 0;
  std::optional<DiscOpening> opening;
  if (diameter > 1) opening = OpenByDisc(raster, colour, diameter);
  const MonoRaster* residue = opening ? &opening->residue : nullptr;
  const DistanceGrid nearest = NearestRowsInColumns(raster, colour);
  const std::size_t chunks = (height + kRowsPerChunk - 1) / kRowsPerChunk;
  std::vector<ChunkResult> results(chunks);
  ParallelFor(chunks, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t c = begin; c < end; ++c) {
      const auto y0 = static_cast<uint32_t>(c * kRowsPerChunk);
      const uint32_t y1 = std::min(height, y0 + kRowsPerChunk);
      MeasureChunk(raster, colour, nearest, diameter, residue, y0, y1, results[c]);
    }
  });
  std::optional<NarrowestPoint> anywhere;
  std::vector<AxisDot> below;
  for (ChunkResult& r : results) {
    if (r.narrowest && (!measure.narrowest || Narrower(*r.narrowest, *measure.narrowest))) {
      measure.narrowest = r.narrowest;
    }
    if (r.anywhere && (!anywhere || Narrower(*r.anywhere, *anywhere))) anywhere = r.anywhere;
    below.insert(below.end(), r.below.begin(), r.below.end());
  }
  if (!measure.narrowest) measure.narrowest = anywhere;
  if (opening) measure.placesBelow = PlacesBelow(*opening, below, diameter, height);
  if (!measure.placesBelow.empty()) {
    const NarrowPlace& p = measure.placesBelow.front();
    measure.narrowest = NarrowestPoint{p.width, p.x, p.y};
  }
  return measure;
}

WidthCheck CheckWidths(const MonoRaster& raster, double minTrackDots, double minGapDots) {
  return {MeasureWidths(raster, FeatureColour::Black, minTrackDots),
          MeasureWidths(raster, FeatureColour::White, minGapDots)};
}

}  // namespace pcb
