#include "filters/black_widening.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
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

constexpr uint64_t kTopBit = uint64_t{1} << 63;

// The fewest dots a Bits() window holds.
constexpr uint32_t kWindow = 57;

// A raster row: bytes, leftmost dot in the most significant bit. Loads past the row end read
// the next row or the spare bytes; callers mask or clip by position.
struct RowLine {
  uint8_t* bytes;
  uint64_t Word(uint32_t j) const { return LoadWordBE(bytes + std::size_t{j} * 8); }
  // At least kWindow dots from p on, p in the top bit.
  uint64_t Bits(uint32_t p) const { return LoadWordBE(bytes + (p >> 3)) << (p & 7); }
  void Set(uint32_t p) const { SetPixel(bytes, p); }
};

// A column of the turned copy, or a line of cross marks: native words, position 0 in the top
// bit. Bits() reads one word past the one it starts in; the buffers hold a spare word.
struct WordLine {
  uint64_t* words;
  uint64_t Word(uint32_t j) const { return words[j]; }
  uint64_t Bits(uint32_t p) const {
    const uint32_t j = p >> 6;
    const uint32_t r = p & 63;
    return (words[j] << r) | ((words[j + 1] >> 1) >> (63 - r));
  }
  void Set(uint32_t p) const { words[p >> 6] |= kTopBit >> (p & 63); }
};

// First black position in [from, end), or end.
template <class Line>
[[gnu::noinline]] uint32_t NextBlack(const Line& line, uint32_t from, uint32_t end) {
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
[[gnu::noinline]] uint32_t NextWhite(const Line& line, uint32_t from, uint32_t end) {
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

// Start of the black stretch that holds the black position c.
template <class Line>
[[gnu::noinline]] uint32_t StretchStart(const Line& line, uint32_t c) {
  uint32_t j = c >> 6;
  // The white positions below c in its word.
  uint64_t w = (c & 63) != 0 ? ~line.Word(j) & (~uint64_t{0} << (64 - (c & 63))) : 0;
  while (w == 0) {
    if (j == 0) return 0;
    w = ~line.Word(--j);
  }
  return j * 64 + 64 - static_cast<uint32_t>(std::countr_zero(w));
}

// End (first white position, at most end) of the black stretch that holds c. This and the
// window tests below sit in the innermost loop: their common case is forced inline there
// (the compiler's estimate keeps them apart otherwise), their rare long scans are not.
template <class Line>
[[gnu::always_inline]] inline uint32_t StretchEnd(const Line& line, uint32_t c, uint32_t end) {
  const uint32_t lead = static_cast<uint32_t>(std::countl_zero(~line.Bits(c)));
  if (lead < kWindow) return std::min(c + lead, end);
  return NextWhite(line, c + kWindow, end);
}

// Whether the `count` positions from `from` on are all white.
template <class Line>
[[gnu::always_inline]] inline bool WhiteAhead(const Line& line, uint32_t from, uint32_t count) {
  if (count <= kWindow) return ((line.Bits(from) >> 1) >> (63 - count)) == 0;
  return NextBlack(line, from, from + count) == from + count;
}

// Two neighbour dots at p and p + 1, p in bit 1.
template <class Line>
[[gnu::always_inline]] inline uint32_t Pair(const Line& line, uint32_t p) {
  return static_cast<uint32_t>(line.Bits(p) >> 62);
}

// The runs of a line that may still grow, as a list of positions (one inside each run, at
// its start unless runs merged), and what else a scan of the line needs to know. Runs only
// ever grow, so a run that is as long as the minimum, or whose gaps on both usable sides are
// no wider than the minimum distance, never changes again and leaves the list; a run that
// merges with others keeps the entry of the first. A line starts to be scanned whole.
struct LineRuns {
  enum State : uint8_t { kNone, kListed, kWhole };
  uint32_t offset = 0;    // into the shared pool of entries
  uint32_t capacity = 0;  // the runs of the line's first scan
  uint32_t count = 0;
  uint32_t lastBlack = 0;  // the last black position as the pass found the line
  State state = kWhole;
  bool placed = false;   // whether the line has its room in the pool
  bool crossed = false;  // whether the other direction added pixels to it
};

// A listed run: its first position and the one after its last as the previous pass left it.
struct RunEntry {
  uint16_t start;
  uint16_t stop;
};

// What a scan of a line leaves for its list.
struct LineScan {
  bool changed;
  uint32_t kept;  // entries written
  uint32_t runs;  // runs seen by a whole scan
};

// One scan of one line over the positions [0, end): every run when the line is to be scanned
// whole, else the listed ones. Pixels are only added behind the scan, so it finds the runs
// as the pass found the line, except that a run's start is never traced back over the after
// pixel just added to the run before. The previous end of the rules is one past the last
// black pixel before the run as the line now is, so the gap before is read from the line.
//
// The listed runs are read from `listed`, and pixels that the other direction added are
// marked in `cross` (when the line is crossed); both are visited in position order. Kept
// entries go to `entries`, which holds `room` of them and one slot more: the list itself, as
// an entry kept is never written ahead of the one read, unless the line is scanned whole or
// crossed. `adds` collects the pixels added, for `onAdd(p)` to hear of once the line is done.
template <LineKind kKind, bool kCrossing, class Line, class OnAdd>
LineScan WidenLine(const Line& line, const Line& prev, const Line& next, uint32_t end,
                   const Widening& w, bool preferBefore, LineRuns& runs, const RunEntry* listed,
                   const WordLine& cross, RunEntry* entries, uint32_t room, uint32_t* adds,
                   OnAdd&& onAdd) {
  const uint32_t d = w.minGap;  // below end: the caller skips passes that can add nothing
  // A column's first run counts one pixel more of gap before it than a row's.
  const uint32_t firstStart = kKind == LineKind::Row ? d + 1 : d;
  uint32_t kept = 0;
  uint32_t added = 0;
  int64_t scanned = -1;                 // end of the last run dealt with
  int64_t lastAfter = -int64_t{d} - 2;  // the last after pixel added in this scan

  // Appending without branches: a refused entry is written and then overwritten; the spare
  // slot takes the writes past a full list.
  auto keep = [&](uint32_t start, uint32_t stop, bool canGrow) {
    entries[std::min(kept, room)] = {static_cast<uint16_t>(start), static_cast<uint16_t>(stop)};
    kept += canGrow && stop - start < w.minWidth ? 1 : 0;
  };
  auto add = [&](uint32_t p, bool really) {
    if (!really) return;
    line.Set(p);
    adds[added++] = p;
  };
  // DiagonalContactRule at s - 1 with the outer position s - 2: refused by "10".
  auto beforeAllows = [&](uint32_t s) {
    const uint32_t q = s >= 2 ? s - 2 : 0;
    return s < 2 || (Pair(prev, q) != 2 && Pair(next, q) != 2);
  };
  // At g with the outer position g + 1: refused by "01".
  auto afterAllows = [&](uint32_t g) {
    return g + 1 >= end || (Pair(prev, g) != 1 && Pair(next, g) != 1);
  };

  // The run [s, g); `trailing` tells a column's run with only white after it. (Inlined into
  // both loops below: as a call it costs a fifth more.)
  auto visitRun = [&](uint32_t s, uint32_t g, bool trailing) __attribute__((always_inline)) {
    if (g - s >= w.minWidth) return;

    // Gap before > d: none of the d + 1 positions before s is black.
    const uint32_t from = s >= d + 1 ? s - d - 1 : 0;
    const bool beforeGap =
        s >= firstStart && int64_t{from} > lastAfter && WhiteAhead(line, from, s - from);

    if (g == end) {  // an end run takes only its before pixel
      bool allowed;
      if constexpr (kKind == LineKind::Row) {
        // RightEdgeRule: refused only by an outer contact with both side pixels white.
        const uint32_t q = s >= 2 ? s - 2 : 0;
        allowed = s < 2 || (Pair(prev, q) | Pair(next, q)) != 2;
      } else {
        allowed = beforeAllows(s);
      }
      // A column run from row 0 would take row -1, which the raster lacks: nothing is
      // written. (A row's first run has no gap before it there.)
      const bool wrote = beforeGap && allowed && s > 0;
      add(s - 1, wrote);
      keep(wrote ? s - 1 : s, g, beforeGap);
      return;
    }

    // Inner and trailing runs of a row follow one rule; a trailing gap after is
    // (width - 1) - g. A column's gap after is n - g, or (height - 1) - g when trailing.
    const uint32_t reach = kKind == LineKind::Row ? g + d + 1 : g + d;
    const bool afterGap = reach < end && WhiteAhead(line, g + 1, d);

    if (kKind == LineKind::Column && trailing) {
      // A column's trailing run only grows downwards, and not when the pass prefers the
      // before pixel and the contact rule would allow that one.
      const bool grew = afterGap && !(preferBefore && beforeAllows(s)) && afterAllows(g);
      add(g, grew);
      lastAfter = grew ? g : lastAfter;
      // Rows adding a pixel below it would make it an inner run, free to grow upwards.
      keep(s, grew ? g + 1 : g, afterGap || (kCrossing && beforeGap));
      return;
    }

    const bool canBefore = beforeGap && beforeAllows(s);
    const bool canAfter = afterGap && afterAllows(g);
    bool before;
    bool after;
    if (preferBefore) {
      before = canBefore;
      after = !canBefore && !w.exact && canAfter;
    } else {
      after = canAfter;
      before = !canAfter && !w.exact && canBefore;
    }
    // The before pixel of a column run from row 0 is chosen but not written, as above.
    const bool wrote = before && s > 0;
    add(s - 1, wrote);
    add(g, after);
    lastAfter = after ? g : lastAfter;
    keep(wrote ? s - 1 : s, after ? g + 1 : g, beforeGap || afterGap);
  };

  uint32_t seen = 0;
  if (runs.state == LineRuns::kWhole) {
    uint32_t s = NextBlack(line, 0, end);
    while (s < end) {
      const uint32_t g = StretchEnd(line, s, end);
      const uint32_t n = NextBlack(line, g + 1, end);
      runs.lastBlack = g - 1;
      ++seen;
      visitRun(s, g, n == end);
      s = n;
    }
  } else {
    const uint32_t pastLast = runs.lastBlack + 1;
    const uint32_t count = runs.count;
    uint32_t i = 0;
    uint32_t x = kCrossing && runs.crossed ? NextBlack(cross, 0, end) : end;
    for (;;) {
      uint32_t c;
      uint32_t known;  // a black position of the run, as far right as is known
      if (i < count && (!kCrossing || listed[i].start <= x)) {
        c = listed[i].start;
        known = listed[i].stop - 1u;
        ++i;
      } else if (kCrossing && x < end) {
        c = x;
        known = x;
        x = NextBlack(cross, x + 1, end);
      } else {
        break;
      }
      if (int64_t{c} < scanned) continue;  // inside the run just dealt with
      // An entry mostly holds its run as it is; it can only have grown by merging.
      const uint32_t s =
          c == 0 || (line.Bits(c - 1) >> 63) == 0
              ? c
              : std::max<uint32_t>(StretchStart(line, c), static_cast<uint32_t>(scanned + 1));
      const uint32_t g = StretchEnd(line, known, end);
      scanned = g;
      visitRun(s, g, g == pastLast);
    }
  }
  if (kCrossing && runs.crossed) std::fill_n(cross.words, (end + 63) / 64, uint64_t{0});

  for (uint32_t i = 0; i < added; ++i) {
    onAdd(adds[i]);
  }
  return LineScan{added != 0, kept, seen};
}

// The run lists of all lines of the raster (or of its turned copy), in one pool. A line gets
// its room at its first scan, which is whole and in line order: as many entries as it had
// runs, as runs only merge. Only pixels that the other direction adds can make more; a line
// whose runs then no longer fit is scanned whole.
class RunLists {
 public:
  // `crossing`: the other direction adds pixels between passes, which are then marked.
  RunLists(uint32_t lines, uint32_t length, bool crossing)
      : length_(length),
        wordsPerLine_((length + 63) / 64),
        runs_(lines),
        scratch_(std::size_t{length} / 2 + 2),
        adds_(std::size_t{length} + 2, 0),
        cross_(crossing ? std::size_t{lines} * wordsPerLine_ : 0, 0) {
    // Room for a run every 64 positions; busier pictures make the pool grow during the first
    // pass.
    entries_.reserve(std::size_t{lines} * (wordsPerLine_ + 1));
  }

  bool Pending(uint32_t k) const { return runs_[k].state != LineRuns::kNone; }
  LineRuns& Runs(uint32_t k) { return runs_[k]; }
  uint32_t* Adds() { return adds_.data(); }
  const RunEntry* Listed(uint32_t k) const { return entries_.data() + runs_[k].offset; }
  WordLine Cross(uint32_t k) {
    return WordLine{cross_.empty() ? nullptr : cross_.data() + std::size_t{k} * wordsPerLine_};
  }

  // Where a scan of line k writes its entries, and how many fit.
  RunEntry* Entries(uint32_t k) {
    return Apart(k) ? scratch_.data() : entries_.data() + runs_[k].offset;
  }
  uint32_t Room(uint32_t k) const {
    return Apart(k) ? static_cast<uint32_t>(scratch_.size() - 1) : runs_[k].capacity;
  }

  void Finish(uint32_t k, const LineScan& scan) {
    LineRuns& runs = runs_[k];
    const bool apart = Apart(k);
    runs.crossed = false;
    if (runs.state == LineRuns::kWhole && !runs.placed) {
      runs.offset = static_cast<uint32_t>(entries_.size());
      runs.capacity = scan.runs;
      runs.placed = true;
      entries_.resize(entries_.size() + scan.runs);
    }
    if (apart) {
      if (scan.kept > runs.capacity) {
        runs.state = LineRuns::kWhole;
        return;
      }
      std::copy_n(scratch_.begin(), scan.kept, entries_.begin() + runs.offset);
    }
    runs.count = scan.kept;
    runs.state = scan.kept != 0 ? LineRuns::kListed : LineRuns::kNone;
  }

  // A pixel set by the other direction may start or join any run; its mark brings the run
  // back. (The last row, set by the rows, is no position of a column.)
  void Touch(uint32_t k, uint32_t p) {
    if (p >= length_) return;
    cross_[std::size_t{k} * wordsPerLine_ + (p >> 6)] |= kTopBit >> (p & 63);
    LineRuns& runs = runs_[k];
    runs.crossed = true;
    runs.lastBlack = std::max(runs.lastBlack, p);
    if (runs.state == LineRuns::kNone) runs.state = LineRuns::kListed;
  }

 private:
  // Whether a scan of line k collects its entries apart from its list.
  bool Apart(uint32_t k) const { return runs_[k].state == LineRuns::kWhole || runs_[k].crossed; }

  uint32_t length_;
  uint32_t wordsPerLine_;
  std::vector<LineRuns> runs_;
  std::vector<RunEntry> entries_;
  std::vector<RunEntry> scratch_;  // the entries of a scan made apart from the list
  std::vector<uint32_t> adds_;
  std::vector<uint64_t> cross_;  // pixels the other direction added, per line
};

// kCrossing: the other direction adds pixels between passes (the alternating driver).
template <bool kCrossing, class OnSet>
bool HorizontalPass(MonoRaster& raster, const Widening& w, bool preferBefore, RunLists& lists,
                    uint8_t* whiteRow, OnSet&& onSet) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  if (w.minGap >= width) return false;  // no gap can be wide enough
  bool changed = false;
  // Row by row downwards: a row's tests see the rows above as this pass left them.
  for (uint32_t y = 0; y < height; ++y) {
    if (!lists.Pending(y)) continue;
    const RowLine line{raster.row(y)};
    const RowLine above{y >= 1 ? raster.row(y - 1) : whiteRow};
    const RowLine below{y + 1 < height ? raster.row(y + 1) : whiteRow};
    const LineScan scan = WidenLine<LineKind::Row, kCrossing>(
        line, above, below, width, w, preferBefore, lists.Runs(y), lists.Listed(y), lists.Cross(y),
        lists.Entries(y), lists.Room(y), lists.Adds(), [&](uint32_t x) { onSet(y, x); });
    lists.Finish(y, scan);
    changed |= scan.changed;
  }
  return changed;
}

// The raster turned so that every bit column (spare ones included) is a line of words, with
// a change mark per 64 × 64 block so that only touched blocks go back.
class ColumnCopy {
 public:
  explicit ColumnCopy(const MonoRaster& raster)
      : lines_(raster.stride() * 8),
        blockCols_((lines_ + 63) / 64),
        wordsPerLine_((raster.height() + 63) / 64),
        // One more line, always white, stands for the neighbours outside the picture, and a
        // spare word ends the buffer for the window loads.
        words_((std::size_t{blockCols_} * 64 + 1) * wordsPerLine_ + 1, 0),
        changedHere_(std::size_t{blockCols_} * wordsPerLine_, 0),
        changedThere_(changedHere_.size(), 0) {
    for (uint32_t by = 0; by < wordsPerLine_; ++by) {
      for (uint32_t bx = 0; bx < blockCols_; ++bx) Load(raster, bx, by, true);
    }
  }

  uint32_t lines() const { return lines_; }
  WordLine Line(uint32_t x) { return WordLine{words_.data() + std::size_t{x} * wordsPerLine_}; }
  WordLine White() { return Line(blockCols_ * 64); }
  // Word j of column x changed here, or dot (x, y) of the raster changed there.
  void MarkHere(uint32_t x, uint32_t j) {
    changedHere_[std::size_t{j} * blockCols_ + (x >> 6)] = 1;
  }
  void MarkRaster(uint32_t x, uint32_t y) {
    changedThere_[std::size_t{y >> 6} * blockCols_ + (x >> 6)] = 1;
  }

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
    TransposeBlock64(a);
    uint64_t* out = words_.data() + std::size_t{bx} * 64 * wordsPerLine_ + by;
    for (uint32_t c = 0; c < 64; ++c) out[std::size_t{c} * wordsPerLine_] = a[c];
  }

  void Store(MonoRaster& raster, uint32_t bx, uint32_t by) {
    std::array<uint64_t, 64> a;
    const uint64_t* in = words_.data() + std::size_t{bx} * 64 * wordsPerLine_ + by;
    for (uint32_t c = 0; c < 64; ++c) a[c] = in[std::size_t{c} * wordsPerLine_];
    TransposeBlock64(a);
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

template <bool kCrossing, class OnSet>
bool VerticalPass(ColumnCopy& columns, uint32_t width, uint32_t height, const Widening& w,
                  bool preferBefore, RunLists& lists, OnSet&& onSet) {
  // The last row is never examined: it only ends every column.
  const uint32_t end = height - 1;
  if (w.minGap >= end) return false;  // no gap can be wide enough
  const uint32_t lines = columns.lines();
  const WordLine white = columns.White();
  bool changed = false;
  // Columns left to right: a column's tests see the column to its left as this pass left it.
  for (uint32_t x = 0; x < lines; ++x) {
    if (!lists.Pending(x)) continue;
    const WordLine line = columns.Line(x);
    const WordLine left = x >= 1 ? columns.Line(x - 1) : white;
    // The right neighbour counts only inside the picture, never a spare column.
    const WordLine right = x + 2 <= width ? columns.Line(x + 1) : white;
    LineRuns& runs = lists.Runs(x);
    const LineScan scan = WidenLine<LineKind::Column, kCrossing>(
        line, left, right, end, w, preferBefore, runs, lists.Listed(x), lists.Cross(x),
        lists.Entries(x), lists.Room(x), lists.Adds(), [&](uint32_t y) {
          columns.MarkHere(x, y >> 6);
          runs.lastBlack = std::max(runs.lastBlack, y);
          onSet(x, y);
        });
    lists.Finish(x, scan);
    changed |= scan.changed;
  }
  return changed;
}

RunLists RowLists(const MonoRaster& raster, bool crossing) {
  return RunLists(raster.height(), raster.width(), crossing);
}

RunLists ColumnLists(const ColumnCopy& columns, uint32_t height, bool crossing) {
  return RunLists(columns.lines(), height - 1, crossing);
}

// Runs the passes of one routine call. Passes alternate their preference, and a pass depends
// only on the raster and its preference: once two passes in a row (one of each kind) change
// nothing, every later pass changes nothing either, so stopping there gives the same result.
// Returns whether any pass changed the raster.
template <class Pass>
bool RunPasses(uint32_t minWidth, WideningSide side, Pass&& pass) {
  switch (side) {
    case WideningSide::AfterOnce:
      return pass(false);
    case WideningSide::BeforeOnce:
      return pass(true);
    case WideningSide::Alternating: {
      bool preferBefore = true;
      bool changed = false;
      uint32_t quiet = 0;
      for (uint32_t i = 0; i < minWidth; ++i) {
        const bool passChanged = pass(preferBefore);
        changed |= passChanged;
        quiet = passChanged ? 0 : quiet + 1;
        if (quiet == 2) break;
        preferBefore = !preferBefore;
      }
      return changed;
    }
  }
  return false;
}

struct NoNotice {
  void operator()(uint32_t, uint32_t) const {}
};

}  // namespace

bool WidenBlackHorizontal(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool exact,
                          bool off, WideningSide side) {
  if (minWidth < 2 || off) return false;
  if (raster.width() == 0 || raster.height() == 0) return false;
  const Widening w{minWidth, minGap, exact};
  RunLists lists = RowLists(raster, false);
  std::vector<uint8_t> whiteRow(raster.stride() + MonoRaster::kSpareBytes, 0);
  return RunPasses(minWidth, side, [&](bool preferBefore) {
    return HorizontalPass<false>(raster, w, preferBefore, lists, whiteRow.data(), NoNotice{});
  });
}

bool WidenBlackVertical(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool exact,
                        bool off, WideningSide side) {
  if (minWidth < 2 || off) return false;
  // With one row there is no examined position.
  if (raster.width() == 0 || raster.height() < 2) return false;
  const Widening w{minWidth, minGap, exact};
  ColumnCopy columns(raster);
  RunLists lists = ColumnLists(columns, raster.height(), false);
  const bool changed = RunPasses(minWidth, side, [&](bool preferBefore) {
    return VerticalPass<false>(columns, raster.width(), raster.height(), w, preferBefore, lists,
                               NoNotice{});
  });
  columns.WriteBack(raster);
  return changed;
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

  RunLists rowLists = RowLists(raster, vertical);
  std::vector<uint8_t> whiteRow(raster.stride() + MonoRaster::kSpareBytes, 0);
  std::optional<ColumnCopy> columns;  // only when the vertical routine runs
  std::optional<RunLists> columnLists;
  if (vertical) {
    columns.emplace(raster);
    columnLists.emplace(ColumnLists(*columns, raster.height(), horizontal));
  }

  // A pixel added by one direction marks its run for the other.
  auto verticalPass = [&](bool preferBefore) {
    const bool changed =
        VerticalPass<true>(*columns, raster.width(), raster.height(), w, preferBefore, *columnLists,
                           [&](uint32_t x, uint32_t y) { rowLists.Touch(y, x); });
    if (changed && horizontal) columns->WriteBack(raster);
    return changed;
  };
  auto horizontalPass = [&](bool preferBefore) {
    if (!vertical) {
      return HorizontalPass<false>(raster, w, preferBefore, rowLists, whiteRow.data(), NoNotice{});
    }
    const bool changed = HorizontalPass<true>(raster, w, preferBefore, rowLists, whiteRow.data(),
                                              [&](uint32_t y, uint32_t x) {
                                                columns->MarkRaster(x, y);
                                                columnLists->Touch(x, y);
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
