#pragma once
// 64-bit views of packed rows. Words are loaded big-endian so that the leftmost dot is the
// most significant bit and a left shift moves dots to the left, as in the byte layout.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace pcb {

// The loads below turn memory order into dot order with one unconditional byte swap.
static_assert(std::endian::native == std::endian::little,
              "word loads byte-swap unconditionally and so need a little-endian host");

inline uint64_t LoadWordBE(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return __builtin_bswap64(w);
}

inline void StoreWordBE(uint8_t* p, uint64_t w) {
  w = __builtin_bswap64(w);
  std::memcpy(p, &w, sizeof w);
}

// The first `bytes` (1 to 8) bytes from p as the top of a word, the rest 0: for a word that
// must not read past the end of its row.
inline uint64_t LoadWordBEWithin(const uint8_t* p, std::size_t bytes) {
  if (bytes >= 8) return LoadWordBE(p);
  uint64_t w = 0;
  for (std::size_t i = 0; i < bytes; ++i) w |= uint64_t{p[i]} << (56 - 8 * i);
  return w;
}

// The top `bytes` (1 to 8) bytes of a word to p: for a word that must not write past the end
// of its row.
inline void StoreWordBEWithin(uint8_t* p, uint64_t w, std::size_t bytes) {
  if (bytes >= 8) {
    StoreWordBE(p, w);
    return;
  }
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(w >> (56 - 8 * i));
}

// The valid dots of a word whose first dot is at column x of a row of `width` dots.
inline uint64_t ValidBitsFrom(uint32_t x, uint32_t width) {
  if (x >= width) return 0;
  const uint32_t n = width - x;
  return n >= 64 ? ~uint64_t{0} : ~uint64_t{0} << (64 - n);
}

// Words 0 to words − 1 of a raster row, dot order, into `out`. The last word may read the
// next row or the raster's spare bytes; callers mask it.
void LoadRowWords(const uint8_t* row, uint32_t words, uint64_t* out);

// Swaps rows and columns of a 64 × 64 block of dots in place: dot j of word i (counted from
// the top bit) becomes dot i of word j.
void TransposeBlock64(std::array<uint64_t, 64>& block);

}  // namespace pcb
