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
  // The other direction adds pixels between passes (the alternating driver).
  bool crossed;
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
  void Clear(uint32_t p) const { words[p >> 6] &= ~(uint64_t{1} << (63 - (p & 63))); }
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

// Start of the black stretch that holds c, searching no lower than `low`.
template <class Line>
uint32_t StretchStart(const Line& line, uint32_t c, uint32_t low) {
  if (c <= low) return low;
  uint32_t j = c >> 6;
  const uint32_t lowWord = low >> 6;
  // The white positions below c in its word.
  uint64_t w = (c & 63) != 0 ? ~line.Word(j) & (~uint64_t{0} << (64 - (c & 63))) : 0;
  while (w == 0) {
    if (j == lowWord) return low;
    w = ~line.Word(--j);
  }
  return std::max<uint32_t>(j * 64 + 64 - static_cast<uint32_t>(std::countr_zero(w)), low);
}

template <class Line>
bool AnyBlack(const Line& line, uint32_t from, uint32_t end) {
  return NextBlack(line, from, end) < end;
}

// The diagonal contact test for a new pixel at p with its outer position q. Lines that do not
// exist are all white; an outer position that does not exist makes both outer pixels white,
// and then nothing can refuse. (Whenever the outer position exists the side one does.)
template <class Line>
bool DiagonalContactAllows(const Line& prev, const Line& next, uint32_t p, bool outerExists,
                           uint32_t q) {
  if (!outerExists) return true;
  return !((prev.Test(q) && !prev.Test(p)) || (next.Test(q) && !next.Test(p)));
}

// The rule for the before pixel of a row's end run: only an outer contact with both side
// pixels white refuses.
template <class Line>
bool RightEdgeAllows(const Line& prev, const Line& next, uint32_t p, bool outerExists,
                     uint32_t q) {
  if (!outerExists) return true;
  if (!prev.Test(q) && !next.Test(q)) return true;
  return prev.Test(p) || next.Test(p);
}

// One scan of one line over the positions [0, end), visiting only the runs that hold a
// candidate mark. Runs only ever grow, so a run that is as long as the minimum, or whose
// gaps on both usable sides are no wider than the minimum distance, never changes again; a
// run is marked while it may still grow, and a run that merges with others keeps a mark
// inside it. The scan sees the line as it was when the pass began (pixels are only added
// behind it), and a gap is measured against the current pixels, which gives exactly the
// previous end of the rules: one past the last black pixel before the run. `onSet(p)` hears
// of every pixel added. Returns whether the line changed; `marksLeft` tells whether any run of
// the line stays marked.
template <LineKind kKind, class Line, class OnSet>
bool WidenLine(const Line& line, const Line& prev, const Line& next, uint32_t end,
               const Widening& w, bool preferBefore, const WordLine& marks, bool& marksLeft,
               OnSet&& onSet) {
  const uint32_t d = w.minGap;  // below end: the caller skips passes that can add nothing
  bool changed = false;
  bool left = false;
  auto add = [&](uint32_t p) {
    line.Set(p);
    onSet(p);
    changed = true;
  };
  auto beforeAllows = [&](uint32_t s) {
    return DiagonalContactAllows(prev, next, s - 1, s >= 2, s >= 2 ? s - 2 : 0);
  };
  auto afterAllows = [&](uint32_t g) {
    return DiagonalContactAllows(prev, next, g, g + 1 < end, g + 1);
  };
  // The before pixel of a column run in row 0 would lie above the raster: its choice stands
  // (the run takes no after pixel) but nothing is written. Returns whether a pixel was set.
  auto addBefore = [&](uint32_t s) {
    if (s == 0) return false;
    add(s - 1);
    return true;
  };
  // Grown runs that are still short stay marked, at their new start.
  auto keep = [&](uint32_t start, uint32_t length) {
    if (length >= w.minWidth) return;
    marks.Set(start);
    left = true;
  };

  int64_t scanned = -1;  // end of the last run dealt with (its first white pixel)
  uint32_t from = 0;
  for (;;) {
    const uint32_t c = NextBlack(marks, from, end);
    if (c >= end) break;
    marks.Clear(c);
    from = c + 1;
    if (int64_t{c} < scanned) continue;  // inside the run just dealt with
    // The pixel at `scanned` may have been added in this pass; the scan saw it white.
    const uint32_t s = StretchStart(line, c, static_cast<uint32_t>(scanned + 1));
    const uint32_t g = NextWhite(line, c + 1, end);
    scanned = g;
    if (g - s >= w.minWidth) continue;
    // Gap before > d: no black pixel among the d + 1 positions before s; a column's first run
    // counts one pixel more.
    const uint32_t firstStart = kKind == LineKind::Row ? d + 1 : d;
    const bool beforeGap = s >= firstStart && !AnyBlack(line, s >= d + 1 ? s - d - 1 : 0, s);

    if (g == end) {  // end run: only the before pixel
      if (!beforeGap) continue;
      const bool allowed = kKind == LineKind::Row
                               ? RightEdgeAllows(prev, next, s - 1, s >= 2, s >= 2 ? s - 2 : 0)
                               : beforeAllows(s);
      const bool grew = allowed && addBefore(s);
      keep(grew ? s - 1 : s, g - s + (grew ? 1 : 0));
      continue;
    }

    bool afterGap;
    bool trailing = false;
    if constexpr (kKind == LineKind::Row) {
      // Inner and trailing runs of a row follow one rule; the trailing gap after is
      // (width - 1) - g, so the last position never counts as room.
      afterGap = g + d + 1 < end && !AnyBlack(line, g + 1, g + d + 1);
    } else {
      const uint32_t n = NextBlack(line, g + 1, end);
      trailing = n == end;
      afterGap = (trailing ? end : n) - g > d;
    }

    if (trailing) {
      // A column's trailing run only ever grows downwards, and not when the pass prefers the
      // before pixel and the contact rule would allow it.
      if (!afterGap) {
        // A pixel that the rows add below it would make it an inner run, free to grow
        // upwards; such a pixel marks only its own run.
        if (w.crossed && beforeGap) keep(s, g - s);
        continue;
      }
      const bool grew = !(preferBefore && beforeAllows(s)) && afterAllows(g);
      if (grew) add(g);
      keep(s, g - s + (grew ? 1 : 0));
      continue;
    }

    if (!beforeGap && !afterGap) continue;
    bool grewBefore = false;
    bool grewAfter = false;
    if (preferBefore) {
      if (beforeGap && beforeAllows(s)) {
        grewBefore = addBefore(s);
      } else if (!w.exact && afterGap && afterAllows(g)) {
        add(g);
        grewAfter = true;
      }
    } else {
      if (afterGap && afterAllows(g)) {
        add(g);
        grewAfter = true;
      } else if (!w.exact && beforeGap && beforeAllows(s)) {
        grewBefore = addBefore(s);
      }
    }
    keep(grewBefore ? s - 1 : s, g - s + (grewBefore ? 1 : 0) + (grewAfter ? 1 : 0));
  }
  marksLeft = left;
  return changed;
}

// One mark line per line of the raster (or of its turned copy), one bit per position.
class RunMarks {
 public:
  RunMarks(uint32_t lines, uint32_t length)
      : length_(length),
        wordsPerLine_((length + 63) / 64),
        words_(std::size_t{lines} * wordsPerLine_, 0),
        pending_(lines, 0) {}

  WordLine Line(uint32_t k) {
    return WordLine{words_.data() + std::size_t{k} * wordsPerLine_};
  }
  bool Pending(uint32_t k) const { return pending_[k] != 0; }
  void SetPending(uint32_t k, bool pending) { pending_[k] = pending ? 1 : 0; }
  // A pixel set by the other direction: the run that holds it must be looked at again. (The
  // last row, set by the rows, is no position of a column.)
  void Add(uint32_t k, uint32_t p) {
    if (p >= length_) return;
    Line(k).Set(p);
    pending_[k] = 1;
  }

  // Marks every run start of a line at the beginning of a call.
  template <class Bits>
  void Seed(uint32_t k, const Bits& line, uint32_t end) {
    const WordLine marks = Line(k);
    uint64_t carry = 0;  // the pixel before the word
    uint64_t any = 0;
    for (uint32_t j = 0; j * 64 < end; ++j) {
      const uint64_t b = line.Word(j) & ValidBitsFrom(j * 64, end);
      const uint64_t starts = b & ~((b >> 1) | (carry << 63));
      marks.words[j] = starts;
      any |= starts;
      carry = b & 1;
    }
    pending_[k] = any != 0 ? 1 : 0;
  }

 private:
  uint32_t length_;
  uint32_t wordsPerLine_;
  std::vector<uint64_t> words_;
  std::vector<uint8_t> pending_;
};

template <class OnSet>
bool HorizontalPass(MonoRaster& raster, const Widening& w, bool preferBefore, RunMarks& marks,
                    uint8_t* whiteRow, OnSet&& onSet) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  if (w.minGap >= width) return false;  // no gap can be wide enough
  bool changed = false;
  // Row by row downwards: a row's tests see the rows above as this pass left them.
  for (uint32_t y = 0; y < height; ++y) {
    if (!marks.Pending(y)) continue;
    const RowLine line{raster.row(y)};
    const RowLine above{y >= 1 ? raster.row(y - 1) : whiteRow};
    const RowLine below{y + 1 < height ? raster.row(y + 1) : whiteRow};
    bool left = false;
    changed |= WidenLine<LineKind::Row>(line, above, below, width, w, preferBefore,
                                        marks.Line(y), left, [&](uint32_t x) { onSet(y, x); });
    marks.SetPending(y, left);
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
        // One more line, always white, stands for the neighbours outside the picture.
        words_((std::size_t{blockCols_} * 64 + 1) * wordsPerLine_, 0),
        changedHere_(std::size_t{blockCols_} * wordsPerLine_, 0),
        changedThere_(changedHere_.size(), 0) {
    for (uint32_t by = 0; by < wordsPerLine_; ++by) {
      for (uint32_t bx = 0; bx < blockCols_; ++bx) Load(raster, bx, by, true);
    }
  }

  uint32_t lines() const { return lines_; }
  WordLine Line(uint32_t x) { return WordLine{words_.data() + std::size_t{x} * wordsPerLine_}; }
  WordLine White() { return Line(blockCols_ * 64); }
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
                  bool preferBefore, RunMarks& marks, OnSet&& onSet) {
  // The last row is never examined: it only ends every column.
  const uint32_t end = height - 1;
  if (w.minGap >= end) return false;  // no gap can be wide enough
  const uint32_t lines = columns.lines();
  const WordLine white = columns.White();
  bool changed = false;
  // Columns left to right: a column's tests see the column to its left as this pass left it.
  for (uint32_t x = 0; x < lines; ++x) {
    if (!marks.Pending(x)) continue;
    const WordLine line = columns.Line(x);
    const WordLine left = x >= 1 ? columns.Line(x - 1) : white;
    // The right neighbour counts only inside the picture, never a spare column.
    const WordLine right = x + 2 <= width ? columns.Line(x + 1) : white;
    bool marksLeft = false;
    changed |= WidenLine<LineKind::Column>(line, left, right, end, w, preferBefore,
                                           marks.Line(x), marksLeft, [&](uint32_t y) {
                                             columns.MarkHere(x, y);
                                             onSet(x, y);
                                           });
    marks.SetPending(x, marksLeft);
  }
  return changed;
}

RunMarks RowMarks(const MonoRaster& raster) {
  RunMarks marks(raster.height(), raster.width());
  for (uint32_t y = 0; y < raster.height(); ++y) {
    marks.Seed(y, RowLine{const_cast<uint8_t*>(raster.row(y))}, raster.width());
  }
  return marks;
}

RunMarks ColumnMarks(ColumnCopy& columns, uint32_t height) {
  RunMarks marks(columns.lines(), height - 1);
  for (uint32_t x = 0; x < columns.lines(); ++x) marks.Seed(x, columns.Line(x), height - 1);
  return marks;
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
  const Widening w{minWidth, minGap, exact, false};
  RunMarks marks = RowMarks(raster);
  std::vector<uint8_t> whiteRow(raster.stride() + MonoRaster::kSpareBytes, 0);
  RunPasses(minWidth, side, [&](bool preferBefore) {
    return HorizontalPass(raster, w, preferBefore, marks, whiteRow.data(), NoNotice{});
  });
}

void WidenBlackVertical(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool exact,
                        bool off, WideningSide side) {
  if (minWidth < 2 || off) return;
  // With one row there is no examined position.
  if (raster.width() == 0 || raster.height() < 2) return;
  const Widening w{minWidth, minGap, exact, false};
  ColumnCopy columns(raster);
  RunMarks marks = ColumnMarks(columns, raster.height());
  RunPasses(minWidth, side, [&](bool preferBefore) {
    return VerticalPass(columns, raster.width(), raster.height(), w, preferBefore, marks,
                        NoNotice{});
  });
  columns.WriteBack(raster);
}

void WidenBlackHV(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool horizontalOff,
                  bool verticalOff) {
  // Every routine call of the cycles would return at once.
  if (minWidth < 2 || (horizontalOff && verticalOff)) return;
  if (raster.width() == 0 || raster.height() == 0) return;
  const Widening w{minWidth, minGap, false, true};
  const bool vertical = !verticalOff && raster.height() >= 2;
  const bool horizontal = !horizontalOff;
  if (!vertical && !horizontal) return;

  RunMarks rowMarks = RowMarks(raster);
  std::vector<uint8_t> whiteRow(raster.stride() + MonoRaster::kSpareBytes, 0);
  std::optional<ColumnCopy> columns;  // only when the vertical routine runs
  std::optional<RunMarks> columnMarks;
  if (vertical) {
    columns.emplace(raster);
    columnMarks.emplace(ColumnMarks(*columns, raster.height()));
  }

  // A pixel added by one direction marks its run for the other.
  auto verticalPass = [&](bool preferBefore) {
    const bool changed =
        VerticalPass(*columns, raster.width(), raster.height(), w, preferBefore, *columnMarks,
                     [&](uint32_t x, uint32_t y) { rowMarks.Add(y, x); });
    if (changed && horizontal) columns->WriteBack(raster);
    return changed;
  };
  auto horizontalPass = [&](bool preferBefore) {
    if (!vertical) {
      return HorizontalPass(raster, w, preferBefore, rowMarks, whiteRow.data(), NoNotice{});
    }
    const bool changed = HorizontalPass(raster, w, preferBefore, rowMarks, whiteRow.data(),
                                        [&](uint32_t y, uint32_t x) {
                                          columns->MarkRaster(x, y);
                                          columnMarks->Add(x, y);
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
