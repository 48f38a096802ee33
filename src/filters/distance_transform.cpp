/*
 * Splits the search for the nearest dot of the other colour into a column pass and a row pass. The
 * column pass fills a grid with row numbers, not distances, so that the row pass can report which
 * dot is nearest as well as how far it is. The grid must be complete before any row is computed,
 * as each row reads all its columns. Squared distances are then taken from the coordinates found.
 */
#include "filters/distance_transform.h"

#include <algorithm>
#include <array>

#include "base/parallel.h"

namespace pcb {

bool IsColour(const MonoRaster& raster, FeatureColour colour, int64_t x, int64_t y) {
  if (x < 0 || y < 0 || x >= raster.width() || y >= raster.height()) {
    return colour == FeatureColour::White;
  }
  const bool black = TestPixel(raster.row(static_cast<uint32_t>(y)), static_cast<uint32_t>(x)) != 0;
  return black == (colour == FeatureColour::Black);
}

// Stripes of columns are independent and each walks the rows in order, so the reads stay in
// cache.
DistanceGrid NearestRowsInColumns(const MonoRaster& raster, FeatureColour colour) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  const bool black = colour == FeatureColour::Black;
  // For black, the white rows just outside count as sites: a black dot in row 0 has one at row -1,
  // a distance of 1.
  const int32_t above = black ? -1 : kNoRow;
  const int32_t below = black ? static_cast<int32_t>(height) : kNoRow;
  DistanceGrid nearest(std::size_t{width} * height);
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
          // A dot of the other colour records its own row, so its distance within the column is 0.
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
          // The strict comparison keeps the upper row on a tie: at y = 5 with rows 3 and 7, 2 < 2
          // fails and 3 stays. With no row above, the one below is taken even if it is kNoRow too.
          if (up == kNoRow || (down != kNoRow && down - yy < yy - up)) out[x] = down;
        }
      }
    }
  });
  return nearest;
}

// Raster and grid are held by reference and must outlive this object. The envelope has room for
// every column plus the two outside the edges.
NearestInRow::NearestInRow(const MonoRaster& raster, FeatureColour colour,
                           const DistanceGrid& nearest)
    : raster_(raster), nearest_(nearest), black_(colour == FeatureColour::Black),
      envelope_(raster.width() + 2) {}

void NearestInRow::compute(uint32_t y, std::span<int32_t> fx, std::span<int32_t> fy) {
  const auto width = static_cast<int64_t>(raster_.width());
  const int32_t* column = nearest_.data() + std::size_t{y} * raster_.width();
  const auto yy = static_cast<int64_t>(y);
  // Each column's nearest row is a site; its height is the squared distance to that row.
  const auto add = [&](int64_t c, int64_t row) { envelope_.add(c, (row - yy) * (row - yy), row); };
  envelope_.clear(0, width - 1);
  // Sites are added from left to right, so this one comes before the columns and its counterpart
  // at width after them. Both lie on row y itself, hence at height 0.
  if (black_) add(-1, yy);  // the white outside the left edge
  for (int64_t c = 0; c < width; ++c) {
    if (column[c] != kNoRow) add(c, column[c]);
  }
  if (black_) add(width, yy);
  // Happens only for white, when no column has a black dot; fy is then left as it was, so fx must
  // be checked first.
  if (envelope_.empty()) {
    std::fill(fx.begin(), fx.end(), kNoColumn);
    return;
  }
  envelope_.rewind();
  for (int64_t x = 0; x < width; ++x) {
    const std::size_t k = envelope_.nearest(x);
    fx[static_cast<std::size_t>(x)] = static_cast<int32_t>(envelope_.site(k));
    fy[static_cast<std::size_t>(x)] = static_cast<int32_t>(envelope_.tag(k));
  }
}

std::vector<uint64_t> SquaredDistanceTransform(const MonoRaster& raster, FeatureColour colour) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  std::vector<uint64_t> distances(std::size_t{width} * height, 0);
  if (distances.empty()) return distances;
  const DistanceGrid nearest = NearestRowsInColumns(raster, colour);
  ParallelFor(height, kRowsPerChunk, [&](std::size_t begin, std::size_t end) {
    // One for each task, because compute rewrites the envelope it holds.
    NearestInRow features(raster, colour, nearest);
    std::vector<int32_t> fx(width);
    std::vector<int32_t> fy(width);
    for (std::size_t y = begin; y < end; ++y) {
      features.compute(static_cast<uint32_t>(y), fx, fy);
      uint64_t* out = distances.data() + y * width;
      for (uint32_t x = 0; x < width; ++x) {
        // Dots of the other colour keep the 0 the vector was filled with.
        if (!IsColour(raster, colour, x, static_cast<int64_t>(y))) continue;
        if (fx[x] == kNoColumn) {
          out[x] = kNoOtherColour;
          continue;
        }
        // For dot (10, 4) with its nearest at (7, 8), dx = -3 and dy = 4 give 25. For black, fx
        // may be -1 or width, a site outside the picture, and the sum still holds.
        const int64_t dx = fx[x] - int64_t{x};
        const int64_t dy = fy[x] - static_cast<int64_t>(y);
        out[x] = static_cast<uint64_t>(dx * dx + dy * dy);
      }
    }
  });
  return distances;
}

}  // namespace pcb
