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
  std::vector<AxisDot> wide;  // at least the limit, away from every residue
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
      } else if (!NearResidue(residue, x, y)) {
        result.wide.push_back({x, y, here.width});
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
constexpr double kCornerAllowance = 2.0;

// Which of the groups are corners, by the rule above at the disc's diameter.
std::vector<uint8_t> CornerGroups(const std::vector<DotGroup>& components,
                                  const MonoRaster& opened, uint32_t diameter) {
  const double reach = kRightCornerReach * diameter / 2 + kCornerAllowance;
  std::vector<uint8_t> corner(components.size(), 0);
  ParallelFor(components.size(), 64, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      corner[i] = Shallow(components[i], opened, reach) &&
                  ContactStretches(components[i], opened) == 1;
    }
  });
  return corner;
}

// The dots of `raster` in the box [x0, x1) x [y0, y1), as a picture of their own.
MonoRaster CopyBox(const MonoRaster& raster, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  MonoRaster box(x1 - x0, y1 - y0);
  for (uint32_t y = y0; y < y1; ++y) {
    const uint8_t* from = raster.row(y);
    uint8_t* to = box.row(y - y0);
    for (uint32_t x = x0; x < x1; ++x) {
      if (TestPixel(from, x) != 0) SetPixel(to, x - x0);
    }
  }
  return box;
}

// Whether the width an axis dot measures is the width of the colour there: a disc one dot
// wider does not fit there, and what it leaves there is no corner. The tip of a right angle
// turned off the grid digitises to a step of one or two dots, across which the axis measures
// a width of a dot or two; the disc one dot wider shows the step as the corner it is.
//
// Only a box around a dot is opened: a disc that covers a dot of its inner part lies wholly
// within the box, so inside that part the box opens as the picture does. The box answers for
// every dot of the same width near its middle, as the axis dots of a place come in runs.
class OpenedBox {
 public:
  OpenedBox(const MonoRaster& raster, FeatureColour colour, const AxisDot& centre)
      : width_(centre.width), centreX_(centre.x), centreY_(centre.y) {
    const uint32_t diameter = width_ + 1;
    const uint32_t inset = diameter + 2;  // from a cut edge to the inner part
    const uint32_t reachOut = inset + 2 * near(diameter);
    x0_ = centre.x > reachOut ? centre.x - reachOut : 0;
    y0_ = centre.y > reachOut ? centre.y - reachOut : 0;
    const uint32_t x1 = std::min(raster.width(), centre.x + reachOut + 1);
    const uint32_t y1 = std::min(raster.height(), centre.y + reachOut + 1);
    const MonoRaster box = CopyBox(raster, x0_, y0_, x1, y1);
    const DiscOpening opening = OpenByDisc(box, colour, diameter);
    groups_ = ConnectedGroups(opening.residue);
    corner_ = CornerGroups(groups_, opening.opened, diameter);
    // The picture's own edges are no cut.
    left_ = x0_ > 0 ? inset : 0;
    top_ = y0_ > 0 ? inset : 0;
    right_ = x1 < raster.width() ? box.width() - 1 - inset : box.width() - 1;
    bottom_ = y1 < raster.height() ? box.height() - 1 - inset : box.height() - 1;
  }

  // Whether the box answers for the dot: a corner's group beside it lies within the inner part.
  bool holds(const AxisDot& d) const {
    const uint32_t n = near(width_ + 1);
    return d.width == width_ && d.x + n >= centreX_ && d.x <= centreX_ + n &&
           d.y + n >= centreY_ && d.y <= centreY_ + n;
  }

  bool measures(const AxisDot& d) const {
    const int64_t cx = int64_t{d.x} - x0_;
    const int64_t cy = int64_t{d.y} - y0_;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
      const DotGroup& c = groups_[g];
      if (c.right + 1 < cx || c.left > cx + 1 || c.bottom + 1 < cy || c.top > cy + 1) continue;
      const bool beside = std::any_of(c.runs.begin(), c.runs.end(), [&](const DotRun& r) {
        return std::abs(int64_t{r.y} - cy) <= 1 && r.x0 <= cx + 1 && int64_t{r.x1} >= cx;
      });
      if (!beside) continue;
      // A group the inner part does not hold is no corner's: corners are small.
      const bool held = c.left >= left_ && c.right <= right_ && c.top >= top_ && c.bottom <= bottom_;
      if (!held || corner_[g] == 0) return true;
    }
    return false;
  }

 private:
  // How far from the middle a dot may lie, and how far past it a corner's group may reach.
  static uint32_t near(uint32_t diameter) { return diameter + 4; }

  uint32_t width_;
  uint32_t centreX_;
  uint32_t centreY_;
  uint32_t x0_ = 0;
  uint32_t y0_ = 0;
  uint32_t left_ = 0;
  uint32_t top_ = 0;
  uint32_t right_ = 0;
  uint32_t bottom_ = 0;
  std::vector<DotGroup> groups_;
  std::vector<uint8_t> corner_;
};

// The narrowest of the axis dots that measures its place, tried narrowest first (then top to
// bottom, left to right) in batches whose boxes open on every core; where none does (no wider
// disc shows any of them as a corner's), simply the narrowest.
std::optional<NarrowestPoint> NarrowestMeasuring(const MonoRaster& raster, FeatureColour colour,
                                                 std::vector<AxisDot> dots) {
  if (dots.empty()) return std::nullopt;
  const auto later = [](const AxisDot& a, const AxisDot& b) {
    return std::tie(a.width, a.y, a.x) > std::tie(b.width, b.y, b.x);
  };
  std::make_heap(dots.begin(), dots.end(), later);
  const AxisDot first = dots.front();
  constexpr std::size_t kBatch = 64;
  std::vector<AxisDot> batch;
  std::vector<std::optional<OpenedBox>> boxes;  // the last batch's, then this one's
  while (!dots.empty()) {
    batch.clear();
    while (!dots.empty() && batch.size() < kBatch) {
      std::pop_heap(dots.begin(), dots.end(), later);
      batch.push_back(dots.back());
      dots.pop_back();
    }
    const std::size_t kept = boxes.size();
    std::vector<AxisDot> centres;
    for (const AxisDot& d : batch) {
      const auto held = [&](const auto& b) { return b->holds(d); };
      const bool known = std::any_of(boxes.begin(), boxes.end(), held) ||
                         std::any_of(centres.begin(), centres.end(), [&](const AxisDot& c) {
                           return c.width == d.width && std::max(c.x, d.x) - std::min(c.x, d.x) <= d.width + 5 &&
                                  std::max(c.y, d.y) - std::min(c.y, d.y) <= d.width + 5;
                         });
      if (!known) centres.push_back(d);
    }
    boxes.resize(kept + centres.size());
    ParallelFor(centres.size(), 1, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) boxes[kept + i].emplace(raster, colour, centres[i]);
    });
    for (const AxisDot& d : batch) {
      const auto box = std::find_if(boxes.begin(), boxes.end(), [&](const auto& b) { return b->holds(d); });
      if ((*box)->measures(d)) return NarrowestPoint{d.width, d.x, d.y};
    }
    boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(kept));
  }
  return NarrowestPoint{first.width, first.x, first.y};
}

std::vector<NarrowPlace> PlacesBelow(const MonoRaster& raster, FeatureColour colour,
                                     const DiscOpening& opening, const std::vector<AxisDot>& below,
                                     uint32_t diameter) {
  const uint32_t height = raster.height();
  std::vector<NarrowPlace> places;
  // Runs of the places' dots by row, to find which place an axis dot lies in or beside.
  std::vector<std::vector<std::pair<DotRun, std::size_t>>> rows(height);
  const std::vector<DotGroup> components = ConnectedGroups(opening.residue);
  const std::vector<uint8_t> corner = CornerGroups(components, opening.opened, diameter);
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
  std::vector<std::vector<AxisDot>> inPlace(places.size());
  for (const AxisDot& d : below) {
    for (int64_t y = int64_t{d.y} - 1; y <= int64_t{d.y} + 1; ++y) {
      if (y < 0 || y >= height) continue;
      const auto& row = rows[static_cast<std::size_t>(y)];
      auto it = std::upper_bound(row.begin(), row.end(), d.x + 1,
                                 [](uint32_t x, const auto& r) { return x < r.first.x0; });
      if (it == row.begin()) continue;
      --it;
      if (it->first.x1 + 1 <= d.x) continue;  // ends more than a dot left of it
      inPlace[it->second].push_back(d);
    }
  }
  ParallelFor(places.size(), 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (const auto n = NarrowestMeasuring(raster, colour, std::move(inPlace[i]))) {
        places[i].width = n->width;
        places[i].x = n->x;
        places[i].y = n->y;
      }
    }
  });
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
  std::vector<AxisDot> wide;
  for (ChunkResult& r : results) {
    wide.insert(wide.end(), r.wide.begin(), r.wide.end());
    if (r.anywhere && (!anywhere || Narrower(*r.anywhere, *anywhere))) anywhere = r.anywhere;
    below.insert(below.end(), r.below.begin(), r.below.end());
  }
  measure.narrowest = NarrowestMeasuring(raster, colour, std::move(wide));
  if (!measure.narrowest) measure.narrowest = anywhere;
  if (opening) measure.placesBelow = PlacesBelow(raster, colour, *opening, below, diameter);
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
