// Temporary stand-in until the real reader is on main: accepts 1- and 24-bit headers.
#include "raster/source_bitmap.h"
namespace pcb {
void FillInImageSize(SourceBitmap&) {}
void CutWidthToMultipleOf8(SourceBitmap&) {}
bool IsReadableSource(const SourceBitmap& source) {
  return source.hasHeader() && (source.bitsPerPixel() == 1 || source.bitsPerPixel() == 24) &&
         source.height() > 0 && source.imageSize() > 0;
}
}  // namespace pcb
