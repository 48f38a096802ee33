#include "filters/width_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <cstddef>
#include <limits>
#include <numeric>
#include <tuple>

#include "base/large_block.h"
#include "base/parallel.h"
#include "raster/bit_words.h"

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

// A number for every dot or centre of the picture: tens of megabytes, written whole by the
// stripes that fill it, so it is left unset and taken in huge pages (see LargeBlockAllocator).
// A check takes several one after another, of different sizes: each goes back to the system
// once used, so that the check holds no more memory than before.
using Grid = std::vector<int32_t, LargeBlockAllocator<int32_t, OnRelease::Return>>;

bool IsColour(const MonoRaster& raster, FeatureColour colour, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= raster.width() || y >= raster.height()) {
    return colour == FeatureColour::White;
  }
  const bool black = TestPixel(raster.row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x)) != 0;
  return black == (colour == FeatureColour::Black);
}

bool Set(const MonoRaster& bits, int64_t x, int64_t y) {
  return x >= 0 && y >= 0 && x < bits.width() && y < bits.height() &&
         TestPixel(bits.row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x)) != 0;
}

// First pass, down and up each column: the nearest row of the other colour. Stripes of
// columns are independent and each walks the rows in order, so the reads stay in cache.
Grid NearestRowsInColumns(const MonoRaster& raster, FeatureColour colour) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  const bool black = colour == FeatureColour::Black;
  const int32_t above = black ? -1 : kNoRow;
  const int32_t below = black ? static_cast<int32_t>(height) : kNoRow;
  Grid nearest(std::size_t{width} * height);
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
  RowFeatures(const MonoRaster& raster, FeatureColour colour, const Grid& nearest)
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
  const Grid& nearest_;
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
                  const Grid& nearest, uint32_t diameter,
                  const MonoRaster* residue, uint32_t y0, uint32_t y1, ChunkResult& result) {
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

// ---- The opening by a disc of the limit's size ----------------------------------------------
//
// Coordinates are doubled so that the centre of dot (x, y) is (2x, 2y) and the corner where
// four dots meet is (2x + 1, 2y + 1): a disc of even diameter sits on corners, one of odd
// diameter on dot centres, and a band of n whole rows holds the disc of diameter n exactly.

constexpr int32_t kFar = std::numeric_limits<int32_t>::max();

// A grid of points in doubled coordinates: index i stands for 2 (i - margin) + offset.
struct Lattice {
  uint32_t width;
  uint32_t height;
  int32_t margin;
  int32_t offset;
  int64_t at(int64_t i) const { return 2 * (i - margin) + offset; }
};

// For every row of `queries` and every column of `sites`, the doubled vertical distance to
// the nearest site of that column (kFar for none). The sites are the dots of `bits` (the
// site grid's size) that are set when `siteIsSet`, clear otherwise; with `outsideIsSite`
// every point above and below the site grid is one too. A stripe is one word of `bits`.
static_assert(kColumnsPerStripe == 64);
Grid VerticalDistances(const Lattice& sites, const Lattice& queries, bool outsideIsSite,
                       const MonoRaster& bits, bool siteIsSet) {
  const uint32_t width = sites.width;
  Grid out(std::size_t{queries.height} * width);
  const std::size_t stripes = (width + kColumnsPerStripe - 1) / kColumnsPerStripe;
  // Outside the grid the sites lie on every second doubled row; the nearest one beyond an
  // edge is the first row past it. Doubled coordinates stay far inside 32 bits.
  const auto above0 = static_cast<int32_t>(sites.at(-1));
  const auto below0 = static_cast<int32_t>(sites.at(sites.height));
  const uint64_t flip = siteIsSet ? 0 : ~uint64_t{0};
  ParallelFor(stripes, 1, [&](std::size_t begin, std::size_t end) {
    std::array<int32_t, kColumnsPerStripe> last{};
    constexpr int32_t kNone = std::numeric_limits<int32_t>::min();
    for (std::size_t stripe = begin; stripe < end; ++stripe) {
      const uint32_t x0 = static_cast<uint32_t>(stripe) * kColumnsPerStripe;
      const uint32_t n = std::min(width - x0, kColumnsPerStripe);
      const uint64_t valid = ValidBitsFrom(x0, width);
      // The stripe's sites in row r, column x0 + i in bit 63 - i; each is recorded at once.
      auto note = [&](uint32_t r) {
        uint64_t w = (LoadWordBE(bits.row(r) + x0 / 8) ^ flip) & valid;
        if (w == 0) return;
        const auto at = static_cast<int32_t>(sites.at(r));
        if (w == valid) {
          std::fill(last.begin(), last.begin() + n, at);
          return;
        }
        for (; w != 0; w &= w - 1) last[63 - std::countr_zero(w)] = at;
      };
      last.fill(outsideIsSite ? above0 : kNone);
      uint32_t r = 0;
      for (uint32_t j = 0; j < queries.height; ++j) {
        const int64_t y = queries.at(j);
        for (; r < sites.height && sites.at(r) <= y; ++r) note(r);
        int32_t* row = out.data() + std::size_t{j} * width + x0;
        const auto y32 = static_cast<int32_t>(y);
        for (uint32_t i = 0; i < n; ++i) row[i] = last[i] == kNone ? kFar : y32 - last[i];
      }
      last.fill(outsideIsSite ? below0 : kNone);
      r = sites.height;
      for (uint32_t j = queries.height; j-- > 0;) {
        const int64_t y = queries.at(j);
        for (; r > 0 && sites.at(r - 1) >= y; --r) note(r - 1);
        int32_t* row = out.data() + std::size_t{j} * width + x0;
        const auto y32 = static_cast<int32_t>(y);
        for (uint32_t i = 0; i < n; ++i) {
          const int32_t l = last[i];
          // In unsigned arithmetic, which wraps harmlessly where no site was noted; used only
          // where one was.
          const auto lu = static_cast<uint32_t>(l);
          const auto yu = static_cast<uint32_t>(y32);
          const auto d = static_cast<int32_t>(l >= y32 ? lu - yu : yu - lu);
          row[i] = l != kNone && d < row[i] ? d : row[i];
        }
      }
    }
  });
  return out;
}

// The lower envelope of the parabolas (x - site)^2 + height along one row (Felzenszwalb and
// Huttenlocher), read at the query points in order.
class Envelope {
 public:
  explicit Envelope(std::size_t capacity) : site_(capacity + 2), height_(capacity + 2), from_(capacity + 3) {}
  void clear() { count_ = 0; }
  bool empty() const { return count_ == 0; }
  void add(int64_t site, int64_t height) {
    while (count_ > 0) {
      const double s = meet(count_ - 1, site, height);
      if (s > from_[count_ - 1]) {
        site_[count_] = site;
        height_[count_] = height;
        from_[count_] = s;
        ++count_;
        return;
      }
      --count_;
    }
    site_[0] = site;
    height_[0] = height;
    from_[0] = -std::numeric_limits<double>::infinity();
    count_ = 1;
  }
  // Queries must come in rising order after each clear and rebuild.
  void rewind() { k_ = 0; }
  int64_t at(int64_t x) {
    while (k_ + 1 < count_ && from_[k_ + 1] <= static_cast<double>(x)) ++k_;
    const int64_t d = x - site_[k_];
    return d * d + height_[k_];
  }

 private:
  double meet(std::size_t k, int64_t site, int64_t height) const {
    const auto a = static_cast<double>(site * site + height - site_[k] * site_[k] - height_[k]);
    return a / static_cast<double>(2 * (site - site_[k]));
  }
  std::vector<int64_t> site_;
  std::vector<int64_t> height_;
  std::vector<double> from_;
  std::size_t count_ = 0;
  std::size_t k_ = 0;
};

// For every row j of `queries`, calls `onRow(j, near)` with the row's points whose doubled
// squared distance to the nearest site is below `limit` as set bits of raster words (point i
// in bit 63 - i % 64 of word i / 64; none where there is no site at all), rows on every core.
template <typename OnRow>
void RowsNearerThan(const Lattice& sites, const Lattice& queries, const Grid& vertical,
                    bool outsideIsSite, int64_t limit, const OnRow& onRow) {
  ParallelFor(queries.height, kRowsPerChunk, [&](std::size_t begin, std::size_t end) {
    Envelope envelope(sites.width);
    std::vector<uint64_t> near((queries.width + 63) / 64);
    for (std::size_t j = begin; j < end; ++j) {
      const int32_t* g = vertical.data() + j * sites.width;
      // Beyond the left and right edges every row is a site: the nearest is on the query's
      // own row or, between rows, half a dot away.
      const int64_t edgeHeight = (queries.at(static_cast<int64_t>(j)) - sites.at(0)) & 1;
      envelope.clear();
      if (outsideIsSite) envelope.add(sites.at(-1), edgeHeight);
      // A column whose nearest site is the limit away or more brings no point below it, so
      // it is left out of the envelope, which then holds the near sites only.
      for (uint32_t c = 0; c < sites.width; ++c) {
        const int64_t height = int64_t{g[c]} * g[c];
        if (g[c] != kFar && height < limit) envelope.add(sites.at(c), height);
      }
      if (outsideIsSite) envelope.add(sites.at(sites.width), edgeHeight);
      std::fill(near.begin(), near.end(), uint64_t{0});
      if (!envelope.empty()) {
        envelope.rewind();
        for (uint32_t i = 0; i < queries.width; ++i) {
          const uint64_t bit = envelope.at(queries.at(i)) < limit ? 1 : 0;
          near[i / 64] |= bit << (63 - i % 64);
        }
      }
      onRow(static_cast<uint32_t>(j), std::span<const uint64_t>(near));
    }
  });
}

// Word k of a raster row into its bytes: the last word only as far as the row reaches.
void StoreRowWord(uint8_t* row, uint32_t stride, std::size_t k, uint64_t word) {
  StoreWordBEWithin(row + 8 * k, word, stride - 8 * k);
}

// Which dots of the colour a disc of the limit's diameter covers while lying wholly in the
// colour (`opened`), and which it does not (`residue`).
struct Opening {
  MonoRaster opened;
  MonoRaster residue;
};

// Beyond this the disc reaches so far past the picture's edge that the margin of centres
// there would cost more than any sensible limit is worth.
constexpr uint32_t kLargestDisc = 1024;

Opening OpenByDisc(const MonoRaster& raster, FeatureColour colour, uint32_t diameter) {
  const bool black = colour == FeatureColour::Black;
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  diameter = std::min(diameter, kLargestDisc);
  const Lattice dots{width, height, 0, 0};
  // White is unbounded outside the picture, so discs may stand beyond its edge there.
  const auto margin = static_cast<int32_t>(black ? 0 : diameter / 2 + 2);
  const Lattice centres{width + 2 * static_cast<uint32_t>(margin),
                        height + 2 * static_cast<uint32_t>(margin), margin,
                        static_cast<int32_t>(diameter % 2 == 0 ? 1 : 0)};
  // A centre fits where no dot of the other colour lies within half the diameter plus the
  // half dot from that dot's centre to its edge.
  const int64_t fit = (int64_t{diameter} + 1) * (int64_t{diameter} + 1);
  MonoRaster eroded(centres.width, centres.height);
  {
    // The other colour's dots: white ones (clear bits) for black.
    const Grid vertical = VerticalDistances(dots, centres, black, raster, !black);
    const auto storeFits = [&](uint32_t j, std::span<const uint64_t> near) {
      for (std::size_t k = 0; k < near.size(); ++k) {
        const uint64_t valid = ValidBitsFrom(static_cast<uint32_t>(64 * k), centres.width);
        StoreRowWord(eroded.row(j), eroded.stride(), k, ~near[k] & valid);
      }
    };
    RowsNearerThan(dots, centres, vertical, black, fit, storeFits);
  }
  Opening result{MonoRaster(width, height), MonoRaster(width, height)};
  const Grid vertical = VerticalDistances(centres, dots, false, eroded, true);
  // The colour's dots: set bits for black.
  const uint64_t flip = black ? 0 : ~uint64_t{0};
  const auto storeCovered = [&](uint32_t j, std::span<const uint64_t> near) {
    for (std::size_t k = 0; k < near.size(); ++k) {
      const uint64_t valid = ValidBitsFrom(static_cast<uint32_t>(64 * k), width);
      const uint64_t mine = (LoadWordBE(raster.row(j) + 8 * k) ^ flip) & valid;
      StoreRowWord(result.opened.row(j), result.opened.stride(), k, mine & near[k]);
      StoreRowWord(result.residue.row(j), result.residue.stride(), k, mine & ~near[k]);
    }
  };
  RowsNearerThan(centres, dots, vertical, false, fit, storeCovered);
  return result;
}

// ---- Places: connected groups of residue dots that are not corners --------------------------

struct Run {
  uint32_t x0;  // first dot
  uint32_t x1;  // one past the last
  uint32_t y;
};

struct Component {
  std::vector<Run> runs;
  uint32_t left, top, right, bottom;
};

// 8-connected groups of the set dots of `bits`, each in row order.
std::vector<Component> Components(const MonoRaster& bits) {
  const uint32_t width = bits.width();
  const uint32_t height = bits.height();
  std::vector<std::vector<Run>> rows(height);
  ParallelFor(height, kRowsPerChunk, [&](std::size_t begin, std::size_t end) {
    for (std::size_t y = begin; y < end; ++y) {
      const uint8_t* row = bits.row(static_cast<uint32_t>(y));
      for (uint32_t x = 0; x < width;) {
        if ((x & 7u) == 0 && row[x >> 3] == 0) {
          x += 8;
          continue;
        }
        if (TestPixel(row, x) == 0) {
          ++x;
          continue;
        }
        const uint32_t x0 = x;
        while (x < width && TestPixel(row, x) != 0) ++x;
        rows[y].push_back({x0, x, static_cast<uint32_t>(y)});
      }
    }
  });
  std::vector<Run> runs;
  std::vector<std::size_t> rowStart(std::size_t{height} + 1);
  for (uint32_t y = 0; y < height; ++y) {
    rowStart[y] = runs.size();
    runs.insert(runs.end(), rows[y].begin(), rows[y].end());
  }
  rowStart[height] = runs.size();
  std::vector<std::size_t> parent(runs.size());
  std::iota(parent.begin(), parent.end(), std::size_t{0});
  auto find = [&](std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (uint32_t y = 1; y < height; ++y) {
    std::size_t a = rowStart[y - 1];
    for (std::size_t b = rowStart[y]; b < rowStart[y + 1]; ++b) {
      while (a < rowStart[y] && runs[a].x1 < runs[b].x0) ++a;  // ends left of b's diagonal
      for (std::size_t k = a; k < rowStart[y] && runs[k].x0 <= runs[b].x1; ++k) {
        parent[find(k)] = find(b);
      }
    }
  }
  std::vector<Component> components;
  std::vector<std::size_t> index(runs.size(), SIZE_MAX);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::size_t root = find(i);
    const Run& r = runs[i];
    if (index[root] == SIZE_MAX) {
      index[root] = components.size();
      components.push_back({{}, r.x0, r.y, r.x1 - 1, r.y});
    }
    Component& c = components[index[root]];
    c.runs.push_back(r);
    c.left = std::min(c.left, r.x0);
    c.right = std::max(c.right, r.x1 - 1);
    c.bottom = r.y;
  }
  return components;
}

// Whether every dot of the group lies within `reach` of a covered dot.
bool Shallow(const Component& c, const MonoRaster& opened, double reach) {
  const auto r = static_cast<int64_t>(reach);
  const double reach2 = reach * reach;
  for (const Run& run : c.runs) {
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
std::size_t ContactStretches(const Component& c, const MonoRaster& opened) {
  std::vector<std::pair<int64_t, int64_t>> contact;  // (y, x)
  for (const Run& run : c.runs) {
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

std::vector<NarrowPlace> PlacesBelow(const Opening& opening, const std::vector<AxisDot>& below,
                                     uint32_t diameter, uint32_t height) {
  const double reach = kRightCornerReach * diameter / 2 + kCornerAllowance;
  std::vector<NarrowPlace> places;
  // Runs of the places' dots by row, to find which place an axis dot lies in or beside.
  std::vector<std::vector<std::pair<Run, std::size_t>>> rows(height);
  const std::vector<Component> components = Components(opening.residue);
  std::vector<uint8_t> corner(components.size(), 0);
  ParallelFor(components.size(), 64, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      corner[i] = Shallow(components[i], opening.opened, reach) &&
                  ContactStretches(components[i], opening.opened) == 1;
    }
  });
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (corner[i] != 0) continue;
    const Component& c = components[i];
    const std::size_t id = places.size();
    const Run& first = c.runs.front();
    // Without an axis dot inside, the place is narrower than the limit all the same.
    places.push_back({diameter - 1, first.x0, first.y, c.left, c.top, c.right, c.bottom});
    for (const Run& r : c.runs) rows[r.y].emplace_back(r, id);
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

std::vector<uint64_t> SquaredDistanceTransform(const MonoRaster& raster, FeatureColour colour) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  std::vector<uint64_t> distances(std::size_t{width} * height, 0);
  if (distances.empty()) return distances;
  const Grid nearest = NearestRowsInColumns(raster, colour);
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
  // Every width is at least one dot, so a limit of one or less has nothing below it.
  const uint32_t diameter =
      limitDots > 1 ? static_cast<uint32_t>(std::ceil(std::min(limitDots, double{kLargestDisc})))
                    : 0;
  std::optional<Opening> opening;
  if (diameter > 1) opening = OpenByDisc(raster, colour, diameter);
  const MonoRaster* residue = opening ? &opening->residue : nullptr;
  const Grid nearest = NearestRowsInColumns(raster, colour);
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
