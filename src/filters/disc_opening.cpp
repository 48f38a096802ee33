#include "filters/disc_opening.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "base/parallel.h"
#include "filters/parabola_envelope.h"
#include "raster/bit_words.h"

namespace pcb {
namespace {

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
DistanceGrid VerticalDistances(const Lattice& sites, const Lattice& queries, bool outsideIsSite,
                       const MonoRaster& bits, bool siteIsSet) {
  const uint32_t width = sites.width;
  DistanceGrid out(std::size_t{queries.height} * width);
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

// For every row j of `queries`, calls `onRow(j, near)` with the row's points whose doubled
// squared distance to the nearest site is below `limit` as set bits of raster words (point i
// in bit 63 - i % 64 of word i / 64; none where there is no site at all), rows on every core.
template <typename OnRow>
void RowsNearerThan(const Lattice& sites, const Lattice& queries, const DistanceGrid& vertical,
                    bool outsideIsSite, int64_t limit, const OnRow& onRow) {
  ParallelFor(queries.height, kRowsPerChunk, [&](std::size_t begin, std::size_t end) {
    ParabolaEnvelope envelope(std::size_t{sites.width} + 2);
    std::vector<uint64_t> near((queries.width + 63) / 64);
    for (std::size_t j = begin; j < end; ++j) {
      const int32_t* g = vertical.data() + j * sites.width;
      // Beyond the left and right edges every row is a site: the nearest is on the query's
      // own row or, between rows, half a dot away.
      const int64_t edgeHeight = (queries.at(static_cast<int64_t>(j)) - sites.at(0)) & 1;
      envelope.clear(queries.at(0), queries.at(int64_t{queries.width} - 1));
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

}  // namespace

DiscOpening OpenByDisc(const MonoRaster& raster, FeatureColour colour, uint32_t diameter) {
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
    const DistanceGrid vertical = VerticalDistances(dots, centres, black, raster, !black);
    const auto storeFits = [&](uint32_t j, std::span<const uint64_t> near) {
      for (std::size_t k = 0; k < near.size(); ++k) {
        const uint64_t valid = ValidBitsFrom(static_cast<uint32_t>(64 * k), centres.width);
        StoreRowWord(eroded.row(j), eroded.stride(), k, ~near[k] & valid);
      }
    };
    RowsNearerThan(dots, centres, vertical, black, fit, storeFits);
  }
  DiscOpening result{MonoRaster(width, height), MonoRaster(width, height)};
  const DistanceGrid vertical = VerticalDistances(centres, dots, false, eroded, true);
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

}  // namespace pcb
