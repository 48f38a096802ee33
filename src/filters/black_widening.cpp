#include "filters/black_widening.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "base/parallel.h"
#include "base/pass_memory.h"
#include "raster/bit_words.h"
#include "raster/transposed_raster.h"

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

RunLists RowLists(const MonoRaster& raster, bool crossing) {
  return RunLists(raster.height(), raster.width(), crossing);
}

RunLists ColumnLists(const TransposedRaster& columns, uint32_t height, bool crossing) {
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

// Rows that a pass of the rows at row y may read, past y + 1: the loads of row y + 1 reach up
// to 7 bytes beyond its end.
uint32_t RowsReadBeyondNext(uint32_t stride) { return (stride + 6) / stride; }

// The passes of the alternating side mode on all cores, each pass by bands of rows that are
// scanned ahead and then taken over in row order. In a pass a row reads its own pixels and the
// row below as the pass before left them (besides the pixels it adds itself), and the row above
// as this pass left it; the scan of a listed row also reads the row's list as the pass before
// left it. Inside a band the rows are scanned ahead in order, so they read what they read in
// the pass, except the band's first row: it reads the row above as it was before the pass.
// When that row gains no pixel in the pass, or every contact test whose outcome steered the
// first row's scan comes out the same on it as the pass left it, the first row's scan takes
// every step it takes in the pass, and so does every later row of the band. Otherwise the
// band is put back and scanned again in order when it is taken over.
//
// What a scan ahead writes: the pixels of the band's rows after its first ones, in place; the
// first rows, up to those whose bytes the last row of the band before reads, are scanned on
// copies and gain their pixels only when taken over, so that no thread writes what another
// one reads. A row's list is not written by its scan ahead: the scan writes its entries to a
// second room of the row's (or, in the row's first scan, or for a row without one, apart), so
// that a band put back finds the lists as the pass before left them. The lists of a band that
// was taken over as scanned are adopted by the next step that reads them, the band's scan
// ahead in the next pass, so that taking over, which comes in row order, stays short. The row
// above a band is read from a copy taken when the band above was taken over in the pass
// before.
//
// The steps and what they wait for: the scan ahead of band b in pass p waits for pass p − 1 to
// have taken over every row the band reads (up to the row after its last and the bytes just
// past that one, which lie in band b + 1); the taking over of band b in pass p waits for its
// scan ahead and for band b − 1 of pass p to be taken over. Then no step writes a row while
// another one may read it, every pass finds its rows as the passes before left them, and the
// passes overlap: pass p scans band b while pass p − 1 takes over the bands below.
//
// The sequential driver decides to run pass p only from the full results of passes p − 2 and
// p − 1, so here pass p starts before that is known. This is safe: the driver leaves pass p out
// only when two passes in a row before it, q − 1 and q, changed nothing. Then pass q + 1 sees
// the raster that pass q − 1 saw and prefers the same side, so it changes nothing either, and
// so on for every later pass up to p: running such a pass, or any part of it, gives the same
// raster (its first rows read the rows above as the pass leaves them, as it changes none, so
// no scan ahead adds a pixel the pass does not add), and it adds nothing to whether the call
// changed the raster. Once such a pair is known, the steps of later passes that start stop at
// once; a step that waits for a stopped one starts later and stops as well, so every step that
// runs finds what it finds in sequence.
//
// The second rooms live as long as this object; the lists are not used after the passes.
class HorizontalPassesAhead {
 public:
  HorizontalPassesAhead(MonoRaster& raster, const Widening& w, RunLists& lists, uint8_t* whiteRow)
      : raster_(raster),
        w_(w),
        lists_(lists),
        whiteRow_(whiteRow),
        held_(1 + RowsReadBeyondNext(raster.stride())),
        bandRows_(BandRows(raster.height(), held_)),
        bandCount_((raster.height() + bandRows_ - 1) / bandRows_),
        copyBytes_(raster.stride() + MonoRaster::kSpareBytes),
        rows_(memory_.Take<RowAhead>(raster.height())),
        above_(memory_.Take<uint8_t>(2 * bandCount_ * copyBytes_)),
        scratch_(ThreadCount()) {
    std::uninitialized_fill_n(rows_, raster.height(), RowAhead{});
    std::fill_n(above_, 2 * bandCount_ * copyBytes_, uint8_t{0});
    bands_.reserve(bandCount_);
    for (uint32_t b = 0; b < bandCount_; ++b) bands_.emplace_back(memory_);
  }

  // Runs the passes of one call; returns whether any changed the raster.
  bool Run() {
    bool changed = false;
    bool quietBefore = false;  // whether the pass before this group changed nothing
    for (uint64_t done = 0; done < w_.minWidth;) {
      const auto passes =
          static_cast<uint32_t>(std::min<uint64_t>(w_.minWidth - done, kPassesInFlight));
      const Group group = RunGroup(done, passes, quietBefore);
      changed |= group.changed;
      if (group.settled) break;
      for (uint32_t b = 0; b < bandCount_; ++b) AdoptBand(b);
      quietBefore = group.lastQuiet;
      done += passes;
    }
    return changed;
  }

 private:
  // The passes that one run of the chains takes at most, to bound the steps of calls with
  // many passes.
  static constexpr uint32_t kPassesInFlight = 32;

  // About four bands per thread, to even out the work, of 16 to 64 rows: long enough that a
  // step is worth taking apart and reaches well past its held rows, short enough that the
  // passes follow each other closely. (On the shared board 64 rows take a third less time
  // than 32 on fifteen threads.)
  static uint32_t BandRows(uint32_t height, uint32_t held) {
    constexpr uint32_t kFewest = 16;
    constexpr uint32_t kMost = 64;
    const auto share = static_cast<uint32_t>(height / (4 * ThreadCount()));
    return std::min(height, std::max(held + 1, std::clamp(share, kFewest, kMost)));
  }

  // Where a row's records lie in its band, and what its scan found. `changed`, once the row is
  // taken over: whether the pass added pixels to it. `written`: the room the scan wrote its
  // entries to, or none when they lie in the band; `other`: the row's room that its list does
  // not use, or none.
  struct RowAhead {
    uint32_t addsAt;
    uint32_t entriesAt;
    uint32_t added;
    uint32_t kept;
    uint32_t runs;
    uint32_t lastBlack;
    RunEntry* written;
    RunEntry* other;
    bool pending;
    bool changed;
  };
  // What the scan ahead of a band leaves for its taking over; every pass uses it anew.
  template <class T>
  using PassVector = std::vector<T, PassAllocator<T>>;
  struct Band {
    explicit Band(PassMemory& memory)
        : adds(PassAllocator<uint32_t>(memory)),
          entries(PassAllocator<RunEntry>(memory)),
          notes(PassAllocator<uint32_t>(memory)) {}
    PassVector<uint32_t> adds;  // of every row, to put the band back
    PassVector<RunEntry> entries;
    PassVector<uint32_t> notes;  // of the first row
    // The two rooms of each row that the band's first scan placed; they never move.
    RunEntry* rooms = nullptr;
    bool changed = false;
    bool toAdopt = false;  // whether the rows' lists still wait for the scan's entries
  };
  // What one thread scans in, in the pass memory (a thread's first allocations from the heap
  // would fault in fresh pages).
  struct Scratch {
    Scratch(uint32_t width, std::size_t copyBytes, PassMemory& memory)
        : buffers(width, memory.Take<RunEntry>(ScanBuffers::ScratchSlots(width)),
                  memory.Take<uint32_t>(ScanBuffers::AddSlots(width))),
          notes(memory.Take<uint32_t>(std::size_t{width} + 2)),
          copies(memory.Take<uint8_t>(2 * copyBytes)) {
      std::fill_n(copies, 2 * copyBytes, uint8_t{0});
    }
    ScanBuffers buffers;
    uint32_t* notes;
    uint8_t* copies;  // of the held rows
  };
  struct Group {
    bool changed;
    bool settled;    // whether two passes in a row changed nothing
    bool lastQuiet;  // whether the group's last pass changed nothing
  };

  enum class Step : uint8_t { ScanAhead, TakeOver };
  static constexpr std::size_t kSteps = 2;

  uint32_t BandStart(uint32_t b) const { return b * bandRows_; }
  uint32_t BandEnd(uint32_t b) const { return std::min(raster_.height(), (b + 1) * bandRows_); }
  // The row above band b as the pass before pass p (of the group) left it.
  uint8_t* Above(uint32_t p, uint32_t b) {
    return above_ + (std::size_t{p & 1} * bandCount_ + b) * copyBytes_;
  }
  Scratch& ScratchOf(std::size_t slot) {
    if (!scratch_[slot]) scratch_[slot].emplace(raster_.width(), copyBytes_, memory_);
    return *scratch_[slot];
  }

  Group RunGroup(uint64_t done, uint32_t passes, bool quietBefore) {
    for (uint32_t b = 1; b < bandCount_; ++b) {
      std::copy_n(raster_.row(BandStart(b) - 1), raster_.stride(), Above(0, b));
    }
    const std::size_t bands = bandCount_;
    const std::size_t last = bands - 1;
    std::vector<uint8_t> passChanged(passes, 0);
    // The first pass of this group after which no pass changes anything, or `passes`.
    std::atomic<uint32_t> settled{passes};
    // Each band is a chain of steps: its scan ahead and its taking over in every pass.
    RunChains(
        bands, std::size_t{passes} * kSteps,
        [&](std::size_t b, std::size_t step) -> ChainWait {
          const std::size_t p = step / kSteps;
          if (static_cast<Step>(step % kSteps) == Step::ScanAhead) {
            // The band below taken over by the pass before.
            return p == 0 ? ChainWait{b, 0} : ChainWait{std::min(b + 1, last), p * kSteps};
          }
          // The band above taken over by this pass.
          return b == 0 ? ChainWait{b, 0} : ChainWait{b - 1, (p + 1) * kSteps};
        },
        [&](std::size_t chain, std::size_t step, std::size_t slot) {
          const auto p = static_cast<uint32_t>(step / kSteps);
          const auto b = static_cast<uint32_t>(chain);
          if (settled.load(std::memory_order_acquire) < p) return;
          const bool preferBefore = (done + p) % 2 == 0;
          Scratch& scratch = ScratchOf(slot);
          if (static_cast<Step>(step % kSteps) == Step::ScanAhead) {
            ScanAhead(p, b, preferBefore, scratch);
            return;
          }
          if (TakeOver(p, b, preferBefore, scratch.buffers)) passChanged[p] = 1;
          if (b != last) return;
          // The pass before took over its last band before this pass scanned its own.
          const bool pairQuiet =
              passChanged[p] == 0 && (p == 0 ? quietBefore : passChanged[p - 1] == 0);
          if (!pairQuiet) return;
          uint32_t known = settled.load(std::memory_order_acquire);
          while (p < known && !settled.compare_exchange_weak(known, p, std::memory_order_acq_rel)) {
          }
        });
    Group group{false, settled.load() < passes, passChanged[passes - 1] == 0};
    for (const uint8_t c : passChanged) group.changed |= c != 0;
    return group;
  }

  void ScanAhead(uint32_t p, uint32_t b, bool preferBefore, Scratch& scratch) {
    const uint32_t width = raster_.width();
    const uint32_t height = raster_.height();
    const std::size_t stride = raster_.stride();
    Band& band = bands_[b];
    AdoptBand(b);
    band.adds.clear();
    band.entries.clear();
    band.notes.clear();
    band.changed = false;
    const uint32_t y0 = BandStart(b);
    const uint32_t y1 = BandEnd(b);
    ScanBuffers& buffers = scratch.buffers;
    std::size_t roomsWanted = 0;  // for the rows scanned for the first time
    RowLine prev{y0 >= 1 ? Above(p, b) : whiteRow_};
    for (uint32_t y = y0; y < y1; ++y) {
      RowAhead& row = rows_[y];
      row.pending = lists_.Pending(y);
      row.changed = false;
      if (!row.pending) {
        // It gains nothing, and nobody writes it before this pass takes it over.
        prev = RowLine{raster_.row(y)};
        continue;
      }
      const bool held = y < y0 + held_;
      const RowLine line{held ? scratch.copies + (y & 1) * copyBytes_ : raster_.row(y)};
      if (held) std::copy_n(raster_.row(y), stride, line.bytes);
      const RowLine next{y + 1 < height ? raster_.row(y + 1) : whiteRow_};
      // The row's list as the pass finds it; the scan only writes its last black position.
      LineRuns runs = lists_.Runs(y);
      row.written = runs.placed ? row.other : nullptr;
      const LineBooks books{runs,
                            lists_.Listed(y),
                            WordLine{nullptr},
                            row.written != nullptr ? row.written : buffers.scratch,
                            row.written != nullptr ? runs.capacity : buffers.scratchRoom,
                            buffers.adds};
      const LineAndNeighbours<RowLine> lines{line, prev, next};
      row.addsAt = static_cast<uint32_t>(band.adds.size());
      // The pixels added go to the band's record in one piece.
      auto record = [&](const auto& widener) {
        const std::span<const uint32_t> added = widener.added();
        band.adds.insert(band.adds.end(), added.begin(), added.end());
        return widener.Result();
      };
      LineScan scan;
      if (y == y0) {
        LineWidener<LineKind::Row, false, RowLine, ContactNotes> widener(
            lines, width, w_, preferBefore, books, ContactNotes{scratch.notes});
        Scan(widener, runs);
        scan = record(widener);
        band.notes.assign(scratch.notes, scratch.notes + widener.notes().count);
      } else {
        LineWidener<LineKind::Row, false, RowLine> widener(lines, width, w_, preferBefore, books);
        Scan(widener, runs);
        scan = record(widener);
      }
      row.added = static_cast<uint32_t>(band.adds.size()) - row.addsAt;
      row.entriesAt = static_cast<uint32_t>(band.entries.size());
      row.kept = scan.kept;
      row.runs = scan.runs;
      row.lastBlack = runs.lastBlack;
      row.changed = scan.changed;
      band.changed |= scan.changed;
      if (row.written == nullptr) {
        band.entries.insert(band.entries.end(), buffers.scratch, buffers.scratch + scan.kept);
        if (!runs.placed) roomsWanted += 2 * (std::size_t{scan.runs} + 1);
      }
      prev = line;
    }
    if (roomsWanted != 0) PlaceRooms(b, roomsWanted);
    band.toAdopt = true;
  }

  // Two rooms for every row of band b that its scan placed first: one that takes the entries
  // of the scan, and one for the next pass to write to.
  void PlaceRooms(uint32_t b, std::size_t entries) {
    Band& band = bands_[b];
    band.rooms = memory_.Take<RunEntry>(entries);
    RunEntry* next = band.rooms;
    for (uint32_t y = BandStart(b); y < BandEnd(b); ++y) {
      RowAhead& row = rows_[y];
      if (!row.pending || row.written != nullptr || lists_.Runs(y).placed) continue;
      const std::size_t room = std::size_t{row.runs} + 1;
      std::copy_n(band.entries.data() + row.entriesAt, row.kept, next);
      row.written = next;
      row.other = next + room;
      next += 2 * room;
    }
  }

  // Hands the entries of the last scan ahead of band b to the rows' lists.
  void AdoptBand(uint32_t b) {
    Band& band = bands_[b];
    if (!band.toAdopt) return;
    band.toAdopt = false;
    for (uint32_t y = BandStart(b); y < BandEnd(b); ++y) {
      RowAhead& row = rows_[y];
      if (!row.pending) continue;
      LineRuns& runs = lists_.Runs(y);
      runs.lastBlack = row.lastBlack;
      const LineScan scan{row.changed, row.kept, row.runs};
      if (row.written == nullptr) {
        lists_.FinishApart(y, scan, band.entries.data() + row.entriesAt);
        continue;
      }
      RunEntry* const before = runs.entries;
      lists_.Adopt(y, scan, row.written);
      if (before != nullptr) row.other = before;
      row.written = nullptr;
    }
  }

  template <class Widener>
  static void Scan(Widener& widener, const LineRuns& runs) {
    if (runs.state == LineRuns::kWhole) {
      widener.ScanWhole();
    } else {
      widener.ScanListed();
    }
  }

  // The rows of band b in pass p, downwards, as HorizontalRows would scan them.
  bool TakeOver(uint32_t p, uint32_t b, bool preferBefore, ScanBuffers& buffers) {
    const uint32_t height = raster_.height();
    const uint32_t y0 = BandStart(b);
    const uint32_t y1 = BandEnd(b);
    Band& band = bands_[b];
    bool failed = false;
    if (y0 >= 1 && rows_[y0 - 1].changed) {
      // The row below is a held one: as it was before the pass.
      const RowLine above{raster_.row(y0 - 1)};
      const RowLine below{y0 + 1 < height ? raster_.row(y0 + 1) : whiteRow_};
      failed = !std::all_of(band.notes.begin(), band.notes.end(),
                            [&](uint32_t note) { return NoteHolds(note, above, below); });
    }
    if (failed) {
      PutBack(b);
      band.toAdopt = false;
      band.changed = false;
      for (uint32_t y = y0; y < y1; ++y) {
        RowAhead& row = rows_[y];
        // A room placed by the scan ahead may be too small for the row's first scan.
        if (!lists_.Runs(y).placed) row.other = nullptr;
        row.written = nullptr;
        row.changed = HorizontalRows<false>(raster_, w_, preferBefore, lists_, buffers, whiteRow_,
                                            y, y + 1, NoNotice{});
        band.changed |= row.changed;
      }
    } else {
      for (uint32_t y = y0; y < std::min(y1, y0 + held_); ++y) {
        const RowAhead& row = rows_[y];
        if (!row.pending) continue;
        const RowLine line{raster_.row(y)};
        for (uint32_t i = 0; i < row.added; ++i) line.Set(band.adds[row.addsAt + i]);
      }
    }
    // The row above the next band, for the next pass.
    if (b + 1 < bandCount_) std::copy_n(raster_.row(y1 - 1), raster_.stride(), Above(p + 1, b + 1));
    return band.changed;
  }

  // Takes the pixels out that the rows of band b after the held ones added in place: they
  // were white before the pass.
  void PutBack(uint32_t b) {
    const Band& band = bands_[b];
    for (uint32_t y = BandStart(b) + held_; y < BandEnd(b); ++y) {
      const RowAhead& row = rows_[y];
      if (!row.pending) continue;
      for (uint32_t i = 0; i < row.added; ++i) {
        ClearPixel(raster_.row(y), band.adds[row.addsAt + i]);
      }
    }
  }

  MonoRaster& raster_;
  const Widening w_;
  RunLists& lists_;
  uint8_t* whiteRow_;
  uint32_t held_;
  uint32_t bandRows_;
  uint32_t bandCount_;
  std::size_t copyBytes_;
  PassMemory memory_;
  RowAhead* rows_;
  std::vector<Band> bands_;
  uint8_t* above_;  // the rows above the bands, by the parity of the pass
  std::vector<std::optional<Scratch>> scratch_;  // by thread slot
};

// Whether the passes of a call are worth running ahead: with more than one thread, and more
// rows than a few bands.
bool PassesAheadPay(const MonoRaster& raster, WideningSide side) {
  constexpr uint32_t kFewestRows = 64;
  return side == WideningSide::Alternating && raster.height() >= kFewestRows && ThreadCount() > 1;
}
}  // namespace

bool WidenBlackHorizontal(MonoRaster& raster, uint32_t minWidth, uint32_t minGap, bool exact,
                          bool off, WideningSide side) {
  if (minWidth < 2 || off) return false;
  if (raster.width() == 0 || raster.height() == 0) return false;
  const Widening w{minWidth, minGap, exact};
  RunLists lists = RowLists(raster, false);
  std::vector<uint8_t> whiteRow(raster.stride() + MonoRaster::kSpareBytes, 0);
  if (PassesAheadPay(raster, side)) {
    if (w.minGap >= raster.width()) return false;  // no pass can change anything
    return HorizontalPassesAhead(raster, w, lists, whiteRow.data()).Run();
  }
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
  TransposedRaster columns(raster);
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
  std::optional<TransposedRaster> columns;  // only when the vertical routine runs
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
