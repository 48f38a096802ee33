#include "raster/transposed_raster.h"

#include <algorithm>
#include <array>

#include "base/parallel.h"
#include "raster/bit_words.h"

namespace pcb {

TransposedRaster::TransposedRaster(const MonoRaster& raster)
    : lines_(raster.stride() * 8),
      blockCols_((lines_ + 63) / 64),
      wordsPerLine_((raster.height() + 63) / 64),
      // One more line, always white, stands for the neighbours outside the picture, and a
      // spare word ends the buffer for the window loads.
      words_((std::size_t{blockCols_} * 64 + 1) * wordsPerLine_ + 1, 0),
      changedHere_(std::size_t{blockCols_} * wordsPerLine_, 0),
      changedThere_(changedHere_.size(), 0) {
  ForEachBlockColumn([&](uint32_t bx) {
    for (uint32_t by = 0; by < wordsPerLine_; ++by) Load(raster, bx, by, true);
  });
}

void TransposedRaster::WriteBack(MonoRaster& raster) {
  ForEachBlockColumn([&](uint32_t bx) {
    for (uint32_t by = 0; by < wordsPerLine_; ++by) {
      uint8_t& mark = changedHere_[std::size_t{by} * blockCols_ + bx];
      if (mark == 0) continue;
      mark = 0;
      Store(raster, bx, by);
    }
  });
}

void TransposedRaster::Refresh(const MonoRaster& raster) {
  ForEachBlockColumn([&](uint32_t bx) {
    for (uint32_t by = 0; by < wordsPerLine_; ++by) {
      uint8_t& mark = changedThere_[std::size_t{by} * blockCols_ + bx];
      if (mark == 0) continue;
      mark = 0;
      Load(raster, bx, by, false);
    }
  });
}

// A block column is 64 lines of the copy and 8 bytes of every raster row of its own, so the
// block columns go to the threads.
template <class Body>
void TransposedRaster::ForEachBlockColumn(Body&& body) {
  ParallelFor(blockCols_, 1, [&](std::size_t first, std::size_t last) {
    for (auto bx = static_cast<uint32_t>(first); bx < last; ++bx) body(bx);
  });
}

std::size_t TransposedRaster::BytesIn(uint32_t bx) const {
  return std::min<std::size_t>(8, lines_ / 8 - bx * 8);
}

void TransposedRaster::Load(const MonoRaster& raster, uint32_t bx, uint32_t by, bool skipWhite) {
  const uint32_t y0 = by * 64;
  const uint32_t rows = std::min<uint32_t>(64, raster.height() - y0);
  // The bytes of a word beyond the stride belong to the next row: they are not read.
  const std::size_t bytes = BytesIn(bx);
  std::array<uint64_t, 64> a{};
  uint64_t any = 0;
  for (uint32_t i = 0; i < rows; ++i) {
    a[i] = LoadWordBEWithin(raster.row(y0 + i) + std::size_t{bx} * 8, bytes);
    any |= a[i];
  }
  if (skipWhite && any == 0) return;
  TransposeBlock64(a);
  uint64_t* out = words_.data() + std::size_t{bx} * 64 * wordsPerLine_ + by;
  for (uint32_t c = 0; c < 64; ++c) out[std::size_t{c} * wordsPerLine_] = a[c];
}

void TransposedRaster::Store(MonoRaster& raster, uint32_t bx, uint32_t by) {
  std::array<uint64_t, 64> a;
  const uint64_t* in = words_.data() + std::size_t{bx} * 64 * wordsPerLine_ + by;
  for (uint32_t c = 0; c < 64; ++c) a[c] = in[std::size_t{c} * wordsPerLine_];
  TransposeBlock64(a);
  const uint32_t y0 = by * 64;
  const uint32_t rows = std::min<uint32_t>(64, raster.height() - y0);
  const std::size_t bytes = BytesIn(bx);
  for (uint32_t i = 0; i < rows; ++i) {
    uint8_t* p = raster.row(y0 + i) + std::size_t{bx} * 8;
    if (bytes == 8) {
      StoreWordBE(p, LoadWordBE(p) | a[i]);
    } else {
      // The row ends inside this word; the bytes after it are another block column's.
      for (std::size_t b = 0; b < bytes; ++b) p[b] |= static_cast<uint8_t>(a[i] >> (56 - 8 * b));
    }
  }
}

}  // namespace pcb
