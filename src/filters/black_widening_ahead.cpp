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

#include "filters/black_widening_ahead.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/parallel.h"
#include "base/pass_memory.h"

namespace pcb::widening {
namespace {

// Rows that a pass of the rows at row y may read, past y + 1: the loads of row y + 1 reach up
// to 7 bytes beyond its end.
uint32_t RowsReadBeyondNext(uint32_t stride) { return (stride + 6) / stride; }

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

}  // namespace

bool PassesAheadPay(const MonoRaster& raster, WideningSide side) {
  constexpr uint32_t kFewestRows = 64;
  return side == WideningSide::Alternating && raster.height() >= kFewestRows && ThreadCount() > 1;
}

bool WidenRowsAhead(MonoRaster& raster, const Widening& w, RunLists& lists, uint8_t* whiteRow) {
  return HorizontalPassesAhead(raster, w, lists, whiteRow).Run();
}

}  // namespace pcb::widening
