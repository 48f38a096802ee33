#include "filters/black_widening.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "raster/bit_words.h"

namespace pcb {
namespace {

struct Widening {
  uint32_t minWidth;
  uint32_t minGap;
  bool exact;
};

// Rows and columns share the scheme of a line scan but differ at the ends of a line.
enum class LineKind : uint8_t { Row, Column };

// A raster row: bytes, leftmost dot in the most significant bit.
struct RowLine {
  uint8_t* bytes;
  // Loads past the row end read the next row or the spare bytes; callers mask by position.
  uint64_t Word(uint32_t j) const { return LoadWordBE(bytes + std::size_t{j} * 8); }
  bool Test(uint32_t p) const { return TestPixel(bytes, p) != 0; }
  void Set(uint32_t p) const { SetPixel(bytes, p); }
};

// A column of the transposed copy: native words, row 0 in the most significant bit.
struct WordLine {
  uint64_t* words;
  uint64_t Word(uint32_t j) const { return words[j]; }
  bool Test(uint32_t p) const { return ((words[p >> 6] >> (63 - (p & 63))) & 1u) != 0; }
  void Set(uint32_t p) const { words[p >> 6] |= uint64_t{1} << (63 - (p & 63)); }
};

// First black position in [from, end), or end.
template <class Line>
uint32_t NextBlack(const Line& line, uint32_t from, uint32_t end) {
  if (from >= end) return end;
  uint32_t j = from >> 6;
  const uint32_t lastWord = (end - 1) >> 6;
  uint64_t w = line.Word(j) & (~uint64_t{0} >> (from & 63));
  while (w == 0) {
    if (j == lastWord) return end;
    w = line.Word(++j);
  }
  // Bits at or beyond end may be set (spare bits, the unexamined last row): clip.
  return std::min<uint32_t>(j * 64 + static_cast<uint32_t>(std::countl_zero(w)), end);
}

// First white position in [from, end), or end.
template <class Line>
uint32_t NextWhite(const Line& line, uint32_t from, uint32_t end) {
  if (from >= end) return end;
  uint32_t j = from >> 6;
  const uint32_t lastWord = (end - 1) >> 6;
  uint64_t w = ~line.Word(j) & (~uint64_t{0} >> (from & 63));
  while (w == 0) {
    if (j == lastWord) return end;
    w = ~line.Word(++j);
  }
  return std::min<uint32_t>(j * 64 + static_cast<uint32_t>(std::countl_zero(w)), end);
}

// The diagonal contact test for a new pixel at p with its outer position q. Neighbour lines
// that do not exist are null; an outer position that does not exist makes both outer pixels
// white, and then nothing can refuse. (Whenever the outer position exists the side one does.)
template <class Line>
bool DiagonalContactAllows(const Line* prev, const Line* next, uint32_t p, bool outerExists,
                           uint32_t q) {
  if (!outerExists) return true;
  if (prev != nullptr && prev->Test(q) && !prev->Test(p)) return false;
  if (next != nullptr && next->Test(q) && !next->Test(p)) return false;
  return true;
}

// The rule for the before pixel of a row's end run: only an outer contact with both side
// pixels white refuses.
template <class Line>
bool RightEdgeAllows(const Line* prev, const Line* next, uint32_t p, bool outerExists,
                     uint32_t q) {
  if (!outerExists) return true;
  const bool outer = (prev != nullptr && prev->Test(q)) || (next != nullptr && next->Test(q));
  if (!outer) return true;
  return (prev != nullptr && prev->Test(p)) || (next != nullptr && next->Test(p));
}

// One scan of one line over the positions [0, end). `resume` is where the scan may start: the
// first run of a line that is short, and the run before it, are the first that can change, and
// runs only ever grow, so everything before the run preceding the first short one stays as it
// is for the rest of the call. `onSet(p)` hears of every pixel added. Returns whether the line
// changed.
template <LineKind kKind, class Line, class OnSet>
bool WidenLine(const Line& line, const Line* prev, const Line* next, uint32_t end,
               const Widening& w, bool preferBefore, uint32_t& resume, OnSet&& onSet) {
  uint32_t s = NextBlack(line, resume, end);
  if (s >= end) {
    resume = end;
    return false;
  }
  bool changed = false;
  // A column's first run has one more pixel of gap before it than a row's.
  int64_t e = kKind == LineKind::Row ? 0 : -1;
  const int64_t minGap = w.minGap;
  uint32_t nextResume = end;
  uint32_t prevStart = resume;

  auto add = [&](uint32_t p) {
    line.Set(p);
    onSet(p);
    changed = true;
  };
  // The before pixel of a column run in row 0 would lie above the raster: its choice stands
  // (the run takes no after pixel) but nothing is written.
  auto addBefore = [&](uint32_t start) {
    if (start > 0) add(start - 1);
  };
  auto beforeAllows = [&](uint32_t start) {
    return DiagonalContactAllows(prev, next, start - 1, start >= 2, start - 2);
  };
  auto afterAllows = [&](uint32_t stop) {
    return DiagonalContactAllows(prev, next, stop, stop + 1 < end, stop + 1);
  };
  // The choice of an inner run (and of a row's trailing run); true when the after pixel was
  // added.
  auto settle = [&](uint32_t start, uint32_t stop, int64_t gapAfter) {
    const bool beforeGap = int64_t{start} - e > minGap;
    const bool afterGap = gapAfter > minGap;
    if (preferBefore) {
      if (beforeGap && beforeAllows(start)) {
        addBefore(start);
        return false;
      }
      if (!w.exact && afterGap && afterAllows(stop)) {
        add(stop);
        return true;
      }
    } else {
      if (afterGap && afterAllows(stop)) {
        add(stop);
        return true;
      }
      if (!w.exact && beforeGap && beforeAllows(start)) addBefore(start);
    }
    return false;
  };

  for (;;) {
    const uint32_t g = NextWhite(line, s + 1, end);
    const bool isShort = g - s < w.minWidth;
    if (isShort && nextResume == end) nextResume = prevStart;
    if (g == end) {
      // An end run; for a column its length excludes the unexamined last row by construction.
      if (isShort && int64_t{s} - e > minGap) {
        const bool allowed =
            kKind == LineKind::Row
                ? RightEdgeAllows(prev, next, s - 1, s >= 2, s - 2)
                : beforeAllows(s);
        if (allowed) addBefore(s);
      }
      break;
    }
    const uint32_t n = NextBlack(line, g + 1, end);
    if (n == end) {
      // A trailing run: only white follows up to the end of the line.
      if (!isShort) break;
      if constexpr (kKind == LineKind::Row) {
        settle(s, g, int64_t{end} - 1 - g);
      } else {
        if (!(preferBefore && beforeAllows(s)) && int64_t{end} - g > minGap && afterAllows(g)) {
          add(g);
        }
      }
      break;
    }
    if (isShort) {
      e = settle(s, g, int64_t{n} - g) ? int64_t{g} + 1 : int64_t{g};
    } else {
      e = g;
    }
    prevStart = s;
    s = n;
  }
  resume = nextResume;
  return changed;
}

template <class OnSet>
bool HorizontalPass(MonoRaster& raster, const Widening& w, bool preferBefore,
                    std::span<uint32_t> resume, OnSet&& onSet) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  bool changed = false;
  // Row by row downwards: a row's tests see the rows above as this pass left them.
  for (uint32_t y = 0; y < height; ++y) {
    if (resume[y] >= width) continue;
    const RowLine line{raster.row(y)};
    const RowLine above{y >= 1 ? raster.row(y - 1) : nullptr};
    const RowLine below{y + 1 < height ? raster.row(y + 1) : nullptr};
    changed |= WidenLine<LineKind::Row>(line, y >= 1 ? &above : nullptr,
                                        y + 1 < height ? &below : nullptr, width, w,
                                        preferBefore, resume[y],
                                        [&](uint32_t x) { onSet(y, x); });
  }
  return changed;
}

// Swaps rows and columns of a 64 × 64 bit block, bit 63 of word 0 being the top left corner.
void TransposeBlock(std::array<uint64_t, 64>& a) {
  constexpr std::array<uint64_t, 6> kMasks = {
      0x00000000FFFFFFFFull, 0x0000FFFF0000FFFFull, 0x00FF00FF00FF00FFull,
      0x0F0F0F0F0F0F0F0Full, 0x3333333333333333ull, 0x5555555555555555ull};
  uint32_t level = 0;
  for (uint32_t j = 32; j != 0; j >>= 1, ++level) {
    const uint64_t m = kMasks[level];
    for (uint32_t k = 0; k < 64; k += 2 * j) {
      for (uint32_t i = k; i < k + j; ++i) {
        const uint64_t t = (a[i] ^ (a[i + j] >> j)) & m;
        a[i] ^= t;
        a[i + j] ^= t << j;
      }
    }
  }
}

// The raster turned so that every bit column (spare ones included) is a line of words, with
// a change mark per 64 × 64 block so that only touched blocks go back.
class ColumnCopy {
 public:
  explicit ColumnCopy(const MonoRaster& raster)
      : lines_(raster.stride() * 8),
        blockCols_((lines_ + 63) / 64),
        wordsPerLine_((raster.height() + 63) / 64),
        words_(std::size_t{blockCols_} * 64 * wordsPerLine_, 0),
        changedHere_(std::size_t{blockCols_} * wordsPerLine_, 0),
        changedThere_(changedHere_.size(), 0) {
    for (uint32_t by = 0; by < wordsPerLine_; ++by) {
      for (uint32_t bx = 0; bx < blockCols_; ++bx) Load(raster, bx, by, true);
    }
  }

  uint32_t lines() const { return lines_; }
  WordLine Line(uint32_t x) { return WordLine{words_.data() + std::size_t{x} * wordsPerLine_}; }
  void MarkHere(uint32_t x, uint32_t y) { changedHere_[Block(x, y)] = 1; }
  void MarkRaster(uint32_t x, uint32_t y) { changedThere_[Block(x, y)] = 1; }

  // Adds the pixels set in this copy to the raster (pixels are only ever added).
  void WriteBack(MonoRaster& raster) {
    for (uint32_t by = 0; by < wordsPerLine_; ++by) {
      for (uint32_t bx = 0; bx < blockCols_; ++bx) {
        uint8_t& mark = changedHere_[std::size_t{by} * blockCols_ + bx];
        if (mark == 0) continue;
        mark = 0;
        Store(raster, bx, by);
      }
    }
  }

  // Takes over the blocks of the raster that were marked as changed there.
  void Refresh(const MonoRaster& raster) {
    for (uint32_t by = 0; by < wordsPerLine_; ++by) {
      for (uint32_t bx = 0; bx < blockCols_; ++bx) {
        uint8_t& mark = changedThere_[std::size_t{by} * blockCols_ + bx];
        if (mark == 0) continue;
        mark = 0;
        Load(raster, bx, by, false);
      }
    }
  }

 private:
  std::size_t Block(uint32_t x, uint32_t y) const {
    return std::size_t{y >> 6} * blockCols_ + (x >> 6);
  }

  void Load(const MonoRaster& raster, uint32_t bx, uint32_t by, bool skipWhite) {
    const uint32_t y0 = by * 64;
    const uint32_t rows = std::min<uint32_t>(64, raster.height() - y0);
    // The bytes of a word beyond the stride belong to the next row.
    const uint64_t valid = ValidBitsFrom(bx * 64, lines_);
    std::array<uint64_t, 64> a{};
    uint64_t any = 0;
    for (uint32_t i = 0; i < rows; ++i) {
      a[i] = LoadWordBE(raster.row(y0 + i) + std::size_t{bx} * 8) & valid;
      any |= a[i];
    }
    if (skipWhite && any == 0) return;
    TransposeBlock(a);
    uint64_t* out = words_.data() + std::size_t{bx} * 64 * wordsPerLine_ + by;
    for (uint32_t c = 0; c < 64; ++c) out[std::size_t{c} * wordsPerLine_] = a[c];
  }

  void Store(MonoRaster& raster, uint32_t bx, uint32_t by) {
    std::array<uint64_t, 64> a;
    const uint64_t* in = words_.data() + std::size_t{bx} * 64 * wordsPerLine_ + by;
    for (uint32_t c = 0; c < 64; ++c) a[c] = in[std::size_t{c} * wordsPerLine_];
    TransposeBlock(a);
    const uint32_t y0 = by * 64;
    const uint32_t rows = std::min<uint32_t>(64, raster.height() - y0);
    for (uint32_t i = 0; i < rows; ++i) {
      // Lines beyond the stride are never set, so the bytes of the next row (or the spare
      // bytes) that this word covers are ORed with zero.
      uint8_t* p = raster.row(y0 + i) + std::size_t{bx} * 8;
      StoreWordBE(p, LoadWordBE(p) | a[i]);
    }
  }

  uint32_t lines_;
  uint32_t blockCols_;
  uint32_t wordsPerLine_;
  std::vector<uint64_t> words_;
  std::vector<uint8_t> changedHere_;   // set in this copy, not yet in the raster
  std::vector<uint8_t> changedThere_;  // set in the raster, not yet in this copy
};

template <class OnSet>
bool VerticalPass(ColumnCopy& columns, uint32_t width, uint32_t height, const Widening& w,
                  bool preferBefore, std::span<uint32_t> resume, OnSet&& onSet) {
  // The last row is never examined: it only ends every column.
  const uint32_t end = height - 1;
  const uint32_t lines = columns.lines();
  bool changed = false;
  // Columns left to right: a column's tests see the column to its left as this pass left it.
  for (uint32_t x = 0; x < lines; ++x) {
    if (resume[x] >= end) continue;
    const WordLine line = columns.Line(x);
    const WordLine left = x >= 1 ? columns.Line(x - 1) : WordLine{nullptr};
    // The right neighbour counts only inside the picture, never a spare column.
    const bool hasRight = x + 2 <= width;
    const WordLine right = hasRight ? columns.Line(x + 1) : WordLine{nullptr};
    changed |= WidenLine<LineKind::Column>(line, x >= 1 ? &left : nullptr,
                                           hasRight ? &right : nullptr, end, w, preferBefore,
                                           resume[x], [&](uint32_t y) {
                                             columns.MarkHere(x, y);
                                             onSet(x, y);
                                           });
  }
  return changed;
}

// Runs the passes of one routine call. Passes alternate their preference, and a pass depends
// only on the raster and its preference: once two passes in a row (one of each kind) change
// nothing, every later pass changes nothing either, so stopping there gives the same result.
template <class Pass>
void RunPasses(uint32_t minWidth, WideningSide side, Pass&& pass) {
  switch (side) {
    case WideningSide::AfterOnce:
      pass(false);
      return;
    case WideningSide::BeforeOnce:
      pass(true);
      return;
    case WideningSide::Alternating: {
      bool preferBefore = true;
      uint32_t quiet = 0;
      for (uint32_t i = 0; i < minWidth; ++i) {
        quiet = pass(preferBefore) ? 0 : quiet + 1;
        if (quiet == 2) return;
        preferBefore = !preferBefore;
      }
      return;
    }
  }
}

struct NoNotice {
  void operator()(uint32_t, uint32_t) const {}
};

}  // namespace

void WidenBlackHorizontal(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool exact,
                          bool off, WideningSide side) {
  if (minWidth < 2 || off) return;
  if (raster.width() == 0 || raster.height() == 0) return;
  const Widening w{minWidth, minGap, exact};
  std::vector<uint32_t> resume(raster.height(), 0);
  RunPasses(minWidth, side, [&](bool preferBefore) {
    return HorizontalPass(raster, w, preferBefore, resume, NoNotice{});
  });
}

void WidenBlackVertical(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool exact,
                        bool off, WideningSide side) {
  if (minWidth < 2 || off) return;
  // With one row there is no examined position.
  if (raster.width() == 0 || raster.height() < 2) return;
  const Widening w{minWidth, minGap, exact};
  ColumnCopy columns(raster);
  std::vector<uint32_t> resume(columns.lines(), 0);
  RunPasses(minWidth, side, [&](bool preferBefore) {
    return VerticalPass(columns, raster.width(), raster.height(), w, preferBefore, resume,
                        NoNotice{});
  });
  columns.WriteBack(raster);
}

void WidenBlackHV(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool horizontalOff,
                  bool verticalOff) {
  // Every routine call of the cycles would return at once.
  if (minWidth < 2 || (horizontalOff && verticalOff)) return;
  if (raster.width() == 0 || raster.height() == 0) return;
  const Widening w{minWidth, minGap, false};
  const bool vertical = !verticalOff && raster.height() >= 2;
  const bool horizontal = !horizontalOff;
  if (!vertical && !horizontal) return;

  std::vector<uint32_t> rowResume(raster.height(), 0);
  std::optional<ColumnCopy> columns;  // only when the vertical routine runs
  std::vector<uint32_t> columnResume;
  if (vertical) {
    columns.emplace(raster);
    columnResume.assign(columns->lines(), 0);
  }

  // A resume point depends only on its own line, so a line changed by the other direction
  // starts again from its beginning.
  auto verticalPass = [&](bool preferBefore) {
    const bool changed =
        VerticalPass(*columns, raster.width(), raster.height(), w, preferBefore, columnResume,
                     [&](uint32_t, uint32_t y) { rowResume[y] = 0; });
    if (changed && horizontal) columns->WriteBack(raster);
    return changed;
  };
  auto horizontalPass = [&](bool preferBefore) {
    if (!vertical) return HorizontalPass(raster, w, preferBefore, rowResume, NoNotice{});
    const bool changed = HorizontalPass(raster, w, preferBefore, rowResume,
                                        [&](uint32_t y, uint32_t x) {
                                          columns->MarkRaster(x, y);
                                          columnResume[x] = 0;
                                        });
    if (changed) columns->Refresh(raster);
    return changed;
  };

  // The calls repeat with a period of four (vertical and horizontal, preferring before, then
  // after). Four calls in a row that change nothing show the raster unchanged by each of the
  // four, so every later call changes nothing: stopping there gives the result of all cycles.
  // A call that is switched off changes nothing by definition.
  uint32_t quiet = 0;
  for (uint64_t cycle = 1; cycle <= minWidth; ++cycle) {
    const bool preferBefore = (cycle & 1) != 0;
    quiet = vertical && verticalPass(preferBefore) ? 0 : quiet + 1;
    if (quiet == 4) break;
    quiet = horizontal && horizontalPass(preferBefore) ? 0 : quiet + 1;
    if (quiet == 4) break;
  }
  if (vertical) columns->WriteBack(raster);
}

}  // namespace pcb
