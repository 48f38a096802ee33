#pragma once
// The rules of edge smoothing applied to whole words of a row: which white pixels a pass
// fills (the notches, the enclosed pixels and the four corner rules) and, with openings, which
// it may open. Rows are held as words, leftmost pixel in the top bit, with one zero word on
// either side, so that word k sits at k + 1 and the neighbours of the first and last words
// need no test. Both drivers use them: the passes in scan order (edge_smoothing.cpp) and the
// closing passes by bands on many threads (banded_closer.cpp).

#include <array>
#include <cstddef>
#include <cstdint>

namespace pcb::smoothing {

inline constexpr uint64_t kTopBit = uint64_t{1} << 63;
inline constexpr uint64_t kAll = ~uint64_t{0};
inline constexpr std::size_t kPad = 1;

// A white pixel with fewer than two black orthogonal neighbours matches no rule.
constexpr uint64_t AtLeastTwo(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  return (a & b) | (c & d) | ((a | b) & (c | d));
}

// The rules of a row without openings, as two masks per word. With no opening in the word, a
// white pixel's decision depends on the pass so far only through W: the row above is final,
// and the row below and the pixels to the right are as the pass found them. A pixel fills
// either when W is white or when W is black (`through`, which holds the first set): `seed` is
// what fills with W as the row stands, and a fill then runs on to the right through `through`,
// as a carry does. Words first to last − 1 are done. With Openings, `mayOpen` gets the white
// pixels whose N, S and E are black (openings if W is black too), and the result is their
// union. The rows are clear past the width, so those bits, white here, never meet a rule.
template <bool Openings>
uint64_t RowRules(const uint64_t* __restrict above, const uint64_t* __restrict here,
                  const uint64_t* __restrict below, uint32_t first, uint32_t last,
                  const std::array<bool, 4>& rule, uint64_t* __restrict seed,
                  uint64_t* __restrict through, uint64_t* __restrict mayOpen);

// Marks the words first to last − 1 whose fills are more than their seeds: a fill of the word
// runs on through `through`, or one at the last pixel of the word before may enter it (that
// pixel and this word's first are both in `through`). Returns the union of the seeds, and in
// `anyChain` that of the marks.
uint64_t MarkChains(const uint64_t* __restrict seed, const uint64_t* __restrict through,
                    uint64_t* __restrict chain, uint32_t first, uint32_t last, uint64_t& anyChain);

// Adds the fills of words first to last − 1 to the held row and to the raster row.
void ApplyFills(const uint64_t* __restrict fill, uint64_t* __restrict here,
                uint8_t* __restrict row, uint32_t first, uint32_t last);

// Turns the seeds of words first to last − 1 into their fills, the pixel before them taken as
// unchanged in this pass; false when nothing fills.
bool ResolveFills(uint64_t* seed, const uint64_t* through, uint64_t* chain, uint32_t first,
                  uint32_t last);

// Adds the fills of a row's words to the held row.
void AddFills(const uint64_t* __restrict fill, uint64_t* __restrict here, uint32_t words);

}  // namespace pcb::smoothing
