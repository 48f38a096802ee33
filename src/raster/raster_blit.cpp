#include "raster/raster_blit.h"

#include <algorithm>
#include <cstddef>

#include "base/parallel.h"
#include "raster/bit_words.h"

namespace pcb {
namespace {

// Rows are independent; a piece of work is at least this many.
constexpr std::size_t kRowGrain = 32;

// ORs `word` into the 8 bytes at `at`, of which only `room` (at least 1) belong to the row.
inline void OrWordWithin(uint8_t* at, std::size_t room, uint64_t word) {
  const std::size_t bytes = std::min<std::size_t>(room, 8);
  StoreWordBEWithin(at, LoadWordBEWithin(at, bytes) | word, bytes);
}

// One row of the piece onto a target row from dot `left`: each source word lands across two
// target words, its top bits shifted down by the dot offset within the first byte and the rest
// in the byte after them.
void OrRow(uint8_t* target, uint32_t targetStride, const uint8_t* piece, uint32_t pieceWidth,
           uint32_t pieceStride, int64_t left) {
  const auto firstByte = static_cast<std::size_t>(left >> 3);
  const auto shift = static_cast<unsigned>(left & 7);
  const uint32_t words = (pieceWidth + 63) / 64;
  for (uint32_t k = 0; k < words; ++k) {
    const std::size_t from = std::size_t{k} * 8;
    uint64_t word = LoadWordBEWithin(piece + from, std::min<std::size_t>(pieceStride - from, 8)) &
                    ValidBitsFrom(k * 64, pieceWidth);
    if (word == 0) continue;
    const std::size_t at = firstByte + from;
    OrWordWithin(target + at, targetStride - at, word >> shift);
    const auto spill = static_cast<uint8_t>(shift == 0 ? 0 : word << (8 - shift));
    if (spill != 0) target[at + 8] |= spill;
  }
}

}  // namespace

bool OrRasterAt(MonoRaster& target, const MonoRaster& piece, int64_t left, int64_t top) {
  if (left < 0 || top < 0 || left + int64_t{piece.width()} > int64_t{target.width()} ||
      top + int64_t{piece.height()} > int64_t{target.height()}) {
    return false;
  }
  if (piece.width() == 0) return true;
  ParallelFor(piece.height(), kRowGrain, [&](std::size_t begin, std::size_t end) {
    for (std::size_t y = begin; y < end; ++y) {
      OrRow(target.row(static_cast<uint32_t>(top + static_cast<int64_t>(y))), target.stride(),
            piece.row(static_cast<uint32_t>(y)), piece.width(), piece.stride(), left);
    }
  });
  return true;
}

}  // namespace pcb
