#pragma once
// An input BMP held whole, exactly as stored, and read through its header fields.
// Rows are addressed from the top: row v is stored at pixelOffset + (height − 1 − v) × rowBytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/large_block.h"
#include "picture_io/byte_order.h"

namespace pcb {

class SourceBitmap {
 public:
  static constexpr std::size_t kHeaderBytes = kBmpHeaderBytes;

  SourceBitmap() = default;
  explicit SourceBitmap(ByteBlock bytes) : bytes_(std::move(bytes)) {}

  std::span<const uint8_t> bytes() const { return bytes_; }
  std::span<uint8_t> bytes() { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  bool hasHeader() const { return bytes_.size() >= kHeaderBytes; }

  // The header fields; only valid when hasHeader().
  uint32_t fileSize() const { return ReadLE32(bytes_, kBmpFileSizeAt); }
  uint32_t pixelOffset() const { return ReadLE32(bytes_, kBmpPixelOffsetAt); }
  int32_t width() const { return static_cast<int32_t>(ReadLE32(bytes_, kBmpWidthAt)); }
  int32_t height() const { return static_cast<int32_t>(ReadLE32(bytes_, kBmpHeightAt)); }
  uint16_t bitsPerPixel() const { return ReadLE16(bytes_, kBmpBitsPerPixelAt); }
  uint32_t compression() const { return ReadLE32(bytes_, kBmpCompressionAt); }
  uint32_t imageSize() const { return ReadLE32(bytes_, kBmpImageSizeAt); }
  // Pixels per metre across; 0 states no resolution.
  uint32_t xPixelsPerMetre() const { return ReadLE32(bytes_, kBmpXResolutionAt); }

  void setPixelOffset(uint32_t v) { WriteLE32(bytes_, kBmpPixelOffsetAt, v); }
  void setWidth(int32_t v) { WriteLE32(bytes_, kBmpWidthAt, static_cast<uint32_t>(v)); }
  void setHeight(int32_t v) { WriteLE32(bytes_, kBmpHeightAt, static_cast<uint32_t>(v)); }
  void setImageSize(uint32_t v) { WriteLE32(bytes_, kBmpImageSizeAt, v); }

  // Stored bytes per row: image size / height, kept to 16 bits. Height must be positive.
  uint16_t sourceRowBytes() const {
    return static_cast<uint16_t>(imageSize() / static_cast<uint32_t>(height()));
  }

  // Row v counted from the top (0 to height − 1); only for a source that IsReadableSource.
  const uint8_t* pixelRow(uint32_t v) const {
    return bytes_.data() + pixelOffset() +
           std::size_t{static_cast<uint32_t>(height()) - 1 - v} * sourceRowBytes();
  }
  uint8_t* pixelRow(uint32_t v) {
    return bytes_.data() + pixelOffset() +
           std::size_t{static_cast<uint32_t>(height()) - 1 - v} * sourceRowBytes();
  }

  // The pixels of a stored row start this many pixels into it: 0 for a file as stored; a
  // source trimmed for resampling keeps its rows where they are and starts at its ink.
  uint32_t firstColumn() const { return firstColumn_; }
  void setFirstColumn(uint32_t column) { firstColumn_ = column; }

 private:
  ByteBlock bytes_;
  uint32_t firstColumn_ = 0;
};

// Header fix-ups of a pass, done in place and in this order.
// An image size of 0 becomes file size − pixel offset.
void FillInImageSize(SourceBitmap& source);
// The width becomes width / 8 × 8 (truncating toward zero); rows are not touched.
void CutWidthToMultipleOf8(SourceBitmap& source);

// Whether the header describes a picture the converter can read without leaving the buffer:
// header present, pixel data after it, 1 or 24 bits per pixel, uncompressed, width and height
// 1 to 65535, row length at most 65535 bytes and holding the width from the first column, and
// every row inside the loaded bytes.
bool IsReadableSource(const SourceBitmap& source);

// Bytes that `width` pixels occupy at 1 or 24 bits per pixel (any other depth counts as 1).
uint32_t BytesForPixels(uint32_t width, uint16_t bitsPerPixel);

}  // namespace pcb
