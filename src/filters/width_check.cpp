#include "filters/width_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstddef>
#include <limits>
#include <numeric>
#include <tuple>

#include "raster/parallel.h"

namespace pcb {
namespace {

// Nearest row of the other colour within a column; none for white dots of a column without
// black (the outside is white, so it never bounds white).
constexpr int32_t kNoRow = std::numeric_limits<int32_t>::min();
constexpr int32_t kNoColumn = std::numeric_limits<int32_t>::min();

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

constexpr uint32_t kColumnsPerStripe = 64;
constexpr uint32_t kRowsPerChunk = 32;

bool IsColour(const MonoRaster& raster, FeatureColour colour, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= raster.width() || y >= raster.height()) {
    return colour == FeatureColour::White;
  }
  const bool black = TestPixel(raster.row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x)) != 0;
  return black == (colour == FeatureColour::Black);
}

// First pass, down and up each column: the nearest row of the other colour. Stripes of
// columns are independent and each walks the rows in order, so the reads stay in cache.
std::vector<int32_t> NearestRowsInColumns(const MonoRaster& raster, FeatureColour colour) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  const bool black = colour == FeatureColour::Black;
  const int32_t above = black ? -1 : kNoRow;
  const int32_t below = black ? static_cast<int32_t>(height) : kNoRow;
  std::vector<int32_t> nearest(std::size_t{width} * height);
  const std::size_t stripes = (width + kColumnsPerStripe - 1) / kColumnsPerStripe;
  ParallelFor(stripes, 1, [&](std::size_t begin, std::size_t end) {
    std::array<int32_t, kColumnsPerStripe> last{};
    for (std::size_t stripe = begin; stripe < end; ++stripe) {
      const uint32_t x0 = static_cast<uint32_t>(stripe) * kColumnsPerStripe;
      const uint32_t x1 = std::min(width, x0 + kColumnsPerStripe);
      last.fill(above);
      for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = raster.row(y);
        int32_t* out = nearest.data() + std::size_t{y} * width;
        for (uint32_t x = x0; x < x1; ++x) {
          if ((TestPixel(row, x) != 0) != black) last[x - x0] = static_cast<int32_t>(y);
          out[x] = last[x - x0];
        }
      }
      last.fill(below);
      for (uint32_t y = height; y-- > 0;) {
        const uint8_t* row = raster.row(y);
        int32_t* out = nearest.data() + std::size_t{y} * width;
        const auto yy = static_cast<int64_t>(y);
        for (uint32_t x = x0; x < x1; ++x) {
          if ((TestPixel(row, x) != 0) != black) last[x - x0] = static_cast<int32_t>(y);
          const int32_t up = out[x];
          const int32_t down = last[x - x0];
          if (up == kNoRow || (down != kNoRow && down - yy < yy - up)) out[x] = down;
        }
      }
    }
  });
  return nearest;
}

// Second pass along one row: the lower envelope of the parabolas of the columns' nearest
// rows (Meijster, Roerdink and Hesselink) gives each dot its nearest dot of the other colour.
class RowFeatures {
 public:
  RowFeatures(const MonoRaster& raster, FeatureColour colour, const std::vector<int32_t>& nearest)
      : raster_(raster), nearest_(nearest), black_(colour == FeatureColour::Black),
        siteColumn_(raster.width() + 2), siteRow_(raster.width() + 2),
        siteHeight_(raster.width() + 2), start_(raster.width() + 2) {}

  // Fills fx, fy (raster.width() each) for row y; fx is kNoColumn where there is none.
  void compute(uint32_t y, std::span<int32_t> fx, std::span<int32_t> fy) {
    const auto width = static_cast<int64_t>(raster_.width());
    const int32_t* column = nearest_.data() + std::size_t{y} * raster_.width();
    const auto yy = static_cast<int64_t>(y);
    std::size_t sites = 0;
    auto value = [&](int64_t x, std::size_t k) {
      const int64_t dx = x - siteColumn_[k];
      return dx * dx + siteHeight_[k];
    };
    auto separation = [&](std::size_t a, std::size_t b) {
      const int64_t ca = siteColumn_[a];
      const int64_t cb = siteColumn_[b];
      // Numerators stay below 2^35 and denominators below 2^18, so the quotient in double
      // precision floors exactly (and a division in doubles is much cheaper than in integers).
      const auto numerator = static_cast<double>(cb * cb - ca * ca + siteHeight_[b] - siteHeight_[a]);
      return static_cast<int64_t>(std::floor(numerator / static_cast<double>(2 * (cb - ca))));
    };
    auto add = [&](int64_t c, int64_t row) {
      const int64_t dy = row - yy;
      siteColumn_[sites] = c;
      siteRow_[sites] = row;
      siteHeight_[sites] = dy * dy;
      // Drop the sites the new one beats where they begin to be nearest.
      while (sites > 0 && value(start_[sites - 1], sites - 1) > value(start_[sites - 1], sites)) {
        siteColumn_[sites - 1] = siteColumn_[sites];
        siteRow_[sites - 1] = siteRow_[sites];
        siteHeight_[sites - 1] = siteHeight_[sites];
        --sites;
      }
      if (sites == 0) {
        start_[0] = 0;
        sites = 1;
        return;
      }
      const int64_t from = 1 + separation(sites - 1, sites);
      if (from < width) {
        start_[sites] = from;
        ++sites;
      }
    };
    if (black_) add(-1, yy);  // the white outside the left edge
    for (int64_t c = 0; c < width; ++c) {
      if (column[c] != kNoRow) add(c, column[c]);
    }
    if (black_) add(width, yy);
    if (sites == 0) {
      std::fill(fx.begin(), fx.end(), kNoColumn);
      return;
    }
    std::size_t k = sites - 1;
    for (int64_t x = width - 1; x >= 0; --x) {
      fx[static_cast<std::size_t>(x)] = static_cast<int32_t>(siteColumn_[k]);
      fy[static_cast<std::size_t>(x)] = static_cast<int32_t>(siteRow_[k]);
      if (x == start_[k] && k > 0) --k;
    }
  }

 private:
  const MonoRaster& raster_;
  const std::vector<int32_t>& nearest_;
  bool black_;
  std::vector<int64_t> siteColumn_;
  std::vector<int64_t> siteRow_;
  std::vector<int64_t> siteHeight_;
  std::vector<int64_t> start_;
};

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
  std::optional<NarrowestPoint> narrowest;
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

void MeasureChunk(const MonoRaster& raster, FeatureColour colour,
                  const std::vector<int32_t>& nearest, double limitDots, uint32_t y0, uint32_t y1,
                  ChunkResult& result) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  RowFeatures features(raster, colour, nearest);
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
      if (!result.narrowest || Narrower(here, *result.narrowest)) result.narrowest = here;
      if (here.width < limitDots) result.below.push_back({x, y, here.width});
    }
  }
}

// Axis dots no more than two rows or columns apart form one place.
std::vector<NarrowPlace> GroupPlaces(const std::vector<AxisDot>& dots, uint32_t height) {
  std::vector<std::size_t> parent(dots.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  auto find = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::vector<std::size_t> rowStart(std::size_t{height} + 1, dots.size());
  for (std::size_t i = dots.size(); i-- > 0;) rowStart[dots[i].y] = i;
  for (std::size_t y = height; y-- > 0;) rowStart[y] = std::min(rowStart[y], rowStart[y + 1]);
  constexpr uint32_t kReach = 2;
  for (std::size_t i = 0; i < dots.size(); ++i) {
    const AxisDot& a = dots[i];
    const uint32_t fromRow = a.y >= kReach ? a.y - kReach : 0;
    for (uint32_t row = fromRow; row <= a.y; ++row) {
      const auto first = dots.begin() + static_cast<std::ptrdiff_t>(rowStart[row]);
      const auto last = dots.begin() + static_cast<std::ptrdiff_t>(
                                           row == a.y ? i : rowStart[std::size_t{row} + 1]);
      const uint32_t fromX = a.x >= kReach ? a.x - kReach : 0;
      auto it = std::lower_bound(first, last, fromX,
                                 [](const AxisDot& d, uint32_t x) { return d.x < x; });
      for (; it != last && it->x <= a.x + kReach; ++it) {
        const std::size_t other = static_cast<std::size_t>(it - dots.begin());
        parent[find(other)] = find(i);
      }
    }
  }
  std::vector<NarrowPlace> places;
  std::vector<std::size_t> placeOf(dots.size(), SIZE_MAX);
  for (std::size_t i = 0; i < dots.size(); ++i) {
    const std::size_t root = find(i);
    const AxisDot& d = dots[i];
    if (placeOf[root] == SIZE_MAX) {
      placeOf[root] = places.size();
      places.push_back({d.width, d.x, d.y, d.x, d.y, d.x, d.y});
      continue;
    }
    NarrowPlace& p = places[placeOf[root]];
    if (d.width < p.width) {
      p.width = d.width;
      p.x = d.x;
      p.y = d.y;
    }
    p.left = std::min(p.left, d.x);
    p.right = std::max(p.right, d.x);
    p.top = std::min(p.top, d.y);
    p.bottom = std::max(p.bottom, d.y);
  }
  std::sort(places.begin(), places.end(), [](const NarrowPlace& a, const NarrowPlace& b) {
    return std::tie(a.width, a.y, a.x) < std::tie(b.width, b.y, b.x);
  });
  return places;
}

}  // namespace

std::vector<uint64_t> SquaredDistanceTransform(const MonoRaster& raster, FeatureColour colour) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  std::vector<uint64_t> distances(std::size_t{width} * height, 0);
  if (distances.empty()) return distances;
  const std::vector<int32_t> nearest = NearestRowsInColumns(raster, colour);
  ParallelFor(height, kRowsPerChunk, [&](std::size_t begin, std::size_t end) {
    RowFeatures features(raster, colour, nearest);
    std::vector<int32_t> fx(width);
    std::vector<int32_t> fy(width);
    for (std::size_t y = begin; y < end; ++y) {
      features.compute(static_cast<uint32_t>(y), fx, fy);
      uint64_t* out = distances.data() + y * width;
      for (uint32_t x = 0; x < width; ++x) {
        if (!IsColour(raster, colour, x, static_cast<int64_t>(y))) continue;
        if (fx[x] == kNoColumn) {
          out[x] = kNoOtherColour;
          continue;
        }
        const int64_t dx = fx[x] - int64_t{x};
        const int64_t dy = fy[x] - static_cast<int64_t>(y);
        out[x] = static_cast<uint64_t>(dx * dx + dy * dy);
      }
    }
  });
  return distances;
}

WidthMeasure MeasureWidths(const MonoRaster& raster, FeatureColour colour, double limitDots) {
  WidthMeasure measure;
  const uint32_t height = raster.height();
  if (raster.width() == 0 || height == 0) return measure;
  const std::vector<int32_t> nearest = NearestRowsInColumns(raster, colour);
  const std::size_t chunks = (height + kRowsPerChunk - 1) / kRowsPerChunk;
  std::vector<ChunkResult> results(chunks);
  ParallelFor(chunks, 1, [&](std::size_t begin, std::size_t end) {
    for (std::size_t c = begin; c < end; ++c) {
      const auto y0 = static_cast<uint32_t>(c * kRowsPerChunk);
      const uint32_t y1 = std::min(height, y0 + kRowsPerChunk);
      MeasureChunk(raster, colour, nearest, limitDots, y0, y1, results[c]);
    }
  });
  std::vector<AxisDot> below;
  for (ChunkResult& r : results) {
    if (r.narrowest && (!measure.narrowest || Narrower(*r.narrowest, *measure.narrowest))) {
      measure.narrowest = r.narrowest;
    }
    below.insert(below.end(), r.below.begin(), r.below.end());
  }
  measure.placesBelow = GroupPlaces(below, height);
  return measure;
}

WidthCheck CheckWidths(const MonoRaster& raster, double minTrackDots, double minGapDots) {
  return {MeasureWidths(raster, FeatureColour::Black, minTrackDots),
          MeasureWidths(raster, FeatureColour::White, minGapDots)};
}

}  // namespace pcb
