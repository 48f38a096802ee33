#pragma once
// The 1-bit BMP form of every result: 62-byte header block with a black-then-white palette,
// rows bottom-up, each row complemented (raster black 1 becomes palette index 0) and padded
// with 0xFF bytes to a multiple of 8 bytes; both resolution fields filled.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/byte_sink.h"
#include "picture_io/resolution_units.h"
#include "raster/mono_raster.h"

namespace pcb {

inline constexpr std::size_t kResultHeaderBytes = 62;


constexpr uint32_t ResultFileStride(uint32_t stride) { return (stride + 7u) & ~7u; }

constexpr std::size_t ResultBitmapSize(uint32_t stride, uint32_t height) {
  return kResultHeaderBytes + std::size_t{ResultFileStride(stride)} * height;
}

// Writes the file header, the information header, the palette, then one run of
// fileStride bytes per row, bottom row first (3 + height writes). Stops after the first
// row write the sink did not take whole; true when every row write was taken whole.
bool EncodeResultBitmap(const MonoRaster& raster, uint32_t dotsPerInch, ByteSink& sink);

// Fills a block allocated beforehand at its final size, front to back. A run that would go
// past the end of the block is cut there and reported short.
class MemorySink : public ByteSink {
 public:
  explicit MemorySink(std::span<uint8_t> block) : block_(block) {}
  std::size_t write(std::span<const uint8_t> bytes) override;
  // Bytes filled so far.
  std::size_t position() const { return cursor_; }

 private:
  std::span<uint8_t> block_;
  std::size_t cursor_ = 0;
};

// The whole result in one block of exactly ResultBitmapSize bytes, as handed to the next pass
// or to the printer. Throws std::bad_alloc when the block cannot be had.
ByteBlock EncodeResultBitmapToMemory(const MonoRaster& raster, uint32_t dotsPerInch);

// File header, information header and palette of the result of a raster of `stride` bytes a row
// and `height` rows.
std::array<uint8_t, kResultHeaderBytes> ResultHeader(uint32_t stride, uint32_t height,
                                                     uint32_t dotsPerInch);

// Where row y (from the top) of such a raster is stored in its result block: the rows are stored
// bottom up, ResultFileStride(stride) bytes each, black as 0 bits, the bytes past the row white.
inline uint8_t* StoredResultRow(std::span<uint8_t> block, uint32_t stride, uint32_t height,
                                uint32_t y) {
  return block.data() + kResultHeaderBytes + std::size_t{height - 1 - y} * ResultFileStride(stride);
}

}  // namespace pcb
