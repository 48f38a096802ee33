#pragma once
// The working picture: one bit per printer dot, rows packed without gaps, row 0 on top,
// the most significant bit of a byte is the leftmost dot, 1 is black.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/large_block.h"

namespace pcb {

constexpr uint32_t StrideForWidth(uint32_t width) {
  return (width >> 3) + ((width & 7u) != 0 ? 1u : 0u);
}

constexpr uint8_t LastByteMaskForWidth(uint32_t width) {
  return (width & 7u) != 0 ? static_cast<uint8_t>(0xFFu << (8u - (width & 7u))) : uint8_t{0xFF};
}

// Largest width or height a raster may have: rows and columns are counted in 16 bits.
constexpr uint32_t kMaxRasterSide = 65535;

class MonoRaster {
 public:
  // Word-level code may load 8 bytes from any row start; these spare bytes keep the last
  // row's loads inside the buffer.
  static constexpr std::size_t kSpareBytes = 8;

  MonoRaster() = default;
  // All white. Throws std::length_error when a side is above kMaxRasterSide and
  // std::bad_alloc when the buffer cannot be had.
  MonoRaster(uint32_t width, uint32_t height);
  // The same size with the rows left unset, for a maker that writes every byte of every row;
  // the spare bytes are white.
  struct ToBeWritten {};
  MonoRaster(uint32_t width, uint32_t height, ToBeWritten);

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t stride() const { return stride_; }
  uint8_t lastByteMask() const { return lastByteMask_; }

  uint8_t* data() { return data_.data(); }
  const uint8_t* data() const { return data_.data(); }
  uint8_t* row(uint32_t y) { return data_.data() + std::size_t{y} * stride_; }
  const uint8_t* row(uint32_t y) const { return data_.data() + std::size_t{y} * stride_; }
  std::span<uint8_t> rowSpan(uint32_t y) { return {row(y), stride_}; }
  std::span<const uint8_t> rowSpan(uint32_t y) const { return {row(y), stride_}; }
  // The picture bytes, stride × height, without the spare bytes.
  std::span<uint8_t> bytes() { return {data_.data(), std::size_t{stride_} * height_}; }
  std::span<const uint8_t> bytes() const { return {data_.data(), std::size_t{stride_} * height_}; }

  friend bool operator==(const MonoRaster&, const MonoRaster&) = default;

 private:
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t stride_ = 0;
  uint8_t lastByteMask_ = 0xFF;
  ByteBlock data_;
};

constexpr uint8_t PixelMask(uint32_t x) { return static_cast<uint8_t>(0x80u >> (x & 7u)); }

// Nonzero (the pixel's mask) when the dot is black. x is not checked against the width.
inline uint8_t TestPixel(const uint8_t* row, uint32_t x) { return row[x >> 3] & PixelMask(x); }
inline void SetPixel(uint8_t* row, uint32_t x) { row[x >> 3] |= PixelMask(x); }
inline void ClearPixel(uint8_t* row, uint32_t x) {
  row[x >> 3] &= static_cast<uint8_t>(~PixelMask(x));
}

}  // namespace pcb
