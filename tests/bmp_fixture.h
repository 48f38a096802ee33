#pragma once
// Source BMP files drawn in code.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/large_block.h"
#include "scratch_files.h"

namespace pcb::test {

// Bytes drawn here, in the block a file is read into.
inline ByteBlock Block(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

inline void Put32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put16(std::vector<uint8_t>& b, std::size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A BMP in memory with a 40-byte information header, whose rows are given top first as the
// bytes to store (rowBytes each); stored bottom-up, a black-then-white palette at 1 bit.
inline std::vector<uint8_t> BmpFromStoredRows(uint16_t depth, uint32_t width,
                                              const std::vector<std::vector<uint8_t>>& rows,
                                              uint32_t rowBytes) {
  const uint32_t height = static_cast<uint32_t>(rows.size());
  const uint32_t offset = depth == 1 ? 62 : 54;
  std::vector<uint8_t> b(offset + std::size_t{rowBytes} * height, 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, offset);
  Put32(b, 14, 40);
  Put32(b, 18, width);
  Put32(b, 22, height);
  Put16(b, 26, 1);
  Put16(b, 28, depth);
  Put32(b, 34, rowBytes * height);
  if (depth == 1) Put32(b, 58, 0x00FFFFFF);
  for (uint32_t v = 0; v < height; ++v) {
    std::copy(rows[v].begin(), rows[v].end(),
              b.begin() + offset + std::size_t{height - 1 - v} * rowBytes);
  }
  return b;
}

// A bottom-up BMP of the rows ('1' black, row 0 on top) at 1 or 24 bits per pixel, rows
// padded to 4 bytes. Black is bit 0 (palette black, white) or the colour 0,0,0.
inline std::vector<uint8_t> MakeBmp(const std::vector<std::string>& rows, int bitsPerPixel = 1) {
  const uint32_t width = static_cast<uint32_t>(rows.at(0).size());
  const uint32_t rowBytes = ((width * bitsPerPixel + 31) / 32) * 4;
  std::vector<std::vector<uint8_t>> stored;
  for (const std::string& text : rows) {
    std::vector<uint8_t> row(rowBytes, 0);
    for (uint32_t x = 0; x < width; ++x) {
      if (text.at(x) == '1') continue;
      if (bitsPerPixel == 1) {
        row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
      } else {
        row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 0xFF;
      }
    }
    stored.push_back(std::move(row));
  }
  return BmpFromStoredRows(static_cast<uint16_t>(bitsPerPixel), width, stored, rowBytes);
}

inline std::vector<std::string> Blank(uint32_t width, uint32_t height) {
  return std::vector<std::string>(height, std::string(width, '0'));
}

// Little-endian fields of a file held in any byte container, bounds checked.
template <class Bytes>
uint32_t Get32(const Bytes& b, std::size_t at) {
  return uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8 | uint32_t{b.at(at + 2)} << 16 |
         uint32_t{b.at(at + 3)} << 24;
}
template <class Bytes>
uint16_t Get16(const Bytes& b, std::size_t at) {
  return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// The picture of a result file: rows top first, '1' for palette index 0 (black), `width` dots
// of each row.
inline std::vector<std::string> ResultRows(const std::vector<uint8_t>& bmp, uint32_t width) {
  const uint32_t height = Get32(bmp, 22);
  const uint32_t fileStride = Get32(bmp, 18) / 8;
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = bmp.data() + 62 + std::size_t{height - 1 - y} * fileStride;
    std::string text;
    for (uint32_t x = 0; x < width; ++x) text += (row[x / 8] & (0x80 >> (x % 8))) ? '0' : '1';
    rows.push_back(text);
  }
  return rows;
}

}  // namespace pcb::test
