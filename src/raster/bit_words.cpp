#include "raster/bit_words.h"

#include "base/row_kernel.h"

namespace pcb {
namespace {

// One round of the transpose: swaps the off-diagonal Width × Width quarters of every
// 2·Width × 2·Width diagonal block. A round per fixed width lets the compiler turn the inner
// loop into vector code.
template <uint32_t Width, uint64_t Mask>
inline void TransposeRound(std::array<uint64_t, 64>& a) {
  for (uint32_t base = 0; base < 64; base += 2 * Width) {
    for (uint32_t k = base; k < base + Width; ++k) {
      const uint64_t t = (a[k] ^ (a[k + Width] >> Width)) & Mask;
      a[k] ^= t;
      a[k + Width] ^= t << Width;
    }
  }
}

}  // namespace

PCB_ROW_KERNEL void LoadRowWords(const uint8_t* __restrict row, uint32_t words,
                                 uint64_t* __restrict out) {
  for (std::size_t k = 0; k < words; ++k) out[k] = LoadWordBE(row + k * 8);
}

PCB_ROW_KERNEL void TransposeBlock64(std::array<uint64_t, 64>& a) {
  TransposeRound<32, 0x00000000FFFFFFFFull>(a);
  TransposeRound<16, 0x0000FFFF0000FFFFull>(a);
  TransposeRound<8, 0x00FF00FF00FF00FFull>(a);
  TransposeRound<4, 0x0F0F0F0F0F0F0F0Full>(a);
  TransposeRound<2, 0x3333333333333333ull>(a);
  TransposeRound<1, 0x5555555555555555ull>(a);
}

}  // namespace pcb
