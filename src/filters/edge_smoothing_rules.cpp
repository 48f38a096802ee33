/*
 * Finds, 64 pixels at a time, which white pixels of a row turn black, and adds them. RowRules
 * compares the row with its two neighbours and yields seed and through masks; ResolveFills uses
 * MarkChains to pick the words where a fill may run to the right, and spreads the seeds there in
 * place. Seeds must be resolved before ApplyFills or AddFills ORs them into the row.
 */
#include "filters/edge_smoothing_rules.h"

#include "base/row_kernel.h"
#include "raster/bit_words.h"

namespace pcb::smoothing {

template <bool Openings>
PCB_ROW_KERNEL uint64_t RowRules(const uint64_t* __restrict above, const uint64_t* __restrict here,
                                 const uint64_t* __restrict below, uint32_t first, uint32_t last,
                                 const std::array<bool, 4>& rule, uint64_t* __restrict seed,
                                 uint64_t* __restrict through, uint64_t* __restrict mayOpen) {
  const uint64_t rule1 = rule[0] ? kAll : 0, rule2 = rule[1] ? kAll : 0;
  const uint64_t rule3 = rule[2] ? kAll : 0, rule4 = rule[3] ? kAll : 0;
  uint64_t anyMayOpen = 0;
  for (std::size_t i = first + kPad; i < last + kPad; ++i) {
    const uint64_t n = above[i], c = here[i], s = below[i];
    const uint64_t white = ~c;
    // Shifting right lays the left neighbour's bit on the pixel's own place; bit 63 takes the last
    // pixel of the word before, a 0 from the pad word at the row's start.
    const uint64_t w = (c >> 1) | (here[i - 1] << 63);
    const uint64_t e = (c << 1) | (here[i + 1] >> 63);
    const uint64_t nw = (n >> 1) | (above[i - 1] << 63);
    const uint64_t ne = (n << 1) | (above[i + 1] >> 63);
    const uint64_t sw = (s >> 1) | (below[i - 1] << 63);
    const uint64_t se = (s << 1) | (below[i + 1] >> 63);
    // W white: a notch of N, S and E, or rule 1 or 3.
    const uint64_t ifWhiteW = white & ((n & s & e) | (rule1 & e & s & ~nw) | (rule3 & e & n & ~sw));
    // W black: two more black orthogonal neighbours (a notch, or enclosed and closed), or
    // rule 2 or 4.
    const uint64_t ifBlackW =
        white & ((n & s) | (e & (n | s)) | (rule2 & s & ~ne) | (rule4 & n & ~se));
    seed[i] = ifWhiteW | (ifBlackW & w);
    through[i] = ifBlackW;
    if constexpr (Openings) {
      mayOpen[i] = white & n & s & e;
      anyMayOpen |= mayOpen[i];
    }
  }
  return anyMayOpen;
}

PCB_ROW_KERNEL uint64_t MarkChains(const uint64_t* __restrict seed,
                                   const uint64_t* __restrict through, uint64_t* __restrict chain,
                                   uint32_t first, uint32_t last, uint64_t& anyChain) {
  uint64_t anySeed = 0;
  for (std::size_t i = first + kPad; i < last + kPad; ++i) {
    chain[i] = (seed[i] >> 1) & through[i] & ~seed[i];
    anySeed |= seed[i];
  }
  uint64_t any = chain[first + kPad];
  for (std::size_t i = first + kPad + 1; i < last + kPad; ++i) {
    // The final fill of the word before is not known yet, so its through bit stands in: a word may
    // be marked needlessly, but none is missed, since seeds lie within through.
    chain[i] |= (through[i - 1] << 63) & through[i];
    any |= chain[i];
  }
  anyChain = any;
  return anySeed;
}

PCB_ROW_KERNEL void ApplyFills(const uint64_t* __restrict fill, uint64_t* __restrict here,
                               uint8_t* __restrict row, uint32_t first, uint32_t last) {
  for (std::size_t k = first; k < last; ++k) {
    here[k + kPad] |= fill[k + kPad];
    // Load and store both span 8 bytes, so the raster row needs room for 8 × last bytes.
    StoreWordBE(row + k * 8, LoadWordBE(row + k * 8) | fill[k + kPad]);
  }
}

bool ResolveFills(uint64_t* seed, const uint64_t* through, uint64_t* chain, uint32_t first,
                  uint32_t last) {
  uint64_t anyChain = 0;
  if (MarkChains(seed, through, chain, first, last, anyChain) == 0) return false;
  // Only where a fill runs on does the order of the scan matter; elsewhere fill = seed.
  for (std::size_t i = first + kPad; anyChain != 0 && i < last + kPad; ++i) {
    if (chain[i] == 0) continue;
    // The word before is already resolved, marked or not. The first word takes no carry, as a
    // black pixel before it already counts in its seeds.
    const uint64_t carry = i > first + kPad ? seed[i - 1] << 63 : 0;
    uint64_t fill = seed[i] | (through[i] & carry);
    // fill(x) |= through(x) & fill(x − 1); x − 1 is the next higher bit.
    uint64_t run = through[i];
    // Six doubling steps reach 63 places. With fill at bit 63 and through at bits 63 to 60, step 1
    // adds bit 62 and step 2 adds bits 61 and 60.
    for (int step = 1; step < 64; step *= 2) {
      fill |= run & (fill >> step);
      run &= run >> step;
    }
    seed[i] = fill;
  }
  return true;
}

PCB_ROW_KERNEL void AddFills(const uint64_t* __restrict fill, uint64_t* __restrict here,
                             uint32_t words) {
  for (std::size_t i = kPad; i < words + kPad; ++i) here[i] |= fill[i];
}

// The template's body is in this source file, so callers elsewhere link to these two
// instantiations.
template uint64_t RowRules<false>(const uint64_t*, const uint64_t*, const uint64_t*, uint32_t,
                                  uint32_t, const std::array<bool, 4>&, uint64_t*, uint64_t*,
                                  uint64_t*);
template uint64_t RowRules<true>(const uint64_t*, const uint64_t*, const uint64_t*, uint32_t,
                                 uint32_t, const std::array<bool, 4>&, uint64_t*, uint64_t*,
                                 uint64_t*);

}  // namespace pcb::smoothing
