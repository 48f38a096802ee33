#include "filters/white_widening.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/parallel.h"
#include "base/row_kernel.h"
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

// `bytes` (1 to 8) bytes in memory order, the rest of the word 0.
uint64_t LoadWordNative(const uint8_t* p, std::size_t bytes = 8) {
  uint64_t w = 0;
  std::memcpy(&w, p, bytes);
  return w;
}

// The line of a turned block of words in memory order that holds column c of the strip.
constexpr uint32_t TurnedLine(uint32_t c) { return (7 - c / 8) * 8 + c % 8; }

// A white gap of w dots, w < M, has a black dot just before its first dot and another within
// w ≤ M − 1 dots after it. The tests below look for such first dots; a line without one has no
// gap under the first limit, so its first pass changes nothing and it is finished.

// Whether the line may hold a gap of at most 2^Steps dots; it may say yes wrongly. `line`
// holds the words of the line with a zero word on either side.
template <int Steps>
PCB_ROW_KERNEL bool MayHaveNarrowGap(const uint64_t* __restrict line, uint32_t words) {
  uint64_t found = 0;
  for (std::size_t i = 1; i <= words; ++i) {
    const uint64_t before = line[i - 1], here = line[i], after = line[i + 1];
    // Black 1 ... 2^Steps dots to the right; the pair (hi, lo) holds this word and the next.
    uint64_t hi = (here << 1) | (after >> 63);
    uint64_t lo = after << 1;
    for (int step = 0; step < Steps; ++step) {
      const int span = 1 << step;
      hi |= (hi << span) | (lo >> (64 - span));
      lo |= lo << span;
    }
    found |= ~here & ((here >> 1) | (before << 63)) & hi;
  }
  return found != 0;
}

bool MayHaveNarrowGap(const uint64_t* line, uint32_t words, uint32_t reach) {
  if (reach <= 1) return MayHaveNarrowGap<0>(line, words);
  if (reach <= 2) return MayHaveNarrowGap<1>(line, words);
  if (reach <= 4) return MayHaveNarrowGap<2>(line, words);
  if (reach <= 8) return MayHaveNarrowGap<3>(line, words);
  if (reach <= 16) return MayHaveNarrowGap<4>(line, words);
  if (reach <= 32) return MayHaveNarrowGap<5>(line, words);
  return MayHaveNarrowGap<6>(line, words);
}

// For each strip of 64 columns, the columns that may hold a gap of at most Reach dots; top bit
// first, as in the rows. A vertical test needs no shifts, so words are taken in memory order
// and only the result is turned.
template <uint32_t Reach>
PCB_ROW_KERNEL std::vector<uint64_t> ColumnsWithNarrowGaps(const MonoRaster& raster) {
  const uint32_t strips = (raster.width() + 63) / 64;
  const uint32_t height = raster.height();
  std::vector<uint64_t> found(strips, 0);
  const std::vector<uint8_t> zeros(std::size_t{strips} * 8, 0);  // rows past the last one
  for (uint32_t y = 1; y + 1 < height; ++y) {
    const uint8_t* above = raster.row(y - 1);
    const uint8_t* here = raster.row(y);
    std::array<const uint8_t*, Reach> below;
    for (uint32_t j = 0; j < Reach; ++j) {
      below[j] = y + 1 + j < height ? raster.row(y + 1 + j) : zeros.data();
    }
    for (uint32_t k = 0; k < strips; ++k) {
      const std::size_t at = std::size_t{k} * 8;
      uint64_t ahead = 0;
      for (uint32_t j = 0; j < Reach; ++j) ahead |= LoadWordNative(below[j] + at);
      found[k] |= ~LoadWordNative(here + at) & LoadWordNative(above + at) & ahead;
    }
  }
  // The last word of a row reaches into the next row's bytes: those columns are dropped here.
  for (uint32_t k = 0; k < strips; ++k) {
    found[k] = __builtin_bswap64(found[k]) & ValidBitsFrom(k * 64, raster.width());
  }
  return found;
}

// The widest gap the prefilters look for; above it every line is scanned.
constexpr uint32_t kRowPrefilterReach = 63;
constexpr uint32_t kColumnPrefilterReach = 16;

template <uint32_t Reach = 1>
std::vector<uint64_t> ColumnsWithNarrowGaps(const MonoRaster& raster, uint32_t reach) {
  if constexpr (Reach < kColumnPrefilterReach) {
    if (reach > Reach) return ColumnsWithNarrowGaps<Reach + 1>(raster, reach);
  }
  return ColumnsWithNarrowGaps<Reach>(raster);
}

}  // namespace

void WidenWhiteHorizontal(MonoRaster& raster, uint32_t minWhite, uint32_t minBlack) {
  if (minWhite <= 1) return;
  const uint32_t width = raster.width();
  if (width == 0) return;
  const uint32_t words = (width + 63) / 64;
  const uint64_t lastValid = ValidBitsFrom((words - 1) * 64, width);
  const std::size_t stride = raster.stride();
  const uint32_t reach = minWhite - 1;
  // Each row reads and changes only itself: bands of rows go to the threads.
  ParallelFor(raster.height(), 16, [&](std::size_t firstRow, std::size_t lastRow) {
    std::vector<uint64_t> line(words + 2, 0);  // the row's words between two zero words
    std::vector<Run> runs(width / 2 + 1);
    for (auto y = static_cast<uint32_t>(firstRow); y < lastRow; ++y) {
      uint8_t* row = raster.row(y);
      // The last word stops at the row's end: the next row is another thread's to change.
      LoadRowWords(row, words - 1, line.data() + 1);
      line[words] = LoadWordBEWithin(row + std::size_t{words - 1} * 8, stride - (words - 1) * 8) &
                    lastValid;
      if (reach <= kRowPrefilterReach && !MayHaveNarrowGap(line.data(), words, reach)) continue;
      const uint64_t* own = line.data() + 1;
      const uint32_t n = FindRuns(
          width, [own](uint32_t k) { return own[k]; }, runs.data());
      if (n < 2) continue;
      WidenLine(runs.data(), n, minWhite, minBlack, [row](uint32_t x) { ClearPixel(row, x); });
    }
  });
}

void WidenWhiteVertical(MonoRaster& raster, uint32_t minWhite, uint32_t minBlack) {
  if (minWhite <= 1) return;
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  if (width == 0 || height == 0) return;
  // A strip of 64 columns is turned into 64 lines of packed words, one block of 64 rows at a
  // time; the lines are then scanned like rows. Eight strips are taken together, so that each
  // row's bytes are fetched once for all of them. Dots are cleared in the raster itself: each
  // column reads only its own line, which the strip holds as it was before.
  constexpr uint32_t kStripsAtOnce = 8;
  const std::size_t stride = raster.stride();
  const uint32_t strips = (width + 63) / 64;
  const uint32_t blocks = (height + 63) / 64;
  const uint32_t reach = minWhite - 1;
  std::vector<uint64_t> narrow;
  if (reach <= kColumnPrefilterReach) {
    narrow = ColumnsWithNarrowGaps(raster, reach);
  } else {
    for (uint32_t strip = 0; strip < strips; ++strip) {
      narrow.push_back(ValidBitsFrom(strip * 64, width));
    }
  }
  // Groups of strips hold their columns whole and write only their own bytes: they go to the
  // threads, each with its own turned lines.
  const uint32_t groups = (strips + kStripsAtOnce - 1) / kStripsAtOnce;
  ParallelFor(groups, 1, [&](std::size_t firstGroup, std::size_t lastGroup) {
    std::vector<uint64_t> lines(std::size_t{kStripsAtOnce} * 64 * blocks);
    std::vector<Run> runs(height / 2 + 1);
    std::array<uint64_t, 64> block{};
    for (auto group = static_cast<uint32_t>(firstGroup); group < lastGroup; ++group) {
      const uint32_t first = group * kStripsAtOnce;
      const uint32_t end = first + kStripsAtOnce < strips ? first + kStripsAtOnce : strips;
      for (uint32_t q = 0; q < blocks; ++q) {
        for (uint32_t strip = first; strip < end; ++strip) {
          if (narrow[strip] == 0) continue;
          // In memory order, the bytes of a word are reversed; the turned block then holds
          // column c in line TurnedLine(c).
          const uint64_t valid = __builtin_bswap64(ValidBitsFrom(strip * 64, width));
          const uint8_t* at = raster.data() + std::size_t{strip} * 8;
          // The last strip's words stop at the row's end: the bytes after it are another
          // thread's to change.
          const std::size_t bytes = std::min<std::size_t>(8, stride - std::size_t{strip} * 8);
          uint64_t seen = 0;
          uint64_t full = valid;
          for (uint32_t i = 0; i < 64; ++i) {
            const uint32_t y = q * 64 + i;
            block[i] =
              y < height ? LoadWordNative(at + std::size_t{y} * stride, bytes) & valid : 0;
            seen |= block[i];
            full &= block[i];
          }
          uint64_t* turned = &lines[(std::size_t{strip - first} * blocks + q) * 64];
          if (seen == 0 || full == ~uint64_t{0}) {
            // All white, or all black: the block is its own turn.
            for (uint32_t c = 0; c < 64; ++c) turned[c] = seen;
          } else {
            TransposeBlock64(block);
            std::memcpy(turned, block.data(), sizeof block);
          }
        }
      }
      for (uint32_t strip = first; strip < end; ++strip) {
        for (uint64_t columns = narrow[strip]; columns != 0; columns &= columns - 1) {
          const auto c = static_cast<uint32_t>(std::countr_zero(columns));
          const uint32_t x = strip * 64 + 63 - c;
          // Word k of the column is a word of the k-th turned block.
          const uint64_t* line =
              &lines[std::size_t{strip - first} * blocks * 64 + TurnedLine(63 - c)];
          const uint32_t n = FindRuns(
              height, [line](uint32_t k) { return line[std::size_t{k} * 64]; }, runs.data());
          if (n < 2) continue;
          WidenLine(runs.data(), n, minWhite, minBlack,
                    [&raster, x](uint32_t y) { ClearPixel(raster.row(y), x); });
        }
      }
    }
  });
}

}  // namespace pcb
