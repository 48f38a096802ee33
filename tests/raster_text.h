#pragma once
// Small pictures written as rows of '0' (white) and '1' (black), row 0 first.

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "raster/mono_raster.h"

namespace pcb::test {

inline MonoRaster RasterFromRows(const std::vector<std::string>& rows) {
  const uint32_t width = rows.empty() ? 0 : static_cast<uint32_t>(rows.front().size());
  MonoRaster raster(width, static_cast<uint32_t>(rows.size()));
  for (uint32_t y = 0; y < raster.height(); ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      if (rows[y].at(x) == '1') SetPixel(raster.row(y), x);
    }
  }
  return raster;
}

// The rows as text; `bits` dots per row (the width unless the spare bits are wanted too).
inline std::vector<std::string> RowsOf(const MonoRaster& raster, uint32_t bits = 0) {
  if (bits == 0) bits = raster.width();
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < raster.height(); ++y) {
    std::string row;
    for (uint32_t x = 0; x < bits; ++x) row += TestPixel(raster.row(y), x) ? '1' : '0';
    rows.push_back(row);
  }
  return rows;
}

// Whether the bits past the width stay white or are drawn like the others (a filter must
// leave them as they are and must not be led by them).
enum class SpareBits : uint8_t { White, Random };

// Each dot black with `densityPercent` % chance (fractions of a percent too).
inline MonoRaster RandomRaster(std::mt19937& rng, uint32_t width, uint32_t height,
                               double densityPercent, SpareBits spare = SpareBits::White) {
  MonoRaster r(width, height);
  std::uniform_real_distribution<double> percent(0.0, 100.0);
  const uint32_t bits = spare == SpareBits::White ? width : 8 * r.stride();
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < bits; ++x) {
      if (percent(rng) < densityPercent) SetPixel(r.row(y), x);
    }
  }
  return r;
}

// Random bytes in every row, the bits beyond the width cleared.
inline MonoRaster RandomBytesRaster(uint32_t width, uint32_t height, std::mt19937& rng) {
  MonoRaster raster(width, height);
  std::uniform_int_distribution<int> byte(0, 255);
  for (uint8_t& b : raster.bytes()) b = static_cast<uint8_t>(byte(rng));
  if (raster.stride() != 0) {
    for (uint32_t y = 0; y < height; ++y) raster.row(y)[raster.stride() - 1] &= raster.lastByteMask();
  }
  return raster;
}

// A board drawn at random: pads, tracks along the rows and the columns of 1 to 30 dots,
// diagonal tracks and single specks, so that every filter finds work of its kind.
inline MonoRaster RandomBoard(std::mt19937& rng, uint32_t width, uint32_t height) {
  MonoRaster r(width, height);
  auto pick = [&rng](uint32_t below) {
    return below == 0 ? 0u : std::uniform_int_distribution<uint32_t>(0, below - 1)(rng);
  };
  auto fill = [&](uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
    for (uint32_t y = y0; y < std::min(height, y0 + h); ++y) {
      for (uint32_t x = x0; x < std::min(width, x0 + w); ++x) SetPixel(r.row(y), x);
    }
  };
  const uint32_t shapes = 4 + (width / 16) * (height / 16) / 8;
  for (uint32_t i = 0; i < shapes; ++i) {
    const uint32_t x = pick(width), y = pick(height), thick = 1 + pick(30);
    switch (pick(5)) {
      case 0:  // pad
        fill(x, y, 2 + pick(40), 2 + pick(40));
        break;
      case 1:  // track along a row
        fill(x, y, pick(width / 2 + 1), thick);
        break;
      case 2:  // track along a column
        fill(x, y, thick, pick(height / 2 + 1));
        break;
      case 3: {  // diagonal track
        const uint32_t length = pick(std::min(width, height) / 2 + 1);
        const bool falling = pick(2) == 0;
        for (uint32_t t = 0; t < length; ++t) {
          const uint32_t along = falling ? y + t : (y >= t ? y - t : height);
          fill(x + t, along, 1 + thick / 4, 1 + thick / 4);
        }
        break;
      }
      default:  // speck
        fill(x, y, 1 + pick(2), 1 + pick(2));
        break;
    }
  }
  return r;
}

}  // namespace pcb::test
