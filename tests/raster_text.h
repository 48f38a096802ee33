#pragma once
// Small pictures written as rows of '0' (white) and '1' (black), row 0 first.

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

}  // namespace pcb::test
