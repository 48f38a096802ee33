#include "filters/white_widening.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/bit_words.h"

namespace pcb {
namespace {

// Positions along a line stay 16 bits wide: a line holds at most 65535 dots, so every start,
// end (up to the line length itself), length and gap width fits, and nothing wraps.
struct Run {
  uint16_t start;
  uint16_t end;  // first white position after the run, or the line length
};

// The black runs of a line of `length` dots whose words (first dot in the top bit, bits past
// the length clear) come from wordAt(k). Returns the number of runs written.
template <class WordAt>
uint32_t FindRuns(uint32_t length, WordAt wordAt, Run* runs) {
  uint32_t n = 0;
  bool inRun = false;
  uint32_t start = 0;
  const uint32_t words = (length + 63) / 64;
  for (uint32_t k = 0; k < words; ++k) {
    const uint64_t word = wordAt(k);
    if (word == (inRun ? ~uint64_t{0} : 0)) continue;
    uint32_t p = 0;
    while (p < 64) {
      const uint64_t rest = (inRun ? ~word : word) << p;
      if (rest == 0) break;
      p += static_cast<uint32_t>(std::countl_zero(rest));
      if (inRun) {
        runs[n++] = Run{static_cast<uint16_t>(start), static_cast<uint16_t>(k * 64 + p)};
      } else {
        start = k * 64 + p;
      }
      inRun = !inRun;
    }
  }
  if (inRun) runs[n++] = Run{static_cast<uint16_t>(start), static_cast<uint16_t>(length)};
  return n;
}

// One scan of a line at limit t, on the runs as they stood when the scan began (the dots it
// clears lie behind it). `clear` turns a dot of the line white. True when a dot was cleared.
// A run may lose its last dot here (B = 0); it still ends the next gap's left side, as the
// scan of the line's dots would have it, and leaves the list only after the pass.
template <class Clear>
bool WidenPass(Run* runs, uint32_t n, uint32_t limit, uint32_t minBlack, Clear& clear) {
  bool changed = false;
  uint32_t b = runs[0].start;
  uint32_t c = runs[0].end;
  for (uint32_t i = 1; i < n; ++i) {
    uint32_t d = runs[i].start;
    const uint32_t j = runs[i].end;
    if (d - c < limit) {
      const uint32_t left = c - b;
      const uint32_t right = j - d;
      bool takeLeft = false;
      bool takeRight = false;
      if (left > minBlack) {
        takeLeft = true;
      } else if (right > minBlack) {
        takeRight = true;
      } else if (right > left) {
        takeRight = right > 2;
      } else {
        takeLeft = left > 2;
      }
      if (takeLeft) {
        clear(c - 1);
        runs[i - 1].end = static_cast<uint16_t>(c - 1);
        changed = true;
      } else if (takeRight) {
        clear(d);
        ++d;
        runs[i].start = static_cast<uint16_t>(d);
        changed = true;
      }
    }
    // The right run, less any dot it gave up, is the left run of the next gap.
    b = d;
    c = j;
  }
  return changed;
}

uint32_t DropEmptyRuns(Run* runs, uint32_t n) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (runs[i].start < runs[i].end) runs[kept++] = runs[i];
  }
  return kept;
}

// All passes of one line, limits M down to 2. A pass that clears nothing ends the line: every
// later pass has a lower limit, so it looks at a subset of the same gaps with the same run
// lengths and clears nothing either. This also ends the >2e9 passes of a huge M, since every
// pass that does change something costs the line at least one black dot.
template <class Clear>
void WidenLine(Run* runs, uint32_t n, uint32_t minWhite, uint32_t minBlack, Clear clear) {
  for (uint32_t limit = minWhite; limit >= 2 && n >= 2; --limit) {
    if (!WidenPass(runs, n, limit, minBlack, clear)) break;
    n = DropEmptyRuns(runs, n);
  }
}

// Transposes a 64 x 64 block of dots in place: word i bit 63 - j becomes word j bit 63 - i.
void Transpose64(std::array<uint64_t, 64>& a) {
  uint64_t mask = 0x00000000FFFFFFFFull;
  for (uint32_t width = 32; width != 0; width >>= 1, mask ^= mask << width) {
    for (uint32_t k = 0; k < 64; k = ((k | width) + 1) & ~width) {
      const uint64_t t = (a[k] ^ (a[k | width] >> width)) & mask;
      a[k] ^= t;
      a[k | width] ^= t << width;
    }
  }
}

}  // namespace

void WidenWhiteHorizontal(MonoRaster& raster, uint32_t minWhite, uint32_t minBlack) {
  if (minWhite <= 1) return;
  const uint32_t width = raster.width();
  if (width == 0) return;
  std::vector<Run> runs(width / 2 + 1);
  for (uint32_t y = 0; y < raster.height(); ++y) {
    uint8_t* row = raster.row(y);
    const auto wordAt = [row, width](uint32_t k) {
      return LoadWordBE(row + std::size_t{k} * 8) & ValidBitsFrom(k * 64, width);
    };
    const uint32_t n = FindRuns(width, wordAt, runs.data());
    if (n < 2) continue;
    WidenLine(runs.data(), n, minWhite, minBlack, [row](uint32_t x) { ClearPixel(row, x); });
  }
}

void WidenWhiteVertical(MonoRaster& raster, uint32_t minWhite, uint32_t minBlack) {
  if (minWhite <= 1) return;
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  if (width == 0 || height == 0) return;
  // A strip of 64 columns is turned into 64 lines of packed words, one block of 64 rows at a
  // time; the lines are then scanned like rows. Dots are cleared in the raster itself: each
  // column reads only its own line, which the strip holds as it was before.
  const uint32_t blocks = (height + 63) / 64;
  std::vector<uint64_t> lines(std::size_t{64} * blocks);
  std::vector<Run> runs(height / 2 + 1);
  std::array<uint64_t, 64> block{};
  for (uint32_t x0 = 0; x0 < width; x0 += 64) {
    const uint64_t valid = ValidBitsFrom(x0, width);
    const std::size_t at = x0 / 8;
    uint64_t any = 0;
    for (uint32_t q = 0; q < blocks; ++q) {
      uint64_t seen = 0;
      for (uint32_t i = 0; i < 64; ++i) {
        const uint32_t y = q * 64 + i;
        block[i] = y < height ? LoadWordBE(raster.row(y) + at) & valid : 0;
        seen |= block[i];
      }
      if (seen != 0) Transpose64(block);
      for (uint32_t c = 0; c < 64; ++c) lines[std::size_t{c} * blocks + q] = block[c];
      any |= seen;
    }
    if (any == 0) continue;
    const uint32_t columns = width - x0 < 64 ? width - x0 : 64;
    for (uint32_t c = 0; c < columns; ++c) {
      const uint64_t* line = &lines[std::size_t{c} * blocks];
      const uint32_t n = FindRuns(height, [line](uint32_t k) { return line[k]; }, runs.data());
      if (n < 2) continue;
      const uint32_t x = x0 + c;
      WidenLine(runs.data(), n, minWhite, minBlack,
                [&raster, x](uint32_t y) { ClearPixel(raster.row(y), x); });
    }
  }
}

}  // namespace pcb
