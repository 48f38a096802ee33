#pragma once
// The real board the benchmarks run on: the 1200 dpi front copper artwork, converted at its
// own size at 900 dpi (4100 x 3838 dots) with the default resampling settings; and a larger
// board made from it for the whole pass.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "filters/resample.h"
#include "picture_io/result_bitmap.h"
#include "picture_io/source_bitmap.h"
#include "raster/mono_raster.h"

namespace pcb::bench {

inline constexpr uint32_t kArtworkWidth = 4100;
inline constexpr uint32_t kArtworkHeight = 3838;

inline std::string ArtworkPath() {
  return std::string(PCBPRINT_TESTDATA_DIR) + "/artwork/interf_u_F_Cu_1200dpi_1bit.bmp";
}

// The board file as loaded, with its image size filled in; empty when the file is absent or
// cannot be read.
inline const std::optional<SourceBitmap>& ArtworkSource() {
  static const std::optional<SourceBitmap> source = []() -> std::optional<SourceBitmap> {
    std::ifstream in(ArtworkPath(), std::ios::binary);
    if (!in) return std::nullopt;
    SourceBitmap s(pcb::ByteBlock(std::istreambuf_iterator<char>(in), {}));
    FillInImageSize(s);
    if (!IsReadableSource(s)) return std::nullopt;
    return s;
  }();
  return source;
}

inline bool ArtworkAvailable() { return ArtworkSource().has_value(); }

// The board at 4100 x 3838 dots; an all-white raster of that size when the file is absent.
inline const MonoRaster& ArtworkRaster() {
  static const MonoRaster raster = [] {
    MonoRaster r(kArtworkWidth, kArtworkHeight);
    if (ArtworkAvailable()) ResampleToRaster(*ArtworkSource(), r, ResampleSettings{});
    return r;
  }();
  return raster;
}

// The large board of the pass benchmarks: a 1200 dpi source of 7458 x 4338 dots (the real
// artwork stretched to that size and stored as a 1-bit BMP, black as palette index 0), to be
// converted to 900 dpi, 5593 x 3253 dots. Empty when the artwork is absent.
inline constexpr uint32_t kLargeSourceWidth = 7458;
inline constexpr uint32_t kLargeSourceHeight = 4338;
inline constexpr uint32_t kLargeWidth = kLargeSourceWidth * 900 / 1200;
inline constexpr uint32_t kLargeHeight = kLargeSourceHeight * 900 / 1200;

inline const std::optional<SourceBitmap>& LargeBoardSource() {
  static const std::optional<SourceBitmap> source = []() -> std::optional<SourceBitmap> {
    if (!ArtworkAvailable()) return std::nullopt;
    MonoRaster stretched(kLargeSourceWidth, kLargeSourceHeight);
    ResampleToRaster(*ArtworkSource(), stretched, ResampleSettings{});
    return SourceBitmap(EncodeResultBitmapToMemory(stretched, 1200));
  }();
  return source;
}

}  // namespace pcb::bench
