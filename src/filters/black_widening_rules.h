#pragma once
// The rules of the black widening: how one scan of one line (a raster row, or a column of the
// transposed copy) finds its runs and lengthens the short ones, the run lists that let later
// passes skip what can no longer change, and a pass over all rows or all columns. The
// drivers (black_widening.cpp in order, black_widening_ahead.cpp on all cores) run the passes.
// Everything here sits in the innermost loops and is read by both drivers, so it lives in
// this header.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "filters/black_widening.h"
#include "raster/bit_words.h"
#include "raster/mono_raster.h"
#include "raster/transposed_raster.h"

namespace pcb::widening {

struct Widening {
  uint32_t minWidth;
  uint32_t minGap;
  bool exact;
};

// Rows and columns share the scheme of a line scan but differ at the ends of a line.
enum class LineKind : uint8_t { Row, Column };

inline constexpr uint64_t kTopBit = uint64_t{1} << 63;

// The fewest dots a Bits() window holds.
inline constexpr uint32_t kWindow = 57;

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

// The tests of a new pixel against the black of the neighbour lines, by the pair of positions
// they read there: the outer position and the new pixel's for a before pixel (refused by "10"),
// the new pixel's and the outer one for an after pixel (refused by "01"), and the before pixel
// of a run at the end of a row, refused only when neither neighbour is black beside it.
enum class ContactTest : uint8_t { Before, After, RowEnd };

template <ContactTest kTest, class Line>
[[gnu::always_inline]] inline bool MakesNoCornerContact(const Line& prev, const Line& next,
                                                        uint32_t p) {
  if constexpr (kTest == ContactTest::Before) {
    return Pair(prev, p) != 2 && Pair(next, p) != 2;
  } else if constexpr (kTest == ContactTest::After) {
    return Pair(prev, p) != 1 && Pair(next, p) != 1;
  } else {
    return (Pair(prev, p) | Pair(next, p)) != 2;
  }
}

// Scans that keep no record of their contact tests.
struct NoContactNotes {
  static constexpr bool kActive = false;
  void Note(ContactTest, uint32_t, bool) {}
};

// The contact tests of a scan whose outcome steered it, in order: position, test and outcome
// in one word. A scan makes at most two per run, so the buffer holds one per position and two
// more.
struct ContactNotes {
  static constexpr bool kActive = true;
  uint32_t* notes;
  uint32_t count = 0;
  void Note(ContactTest test, uint32_t p, bool outcome) {
    notes[count++] = p << 3 | static_cast<uint32_t>(test) << 1 | uint32_t{outcome};
  }
};

// Whether a noted test comes out as it did, read on the given neighbour lines.
template <class Line>
bool NoteHolds(uint32_t note, const Line& prev, const Line& next) {
  const uint32_t p = note >> 3;
  bool outcome = false;
  switch (static_cast<ContactTest>((note >> 1) & 3)) {
    case ContactTest::Before:
      outcome = MakesNoCornerContact<ContactTest::Before>(prev, next, p);
      break;
    case ContactTest::After:
      outcome = MakesNoCornerContact<ContactTest::After>(prev, next, p);
      break;
    case ContactTest::RowEnd:
      outcome = MakesNoCornerContact<ContactTest::RowEnd>(prev, next, p);
      break;
  }
  return outcome == ((note & 1) != 0);
}

// A listed run: its first position and the one after its last as the previous pass left it.
struct RunEntry {
  uint16_t start;
  uint16_t stop;
};

// The runs of a line that may still grow, as a list of positions (one inside each run, at
// its start unless runs merged), and what else a scan of the line needs to know. Runs only
// ever grow, so a run that is as long as the minimum, or whose gaps on both usable sides are
// no wider than the minimum distance, never changes again and leaves the list; a run that
// merges with others keeps the entry of the first. A line starts to be scanned whole.
struct LineRuns {
  enum State : uint8_t { kNone, kListed, kWhole };
  RunEntry* entries = nullptr;  // the line's room in the pool
  uint32_t capacity = 0;  // the runs of the line's first scan
  uint32_t count = 0;
  uint32_t lastBlack = 0;  // the last black position as the pass found the line
  State state = kWhole;
  bool placed = false;   // whether the line has its room in the pool
  bool crossed = false;  // whether the other direction added pixels to it
};

// What a scan of a line leaves for its list.
struct LineScan {
  bool changed;
  uint32_t kept;  // entries written
  uint32_t runs;  // runs seen by a whole scan
};

// A line and its two neighbour lines (white stand-ins where the picture has none).
template <class Line>
struct LineAndNeighbours {
  Line line;
  Line prev;
  Line next;
};

// What a scan of one line reads and writes besides the pixels: the line's run list, the
// entries it reads (`listed`) and the ones it keeps (`entries`, `room` of them and one slot
// more), the marks of pixels that the other direction added (`cross`, read only when the line
// is crossed), and the buffer that collects the pixels it adds.
struct LineBooks {
  LineRuns& runs;
  const RunEntry* listed;
  WordLine cross;
  RunEntry* entries;
  uint32_t room;
  uint32_t* adds;
};

// One scan of one line over the positions [0, end). Pixels are only added behind the scan,
// so it finds the runs as the pass found the line, except that a run's start is never traced
// back over the after pixel just added to the run before. The previous end of a run is one
// past the last black pixel before it as the line now is, so the gap before is read from the
// line. The methods that sit in the innermost loop are forced inline: as calls they cost a
// fifth more.
template <LineKind kKind, bool kCrossing, class Line, class Notes = NoContactNotes>
class LineWidener {
 public:
  LineWidener(const LineAndNeighbours<Line>& lines, uint32_t end, const Widening& w,
              bool preferBefore, const LineBooks& books, Notes notes = Notes{})
      : line_(lines.line),
        prev_(lines.prev),
        next_(lines.next),
        end_(end),
        w_(w),
        d_(w.minGap),
        preferBefore_(preferBefore),
        books_(books),
        notes_(notes),
        windowed_(uint64_t{w.minGap} * 2 + w.minWidth + 3 <= kWindow),
        lastAfter_(-int64_t{w.minGap} - 2) {}

  // Every run of the line, found from its start.
  void ScanWhole() {
    uint32_t s = NextBlack(line_, 0, end_);
    while (s < end_) {
      const uint32_t g = StretchEnd(line_, s, end_);
      const uint32_t n = NextBlack(line_, g + 1, end_);
      books_.runs.lastBlack = g - 1;
      ++seen_;
      VisitRun(s, g, n == end_);
      s = n;
    }
  }

  // The listed runs, merged in position order with the pixels the other direction marked.
  // An entry never is written ahead of the one read, unless the line is crossed.
  void ScanListed() {
    const LineRuns& runs = books_.runs;
    const uint32_t pastLast = runs.lastBlack + 1;
    const uint32_t count = runs.count;
    const RunEntry* listed = books_.listed;
    const WordLine& cross = books_.cross;
    int64_t scanned = -1;  // end of the last run dealt with
    uint32_t i = 0;
    uint32_t x = kCrossing && runs.crossed ? NextBlack(cross, 0, end_) : end_;
    for (;;) {
      uint32_t c;
      uint32_t known;  // a black position of the run, as far right as is known
      if (i < count && (!kCrossing || listed[i].start <= x)) {
        c = listed[i].start;
        known = listed[i].stop - 1u;
        ++i;
      } else if (kCrossing && x < end_) {
        c = x;
        known = x;
        x = NextBlack(cross, x + 1, end_);
      } else {
        break;
      }
      if (int64_t{c} < scanned) continue;  // inside the run just dealt with
      if constexpr (kKind == LineKind::Row) {
        uint32_t g;
        if (windowed_ && c >= d_ + 2 && VisitInWindow(c, known, g)) {
          scanned = g;
          continue;
        }
      }
      // An entry mostly holds its run as it is; it can only have grown by merging.
      const uint32_t s =
          c == 0 || (line_.Bits(c - 1) >> 63) == 0
              ? c
              : std::max<uint32_t>(StretchStart(line_, c), static_cast<uint32_t>(scanned + 1));
      const uint32_t g = StretchEnd(line_, known, end_);
      scanned = g;
      VisitRun(s, g, g == pastLast);
    }
  }

  // Tells `onAdd(p)` of every pixel added, in the order they were added.
  template <class OnAdd>
  LineScan Report(OnAdd&& onAdd) const {
    for (uint32_t i = 0; i < added_; ++i) onAdd(books_.adds[i]);
    return Result();
  }

  // What the scan leaves for its list.
  LineScan Result() const { return LineScan{added_ != 0, kept_, seen_}; }

  // The pixels added, in order, in the buffer the books gave.
  std::span<const uint32_t> added() const { return {books_.adds, added_}; }

  const Notes& notes() const { return notes_; }

 private:
  // The run [s, g); `trailing` tells a run with only white after it.
  [[gnu::always_inline]] void VisitRun(uint32_t s, uint32_t g, bool trailing) {
    if (g - s >= w_.minWidth) return;
    const bool beforeGap = GapBeforeIsWide(s);
    if (g == end_) {
      WidenEndRun(s, g, beforeGap);
    } else if (kKind == LineKind::Column && trailing) {
      WidenTrailingColumnRun(s, g, beforeGap);
    } else {
      WidenInnerRun(s, g, beforeGap);
    }
  }

  // A listed row run whose start has white before it and whose gaps reach no further than
  // one window of the line: one load of the line and one of each neighbour line answer every
  // test that VisitRun makes. False, with nothing done, where the window does not hold them
  // (the run may have merged, or is long, or the line ends near it); c ≥ d + 2.
  [[gnu::always_inline]] bool VisitInWindow(uint32_t c, uint32_t known, uint32_t& g) {
    const uint32_t base = c - d_ - 2;
    const uint64_t bits = line_.Bits(base);  // position base in the top bit
    if (((bits << (d_ + 1)) >> 63) != 0) return false;
    const uint32_t k = known - base;
    if (k >= kWindow) return false;
    const uint32_t stop = k + static_cast<uint32_t>(std::countl_zero(~(bits << k)));
    if (stop + d_ + 1 > kWindow || base + stop + d_ + 1 >= end_) return false;
    g = base + stop;
    const uint32_t s = c;
    if (g - s >= w_.minWidth) return true;
    // The d + 1 positions before s, and the d after g (see the two gap tests).
    const bool beforeGap = int64_t{s - d_ - 1} > lastAfter_ && ((bits << 1) >> (63 - d_)) == 0;
    const bool afterGap = (((bits << (stop + 1)) >> 1) >> (63 - d_)) == 0;
    // The pairs at s − 2 and at g of both neighbours (see the two contact tests).
    const uint64_t prev = prev_.Bits(s - 2);
    const uint64_t next = next_.Bits(s - 2);
    const uint32_t at = g - s + 2;
    const bool canBefore = beforeGap && (prev >> 62) != 2 && (next >> 62) != 2;
    const bool canAfter = afterGap && ((prev << at) >> 62) != 1 && ((next << at) >> 62) != 1;
    ChooseInner(s, g, beforeGap, afterGap, canBefore, canAfter);
    return true;
  }

  // None of the d + 1 positions before s is black, nor was an after pixel added there in
  // this scan. A column's first run counts one pixel more of gap before it than a row's.
  [[gnu::always_inline]] bool GapBeforeIsWide(uint32_t s) const {
    const uint32_t firstStart = kKind == LineKind::Row ? d_ + 1 : d_;
    const uint32_t from = s >= d_ + 1 ? s - d_ - 1 : 0;
    return s >= firstStart && int64_t{from} > lastAfter_ && WhiteAhead(line_, from, s - from);
  }

  // The d positions after the one at g are white, and the gap reaches no further than the
  // line. A row's trailing gap ends at the last pixel, a column's at the row before the last.
  [[gnu::always_inline]] bool GapAfterIsWide(uint32_t g) const {
    const uint32_t reach = kKind == LineKind::Row ? g + d_ + 1 : g + d_;
    return reach < end_ && WhiteAhead(line_, g + 1, d_);
  }

  // A pixel at s − 1 would touch the black at s − 2 of a neighbour line only at a corner:
  // refused where a neighbour reads "10" at s − 2, s − 1.
  [[gnu::always_inline]] bool BeforeMakesNoCornerContact(uint32_t s) const {
    const uint32_t q = s >= 2 ? s - 2 : 0;
    return s < 2 || MakesNoCornerContact<ContactTest::Before>(prev_, next_, q);
  }

  // The same for a pixel at g and the black at g + 1: refused by "01" at g, g + 1.
  [[gnu::always_inline]] bool AfterMakesNoCornerContact(uint32_t g) const {
    return g + 1 >= end_ || MakesNoCornerContact<ContactTest::After>(prev_, next_, g);
  }

  // A run at the end of a line takes only its before pixel. At the end of a row that pixel
  // is refused only when a neighbour's black at s − 2 has white on both sides at s − 1.
  [[gnu::always_inline]] void WidenEndRun(uint32_t s, uint32_t g, bool beforeGap) {
    bool allowed;
    if constexpr (kKind == LineKind::Row) {
      const uint32_t q = s >= 2 ? s - 2 : 0;
      allowed = s < 2 || MakesNoCornerContact<ContactTest::RowEnd>(prev_, next_, q);
      if constexpr (Notes::kActive) {
        if (beforeGap && s >= 2) notes_.Note(ContactTest::RowEnd, q, allowed);
      }
    } else {
      allowed = BeforeMakesNoCornerContact(s);
    }
    // A column run from row 0 would take row -1, which the raster lacks: nothing is
    // written. (A row's first run has no gap before it there.)
    const bool wrote = beforeGap && allowed && s > 0;
    Add(s - 1, wrote);
    Keep(wrote ? s - 1 : s, g, beforeGap);
  }

  // A column's trailing run only grows downwards, and not when the pass prefers the before
  // pixel and that one would make no corner contact.
  [[gnu::always_inline]] void WidenTrailingColumnRun(uint32_t s, uint32_t g, bool beforeGap) {
    const bool afterGap = GapAfterIsWide(g);
    const bool grew = afterGap && !(preferBefore_ && BeforeMakesNoCornerContact(s)) &&
                      AfterMakesNoCornerContact(g);
    Add(g, grew);
    lastAfter_ = grew ? g : lastAfter_;
    // Rows adding a pixel below it would make it an inner run, free to grow upwards.
    Keep(s, grew ? g + 1 : g, afterGap || (kCrossing && beforeGap));
  }

  // Inner runs, and a row's trailing runs: the preferred side first, the other one only when
  // the widening is not exact.
  [[gnu::always_inline]] void WidenInnerRun(uint32_t s, uint32_t g, bool beforeGap) {
    const bool afterGap = GapAfterIsWide(g);
    ChooseInner(s, g, beforeGap, afterGap, beforeGap && BeforeMakesNoCornerContact(s),
                afterGap && AfterMakesNoCornerContact(g));
  }

  // What an inner run takes, its gaps and contact tests known.
  [[gnu::always_inline]] void ChooseInner(uint32_t s, uint32_t g, bool beforeGap, bool afterGap,
                                          bool canBefore, bool canAfter) {
    bool before;
    bool after;
    if (preferBefore_) {
      before = canBefore;
      after = !canBefore && !w_.exact && canAfter;
    } else {
      after = canAfter;
      before = !canAfter && !w_.exact && canBefore;
    }
    if constexpr (Notes::kActive) {
      // Only the tests whose outcome chose the pixels; one that reads no neighbour is no test.
      const bool beforeCounts = preferBefore_ || (!w_.exact && !canAfter);
      const bool afterCounts = !preferBefore_ || (!w_.exact && !canBefore);
      if (beforeGap && s >= 2 && beforeCounts) notes_.Note(ContactTest::Before, s - 2, canBefore);
      if (afterGap && g + 1 < end_ && afterCounts) notes_.Note(ContactTest::After, g, canAfter);
    }
    // The before pixel of a column run from row 0 is chosen but not written, as above.
    const bool wrote = before && s > 0;
    Add(s - 1, wrote);
    Add(g, after);
    lastAfter_ = after ? g : lastAfter_;
    Keep(wrote ? s - 1 : s, after ? g + 1 : g, beforeGap || afterGap);
  }

  // Appending without branches: a refused entry is written and then overwritten; the spare
  // slot takes the writes past a full list.
  [[gnu::always_inline]] void Keep(uint32_t start, uint32_t stop, bool canGrow) {
    books_.entries[std::min(kept_, books_.room)] = {static_cast<uint16_t>(start),
                                                    static_cast<uint16_t>(stop)};
    kept_ += canGrow && stop - start < w_.minWidth ? 1 : 0;
  }

  [[gnu::always_inline]] void Add(uint32_t p, bool really) {
    if (!really) return;
    line_.Set(p);
    books_.adds[added_++] = p;
  }

  const Line line_;
  const Line prev_;
  const Line next_;
  const uint32_t end_;
  const Widening w_;
  const uint32_t d_;  // below end: the caller skips passes that can add nothing
  const bool preferBefore_;
  const LineBooks books_;
  [[no_unique_address]] Notes notes_;
  const bool windowed_;  // whether a short run and both its gaps fit in one window
  int64_t lastAfter_;    // the last after pixel added in this scan
  uint32_t kept_ = 0;
  uint32_t added_ = 0;
  uint32_t seen_ = 0;
};

// One scan of one line: every run when the line is to be scanned whole, else the listed ones
// and the marked pixels. `onAdd(p)` hears of each pixel added once the line is done.
template <LineKind kKind, bool kCrossing, class Line, class OnAdd>
LineScan WidenLine(const LineAndNeighbours<Line>& lines, uint32_t end, const Widening& w,
                   bool preferBefore, const LineBooks& books, OnAdd&& onAdd) {
  LineWidener<kKind, kCrossing, Line> widener(lines, end, w, preferBefore, books);
  if (books.runs.state == LineRuns::kWhole) {
    widener.ScanWhole();
  } else {
    widener.ScanListed();
  }
  if (kCrossing && books.runs.crossed) {
    std::fill_n(books.cross.words, (end + 63) / 64, uint64_t{0});
  }
  return widener.Report(onAdd);
}

// What one scan of a line works in besides its list: the entries of a scan made apart from
// the list, and the pixels it adds. Scans that run at the same time need one set each.
// Every slot is written before it is read: the buffers are not cleared, so that a scan touches
// only the memory it uses.
struct ScanBuffers {
  // The entries a scan keeps apart from the list, and the pixels it adds, for lines of
  // `length` positions.
  static uint32_t ScratchRoom(uint32_t length) { return length / 2 + 1; }
  static std::size_t ScratchSlots(uint32_t length) { return std::size_t{ScratchRoom(length)} + 1; }
  static std::size_t AddSlots(uint32_t length) { return std::size_t{length} + 2; }

  explicit ScanBuffers(uint32_t length)
      : scratchRoom(ScratchRoom(length)),
        ownScratch(std::make_unique_for_overwrite<RunEntry[]>(ScratchSlots(length))),
        ownAdds(std::make_unique_for_overwrite<uint32_t[]>(AddSlots(length))),
        scratch(ownScratch.get()),
        adds(ownAdds.get()) {}
  // In rooms that live elsewhere, of ScratchSlots and AddSlots.
  ScanBuffers(uint32_t length, RunEntry* scratchRoomGiven, uint32_t* addsGiven)
      : scratchRoom(ScratchRoom(length)), scratch(scratchRoomGiven), adds(addsGiven) {}

  uint32_t scratchRoom;  // entries, besides the spare slot
  std::unique_ptr<RunEntry[]> ownScratch;
  std::unique_ptr<uint32_t[]> ownAdds;
  RunEntry* scratch;
  uint32_t* adds;
};

// The run lists of all lines of the raster (or of its turned copy), in one pool. A line gets
// its room at its first scan, which is whole and in line order: as many entries as it had
// runs, as runs only merge, and the spare slot. Only pixels that the other direction adds can
// make more; a line whose runs then no longer fit is scanned whole. The room of a line never
// moves, so that a later scan of one line may run while a first scan places another.
class RunLists {
 public:
  // `crossing`: the other direction adds pixels between passes, which are then marked.
  RunLists(uint32_t lines, uint32_t length, bool crossing)
      : length_(length),
        wordsPerLine_((length + 63) / 64),
        runs_(lines),
        buffers_(length),
        cross_(crossing ? std::size_t{lines} * wordsPerLine_ : 0, 0),
        // Room for a run every 64 positions; busier pictures take more blocks during the
        // first pass.
        blockEntries_(std::size_t{lines} * (wordsPerLine_ + 1)) {}

  bool Pending(uint32_t k) const { return runs_[k].state != LineRuns::kNone; }
  LineRuns& Runs(uint32_t k) { return runs_[k]; }
  const RunEntry* Listed(uint32_t k) const { return runs_[k].entries; }
  WordLine Cross(uint32_t k) {
    return WordLine{cross_.empty() ? nullptr : cross_.data() + std::size_t{k} * wordsPerLine_};
  }

  ScanBuffers& Buffers() { return buffers_; }
  LineBooks Books(uint32_t k) { return Books(k, buffers_); }
  LineBooks Books(uint32_t k, ScanBuffers& buffers) {
    return LineBooks{Runs(k),          Listed(k),          Cross(k), Entries(k, buffers),
                     Room(k, buffers), buffers.adds};
  }

  // Where a scan of line k writes its entries, and how many fit.
  RunEntry* Entries(uint32_t k, ScanBuffers& buffers) {
    return Apart(k) ? buffers.scratch : runs_[k].entries;
  }
  uint32_t Room(uint32_t k, const ScanBuffers& buffers) const {
    return Apart(k) ? buffers.scratchRoom : runs_[k].capacity;
  }

  void Finish(uint32_t k, const LineScan& scan) { Finish(k, scan, buffers_.scratch); }
  void Finish(uint32_t k, const LineScan& scan, const ScanBuffers& buffers) {
    Finish(k, scan, buffers.scratch);
  }
  // `apartEntries`: the entries of a scan made apart from the list. The first scans of lines,
  // which place them, come in line order and one at a time.
  void Finish(uint32_t k, const LineScan& scan, const RunEntry* apartEntries) {
    Settle(k, scan, apartEntries, Apart(k));
  }
  // The same for a scan that collected its entries apart although it could have written them
  // to the list (a listed scan keeps no more entries than the list holds).
  void FinishApart(uint32_t k, const LineScan& scan, const RunEntry* entries) {
    Settle(k, scan, entries, true);
  }

  // The same for a scan that wrote its entries to `room`, which the caller keeps for as long
  // as the lists are used: as many entries as the line's room holds (or, for its first scan,
  // as it has runs) and the spare slot.
  void Adopt(uint32_t k, const LineScan& scan, RunEntry* room) {
    LineRuns& runs = runs_[k];
    runs.crossed = false;
    if (!runs.placed) {
      runs.capacity = scan.runs;
      runs.placed = true;
    }
    runs.entries = room;
    if (scan.kept > runs.capacity) {
      runs.state = LineRuns::kWhole;
      return;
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
  void Settle(uint32_t k, const LineScan& scan, const RunEntry* apartEntries, bool apart) {
    LineRuns& runs = runs_[k];
    runs.crossed = false;
    if (runs.state == LineRuns::kWhole && !runs.placed) {
      runs.entries = Place(scan.runs);
      runs.capacity = scan.runs;
      runs.placed = true;
    }
    if (apart) {
      if (scan.kept > runs.capacity) {
        runs.state = LineRuns::kWhole;
        return;
      }
      std::copy_n(apartEntries, scan.kept, runs.entries);
    }
    runs.count = scan.kept;
    runs.state = scan.kept != 0 ? LineRuns::kListed : LineRuns::kNone;
  }

  // Whether a scan of line k collects its entries apart from its list.
  bool Apart(uint32_t k) const { return runs_[k].state == LineRuns::kWhole || runs_[k].crossed; }

  // Room for `runs` entries and the spare slot, in the current block of the pool or a new one.
  RunEntry* Place(uint32_t runs) {
    const std::size_t need = std::size_t{runs} + 1;
    if (blocks_.empty() || blockLeft_ < need) {
      const std::size_t size = std::max(blockEntries_, need);
      blocks_.push_back(std::make_unique_for_overwrite<RunEntry[]>(size));
      blockNext_ = blocks_.back().get();
      blockLeft_ = size;
    }
    RunEntry* room = blockNext_;
    blockNext_ += need;
    blockLeft_ -= need;
    return room;
  }

  uint32_t length_;
  uint32_t wordsPerLine_;
  std::vector<LineRuns> runs_;
  ScanBuffers buffers_;          // for scans of one line at a time
  std::vector<uint64_t> cross_;  // pixels the other direction added, per line
  std::size_t blockEntries_;
  std::vector<std::unique_ptr<RunEntry[]>> blocks_;  // the pool
  RunEntry* blockNext_ = nullptr;
  std::size_t blockLeft_ = 0;
};

// The rows [first, last) of a horizontal pass, downwards: a row's tests see the rows above as
// this pass left them. Rows read besides their own: the one above and the one below, and the
// bytes up to 7 past the end of each of the three.
template <bool kCrossing, class OnSet>
bool HorizontalRows(MonoRaster& raster, const Widening& w, bool preferBefore, RunLists& lists,
                    ScanBuffers& buffers, uint8_t* whiteRow, uint32_t first, uint32_t last,
                    OnSet&& onSet) {
  const uint32_t width = raster.width();
  const uint32_t height = raster.height();
  bool changed = false;
  for (uint32_t y = first; y < last; ++y) {
    if (!lists.Pending(y)) continue;
    const RowLine line{raster.row(y)};
    const RowLine above{y >= 1 ? raster.row(y - 1) : whiteRow};
    const RowLine below{y + 1 < height ? raster.row(y + 1) : whiteRow};
    const LineScan scan = WidenLine<LineKind::Row, kCrossing>(
        LineAndNeighbours<RowLine>{line, above, below}, width, w, preferBefore,
        lists.Books(y, buffers), [&](uint32_t x) { onSet(y, x); });
    lists.Finish(y, scan, buffers);
    changed |= scan.changed;
  }
  return changed;
}

// kCrossing: the other direction adds pixels between passes (the alternating driver).
template <bool kCrossing, class OnSet>
bool HorizontalPass(MonoRaster& raster, const Widening& w, bool preferBefore, RunLists& lists,
                    uint8_t* whiteRow, OnSet&& onSet) {
  if (w.minGap >= raster.width()) return false;  // no gap can be wide enough
  return HorizontalRows<kCrossing>(raster, w, preferBefore, lists, lists.Buffers(), whiteRow, 0,
                                   raster.height(), onSet);
}

template <bool kCrossing, class OnSet>
bool VerticalPass(TransposedRaster& columns, uint32_t width, uint32_t height, const Widening& w,
                  bool preferBefore, RunLists& lists, OnSet&& onSet) {
  // The last row is never examined: it only ends every column.
  const uint32_t end = height - 1;
  if (w.minGap >= end) return false;  // no gap can be wide enough
  const uint32_t lines = columns.lines();
  const WordLine white{columns.White()};
  bool changed = false;
  // Columns left to right: a column's tests see the column to its left as this pass left it.
  for (uint32_t x = 0; x < lines; ++x) {
    if (!lists.Pending(x)) continue;
    const WordLine line{columns.Line(x)};
    const WordLine left = x >= 1 ? WordLine{columns.Line(x - 1)} : white;
    // The right neighbour counts only inside the picture, never a spare column.
    const WordLine right = x + 2 <= width ? WordLine{columns.Line(x + 1)} : white;
    LineRuns& runs = lists.Runs(x);
    const LineScan scan = WidenLine<LineKind::Column, kCrossing>(
        LineAndNeighbours<WordLine>{line, left, right}, end, w, preferBefore, lists.Books(x),
        [&](uint32_t y) {
          columns.MarkHere(x, y >> 6);
          runs.lastBlack = std::max(runs.lastBlack, y);
          onSet(x, y);
        });
    lists.Finish(x, scan);
    changed |= scan.changed;
  }
  return changed;
}

inline RunLists RowLists(const MonoRaster& raster, bool crossing) {
  return RunLists(raster.height(), raster.width(), crossing);
}

inline RunLists ColumnLists(const TransposedRaster& columns, uint32_t height, bool crossing) {
  return RunLists(columns.lines(), height - 1, crossing);
}

struct NoNotice {
  void operator()(uint32_t, uint32_t) const {}
};

}  // namespace pcb::widening
