#include "filters/short_black_runs.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

#include "base/row_kernel.h"

#include "base/large_block.h"
#include "base/parallel.h"
#include "raster/bit_words.h"

namespace pcb {
namespace {

// Every column (spare bits included) is an independent lane, so the column step works on
// whole rows with byte-wise logic. Deleting every run of at most `limit` rows is the same as
// keeping exactly the dots covered by some window of limit + 1 black rows: dot (x, y)
// survives when it is black and either a window of limit + 1 black rows starts at y or dot
// (x, y − 1) survives. The window test is a sliding AND over limit + 1 rows, taken per block
// of limit + 1 rows as (AND from the row to its block's end) & (AND from the next block's
// start to the window's end), so its cost does not grow with the limit.

constexpr std::size_t kBlock = 32;

// A band of the column step holds at least this many windows of rows.
constexpr uint32_t kMinRowsPerBand = 4;

// `op(i)` for i in [0, n) in blocks, so that the compiler turns it into vector code. The
// last block is shifted back to end at n and so overlaps the one before: every kernel below
// gives the same bytes when applied twice, and rows of odd strides then run no byte-wise tail.
template <class Op>
inline void ForEachByte(std::size_t n, Op op) {
  if (n < kBlock) {
    for (std::size_t i = 0; i < n; ++i) op(i);
    return;
  }
  for (std::size_t i = 0;; i += kBlock) {
    if (i + kBlock > n) i = n - kBlock;
    for (std::size_t k = 0; k < kBlock; ++k) op(i + k);
    if (i + kBlock == n) return;
  }
}

// The row kernels; their pointers never overlap.
PCB_ROW_KERNEL void AndOf(uint8_t* __restrict to, const uint8_t* __restrict a,
                          const uint8_t* __restrict b, std::size_t n) {
  ForEachByte(n, [=](std::size_t i) { to[i] = a[i] & b[i]; });
}

PCB_ROW_KERNEL void AndInto(uint8_t* __restrict to, const uint8_t* __restrict a, std::size_t n) {
  ForEachByte(n, [=](std::size_t i) { to[i] &= a[i]; });
}

PCB_ROW_KERNEL void AndEither(uint8_t* __restrict to, const uint8_t* __restrict a,
                              const uint8_t* __restrict b, std::size_t n) {
  ForEachByte(n, [=](std::size_t i) { to[i] &= a[i] | b[i]; });
}

// Keeps a dot when the window from it is all black (suffix & prefix) or the dot above was
// kept.
PCB_ROW_KERNEL void KeepRow(uint8_t* __restrict row, const uint8_t* __restrict above,
                            const uint8_t* __restrict suffix, const uint8_t* __restrict prefix,
                            std::size_t n) {
  ForEachByte(n, [=](std::size_t i) { row[i] &= (suffix[i] & prefix[i]) | above[i]; });
}

// The rows the column step works on, `count` bytes each: every row of the raster.
struct RasterRows {
  MonoRaster& raster;
  std::size_t count;
  uint32_t height;
  uint8_t* row(uint32_t y) const { return raster.row(y); }
};

// The same for rows where a table points: a band of the raster's rows between copies of the
// rows around it.
struct StackedRows {
  std::span<uint8_t* const> rows;
  std::size_t count;
  uint32_t height;
  uint8_t* row(uint32_t y) const { return rows[y]; }
};

// Limit 1: a window of two rows starts at y when row y + 1 is black too, and the dot above
// that survived is black in the picture as it came wherever row y is, so the kept row above
// serves as well as the original.
template <class Rows>
void KeepPairs(const Rows& raster) {
  const std::size_t n = raster.count;
  const uint32_t height = raster.height;
  AndInto(raster.row(0), raster.row(1), n);
  for (uint32_t y = 1; y + 1 < height; ++y) {
    AndEither(raster.row(y), raster.row(y - 1), raster.row(y + 1), n);
  }
  AndInto(raster.row(height - 1), raster.row(height - 2), n);
}

template <class Rows>
void KeepLongWindows(const Rows& raster, uint32_t limit) {
  const uint32_t height = raster.height;
  const std::size_t n = raster.count;
  const uint32_t window = limit + 1;
  // prefix: AND of the rows from the current block's start to the current row.
  // suffix row i: AND of the rows from row i of the last complete block to that block's end.
  // Scratch rows start on cache lines, whatever the raster's stride.
  const std::size_t pitch = (n + 63) / 64 * 64;
  std::vector<uint8_t> scratch((std::size_t{window} + 1) * pitch + 64);
  const auto base = reinterpret_cast<std::uintptr_t>(scratch.data());
  uint8_t* const prefix = scratch.data() + ((64 - base % 64) % 64);
  uint8_t* const suffixRows = prefix + pitch;
  auto suffixRow = [&](uint32_t i) { return suffixRows + std::size_t{i} * pitch; };

  for (uint32_t t = 0; t < height; ++t) {
    const uint8_t* current = raster.row(t);
    const uint32_t inBlock = t % window;
    if (inBlock == limit) {
      std::memcpy(suffixRow(limit), current, n);
      for (uint32_t i = limit; i-- > 0;) {
        AndOf(suffixRow(i), raster.row(t - limit + i), suffixRow(i + 1), n);
      }
    }
    if (inBlock == 0) {
      std::memcpy(prefix, current, n);
    } else {
      AndInto(prefix, current, n);
    }
    if (t < limit) continue;
    // The window of rows y .. t is complete: row y is final now. Rows y + 1 .. t are still
    // as they came, which the blocks rely on.
    const uint32_t y = t - limit;
    const uint8_t* fromHere = suffixRow(y % window);
    if (y == 0) {
      // t = limit closes the first block: the window is the block itself.
      AndInto(raster.row(0), fromHere, n);
    } else {
      KeepRow(raster.row(y), raster.row(y - 1), fromHere, prefix, n);
    }
  }
  // No window of limit + 1 rows starts in the last `limit` rows (the picture ends below).
  for (uint32_t y = height - limit; y < height; ++y) AndInto(raster.row(y), raster.row(y - 1), n);
}

// Clears the dots [begin, end) of a row; end − begin is at most 255.
inline void ClearDots(uint8_t* row, uint32_t begin, uint32_t end) {
  const uint32_t first = begin >> 3;
  const uint32_t last = (end - 1) >> 3;
  const auto head = static_cast<uint8_t>(0xFFu >> (begin & 7u));
  const auto tail = static_cast<uint8_t>(0xFFu << (7u - ((end - 1) & 7u)));
  if (first == last) {
    row[first] &= static_cast<uint8_t>(~(head & tail));
    return;
  }
  row[first] &= static_cast<uint8_t>(~head);
  for (uint32_t i = first + 1; i < last; ++i) row[i] = 0;
  row[last] &= static_cast<uint8_t>(~tail);
}

// The column step for one stack of rows.
template <class Rows>
void KeepCoveredDots(const Rows& rows, uint32_t limit) {
  if (limit == 1) {
    KeepPairs(rows);
  } else {
    KeepLongWindows(rows, limit);
  }
}

// A dot survives when some window of limit + 1 black rows covers it, which only the rows up
// to `limit` above and below it decide. So bands of rows run at once, each between copies of
// the `limit` rows around it as they came, taken before any band writes. (Bands of byte
// columns would share the cache lines of every row: rows are packed without gaps.)
void KeepCoveredDotsInBands(MonoRaster& raster, uint32_t limit) {
  const uint32_t height = raster.height();
  const std::size_t n = raster.stride();
  const uint32_t bandRows = RowsPerThread(height, kMinRowsPerBand * (limit + 1));
  const uint32_t bands = (height + bandRows - 1) / bandRows;
  if (bands < 2) {
    KeepCoveredDots(RasterRows{raster, n, height}, limit);
    return;
  }
  // Per band: the rows above it, then the rows below it, `limit` rows of room each.
  const std::size_t haloBytes = 2 * std::size_t{limit} * n;
  ByteBlock halos = ScratchBlock(std::size_t{bands} * haloBytes);
  auto first = [&](uint32_t b) { return b * bandRows; };
  auto last = [&](uint32_t b) { return std::min(height, first(b) + bandRows); };
  auto above = [&](uint32_t b) { return first(b) - std::min(first(b), limit); };
  auto below = [&](uint32_t b) { return std::min(height, last(b) + limit); };
  // On this thread: a range of its own would cost more in waking the threads than it saves.
  for (uint32_t b = 0; b < bands; ++b) {
    uint8_t* halo = halos.data() + b * haloBytes;
    std::memcpy(halo, raster.row(above(b)), (first(b) - above(b)) * n);
    std::memcpy(halo + limit * n, raster.row(last(b)), (below(b) - last(b)) * n);
  }
  ParallelFor(bands, 1, [&](std::size_t from, std::size_t to) {
    std::vector<uint8_t*> rows;
    for (auto b = static_cast<uint32_t>(from); b < to; ++b) {
      uint8_t* halo = halos.data() + b * haloBytes;
      rows.clear();
      for (uint32_t y = above(b); y < first(b); ++y) rows.push_back(halo + (y - above(b)) * n);
      for (uint32_t y = first(b); y < last(b); ++y) rows.push_back(raster.row(y));
      for (uint32_t y = last(b); y < below(b); ++y) {
        rows.push_back(halo + (limit + y - last(b)) * n);
      }
      KeepCoveredDots(StackedRows{rows, n, static_cast<uint32_t>(rows.size())}, limit);
    }
  });
}

}  // namespace

void DeleteShortBlackRunsVertical(MonoRaster& raster, uint8_t limit) {
  if (limit == 0 || raster.height() == 0 || raster.stride() == 0) return;
  if (raster.height() <= limit) {
    // No run can be longer than the column.
    std::ranges::fill(raster.bytes(), uint8_t{0});
    return;
  }
  KeepCoveredDotsInBands(raster, limit);
}

namespace {

// The row step takes a row 64 dots at a time. Dots that differ from their left neighbour
// mark run starts (black) and the first white dot after each run (white), so a word whose
// dots all equal their left neighbours holds no run boundary and is passed over. Runs wholly
// inside a word pair up from the right, the n-th start from the right with the n-th end, so
// they need no chain of dependent bit scans; only the run that comes in from the left and the
// one that goes on to the right need state kept between words.

// The runs of one word (dots base .. base + 63, `lastDot` the bit of its last dot in the row)
// that end in it. `open` tells whether a run comes in from the left, starting at `begin`;
// returns whether the run through the last dot goes on, with `begin` then its first dot.
inline bool WordRuns(uint8_t* row, uint32_t base, uint64_t w, uint64_t edges, uint64_t lastDot,
                     bool open, uint32_t limit, uint32_t& begin) {
  uint64_t starts = edges & w;
  uint64_t afterEnds = edges & ~w;
  if (open && afterEnds != 0) {
    // The run that came in ends before the word's first white dot.
    const auto at = static_cast<uint32_t>(std::countl_zero(afterEnds));
    afterEnds &= ~(uint64_t{1} << 63 >> at);
    if (base + at - begin <= limit) ClearDots(row, begin, base + at);
    open = false;
  }
  if ((w & lastDot) != 0 && starts != 0) {
    // The run through the last dot started at the word's last start.
    begin = base + 63 - static_cast<uint32_t>(std::countr_zero(starts));
    starts &= starts - 1;
    open = true;
  }
  while (starts != 0) {
    const auto s = static_cast<uint32_t>(std::countr_zero(starts));
    const auto e = static_cast<uint32_t>(std::countr_zero(afterEnds));
    starts &= starts - 1;
    afterEnds &= afterEnds - 1;
    if (s - e <= limit) ClearDots(row, base + 63 - s, base + 63 - e);
  }
  return open;
}

void RowRuns(uint8_t* row, uint32_t width, uint32_t limit) {
  const uint32_t words = (width + 63) / 64;
  uint32_t begin = 0;
  bool open = false;
  uint64_t leftDot = 0;  // the last dot of the word before, in the top bit
  uint32_t k = 0;
  for (; k + 1 < words; ++k) {
    const uint64_t w = LoadWordBE(row + 8 * std::size_t{k});
    const uint64_t edges = w ^ (w >> 1 | leftDot);
    if (edges != 0) open = WordRuns(row, k * 64, w, edges, 1, open, limit, begin);
    leftDot = w << 63;
  }
  // The last word stops at the row's end (the next row is another thread's) and is masked, so
  // that the spare bits are never visited and the first white dot after the row is not taken
  // for the end of a run.
  const uint64_t valid = ValidBitsFrom(k * 64, width);
  const uint64_t w =
      LoadWordBEWithin(row + 8 * std::size_t{k}, StrideForWidth(width) - 8 * k) & valid;
  const uint64_t edges = (w ^ (w >> 1 | leftDot)) & valid;
  open = WordRuns(row, k * 64, w, edges, valid & (0 - valid), open, limit, begin);
  // A run that reaches the last dot is kept at exactly `limit` dots, unlike an inner run.
  if (open && width - begin < limit) ClearDots(row, begin, width);
}

}  // namespace

void DeleteShortBlackRunsHorizontal(MonoRaster& raster, uint8_t limit) {
  const uint32_t width = raster.width();
  if (limit <= 1 || width == 0) return;
  // Every row is its own line.
  ParallelFor(raster.height(), 16, [&](std::size_t first, std::size_t last) {
    for (auto y = static_cast<uint32_t>(first); y < last; ++y) RowRuns(raster.row(y), width, limit);
  });
}

}  // namespace pcb
