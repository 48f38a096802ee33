#pragma once
// The real board: the 1200 dpi front copper artwork of the shared test data, as loaded and as
// the pass converts it at its own size at 900 dpi. Tests skip when it is not there.

#include <optional>
#include <string>
#include <utility>

#include "filters/resample.h"
#include "io/whole_file.h"
#include "picture_io/source_bitmap.h"
#include "raster/mono_raster.h"

namespace pcb::test {

inline std::string BoardPath() {
  return std::string(PCBPRINT_TESTDATA_DIR) + "/artwork/interf_u_F_Cu_1200dpi_1bit.bmp";
}

// The file with its image size filled in; nothing when it is absent.
inline std::optional<SourceBitmap> LoadBoard() {
  WholeFile file = ReadWholeFile(BoardPath());
  if (file.status != ReadStatus::Ok) return std::nullopt;
  SourceBitmap source(std::move(file.bytes));
  if (!source.hasHeader()) return std::nullopt;
  FillInImageSize(source);
  return source;
}

// 4100 x 3838 dots with the default resampling; an empty raster when the file is absent.
inline MonoRaster BoardAt900Dpi() {
  const std::optional<SourceBitmap> source = LoadBoard();
  if (!source || !IsReadableSource(*source)) return {};
  MonoRaster raster(4100, 3838);
  ResampleToRaster(*source, raster, ResampleSettings{});
  return raster;
}

}  // namespace pcb::test
