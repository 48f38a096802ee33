#pragma once
// Small pictures written as rows of '0' (white) and '1' (black), row 0 first.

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

// Each dot within the width black with `densityPercent` % chance; spare bits white.
inline MonoRaster RandomRaster(std::mt19937& rng, uint32_t width, uint32_t height,
                               int densityPercent) {
  MonoRaster r(width, height);
  std::uniform_int_distribution<int> percent(0, 99);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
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

}  // namespace pcb::test
