#include "picture_io/source_bitmap.h"

#include <limits>

#include "raster/mono_raster.h"

namespace pcb {

void FillInImageSize(SourceBitmap& source) {
  if (!source.hasHeader() || source.imageSize() != 0) return;
  // A file size below the pixel offset wraps to a huge image size; IsReadableSource refuses it.
  source.setImageSize(source.fileSize() - source.pixelOffset());
}

void CutWidthToMultipleOf8(SourceBitmap& source) {
  if (!source.hasHeader()) return;
  // Signed division truncates toward zero, as the field is signed.
  source.setWidth(source.width() / 8 * 8);
}

uint32_t BytesForPixels(uint32_t width, uint16_t bitsPerPixel) {
  return bitsPerPixel == 24 ? 3 * width : (width + 7) / 8;
}

bool IsReadableSource(const SourceBitmap& source) {
  if (!source.hasHeader()) return false;
  // Rows inside the header would be rewritten by the trimming while it reads the header.
  if (source.pixelOffset() < SourceBitmap::kHeaderBytes) return false;
  const uint16_t depth = source.bitsPerPixel();
  if (depth != 1 && depth != 24) return false;
  if (source.compression() != 0) return false;
  const int32_t width = source.width();
  const int32_t height = source.height();
  if (width <= 0 || height <= 0) return false;
  if (static_cast<uint32_t>(width) > kMaxRasterSide ||
      static_cast<uint32_t>(height) > kMaxRasterSide) {
    return false;
  }
  // The row length is cast to 16 bits by every reader, so it must fit before the cast.
  const uint32_t rowBytes = source.imageSize() / static_cast<uint32_t>(height);
  if (rowBytes > std::numeric_limits<uint16_t>::max()) return false;
  const uint64_t pixels = uint64_t{static_cast<uint32_t>(width)} + source.firstColumn();
  if (pixels > kMaxRasterSide) return false;
  const uint32_t pixelBytes = BytesForPixels(static_cast<uint32_t>(pixels), depth);
  if (rowBytes < pixelBytes) return false;
  // The top row is stored last; its pixel bytes end the region any reader touches.
  const uint64_t end = uint64_t{source.pixelOffset()} +
                       uint64_t{static_cast<uint32_t>(height) - 1} * rowBytes + pixelBytes;
  return end <= source.size();
}

}  // namespace pcb
