#pragma once
// 64-bit views of packed rows. Words are loaded big-endian so that the leftmost dot is the
// most significant bit and a left shift moves dots to the left, as in the byte layout.

#include <cstdint>
#include <cstring>

namespace pcb {

inline uint64_t LoadWordBE(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return __builtin_bswap64(w);
}

inline void StoreWordBE(uint8_t* p, uint64_t w) {
  w = __builtin_bswap64(w);
  std::memcpy(p, &w, sizeof w);
}

// The valid dots of a word whose first dot is at column x of a row of `width` dots.
inline uint64_t ValidBitsFrom(uint32_t x, uint32_t width) {
  if (x >= width) return 0;
  const uint32_t n = width - x;
  return n >= 64 ? ~uint64_t{0} : ~uint64_t{0} << (64 - n);
}

}  // namespace pcb
