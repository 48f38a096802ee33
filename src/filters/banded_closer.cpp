// Without openings a pass only ever turns white pixels black, and row y's decisions read the
// row above as the pass left it, row y itself as the pass found it (with its own fills to the
// left) and the row below as the pass found it: no row changes before the scan reaches it.
// Row y's result is therefore a function of three rows, the final row y − 1 and the rows y
// and y + 1 as found. So a band of rows done in scan order from the final row above it comes
// out exactly as the scan leaves it, and if it is done from a guess of that row that turns
// out equal to the final row, it comes out exactly so too.
//
// A pass on many threads:
//  1. Fills that run down the side of a long edge (a white pixel with N black fills for sure
//     when E or W is black and the rules allow it) are followed down the whole picture, per
//     band of rows on all threads and then joined from band to band. Each band also copies
//     its rows as found.
//  2. On all threads, each band guesses the final row above it: it runs the copies of the
//     rows just above it in scan order, starting from the rows as found with those sure fills
//     added. It goes on through its own rows from that guess and writes them; the row below
//     its last comes from the copy, as the band below writes it meanwhile.
//  3. The band edges in order: where a band's guess equals the final row above it, the band's
//     rows are exact, and so is its last row; where not, the band is put back from the copy
//     and done again from the final row above.

#include "filters/banded_closer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/parallel.h"
#include "base/row_kernel.h"
#include "filters/edge_smoothing_rules.h"
#include "raster/bit_words.h"

namespace pcb::smoothing {
namespace {

// Below this many rows a band's edge costs more than its rows gain.
constexpr uint32_t kMinBandRows = 16;
// Rows above a band that are run to guess the final row above it.
constexpr uint32_t kGuessRows = 24;

// Clears `clear` and sets `set` in word k of a row, touching no byte past the row's end: the
// next row may belong to another thread.
void ChangeRowWord(uint8_t* row, uint32_t k, uint32_t stride, uint64_t clear, uint64_t set) {
  uint8_t* at = row + std::size_t{k} * 8;
  const std::size_t bytes = std::min<std::size_t>(8, stride - std::size_t{k} * 8);
  if (bytes == 8) {
    StoreWordBE(at, (LoadWordBE(at) & ~clear) | set);
    return;
  }
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto byteClear = static_cast<uint8_t>(clear >> (56 - 8 * i));
    const auto byteSet = static_cast<uint8_t>(set >> (56 - 8 * i));
    if ((byteClear | byteSet) != 0) at[i] = static_cast<uint8_t>((at[i] & ~byteClear) | byteSet);
  }
}

// One row of step 1. A white pixel whose N ends up black fills whatever else happens when E
// is black and W, S or (rule 3) a white SW goes with it, or when W is black and S or (rule 4)
// a white SE goes with it: a notch, an enclosed pixel, rule 3 or rule 4. Pixels black as
// found stay black, so these fills come for sure. `reach` carries down the row as found with
// the sure fills that reach it from a white row above the first row followed, `pass` the
// pixels that a black pixel above that row would reach.
PCB_ROW_KERNEL void FollowSureFills(const uint64_t* __restrict here,
                                    const uint64_t* __restrict below, uint32_t words,
                                    const std::array<bool, 4>& rule, uint64_t* __restrict reach,
                                    uint64_t* __restrict pass) {
  const uint64_t rule3 = rule[2] ? kAll : 0, rule4 = rule[3] ? kAll : 0;
  for (std::size_t i = kPad; i < words + kPad; ++i) {
    const uint64_t c = here[i], s = below[i];
    const uint64_t w = (c >> 1) | (here[i - 1] << 63);
    const uint64_t e = (c << 1) | (here[i + 1] >> 63);
    const uint64_t sw = (s >> 1) | (below[i - 1] << 63);
    const uint64_t se = (s << 1) | (below[i + 1] >> 63);
    const uint64_t sure = ~c & ((e & (w | s | (rule3 & ~sw))) | (w & (s | (rule4 & ~se))));
    reach[i] = c | (sure & reach[i]);
    pass[i] &= sure;
  }
}

// Rows y − 1, y and y + 1 and the masks of one row's decisions, all padded as in Smoother.
struct RowWork {
  explicit RowWork(uint32_t words)
      : rows{std::vector<uint64_t>(words + 2 * kPad, 0), std::vector<uint64_t>(words + 2 * kPad, 0),
             std::vector<uint64_t>(words + 2 * kPad, 0)},
        seed(words + 2 * kPad, 0),
        through(words + 2 * kPad, 0),
        mayOpen(words + 2 * kPad, 0),
        chain(words + 2 * kPad, 0) {}

  // The fills of the middle row into `seed`; false when there are none.
  bool Fills(uint32_t words, const std::array<bool, 4>& rule) {
    RowRules<false>(rows[0].data(), rows[1].data(), rows[2].data(), 0, words, rule, seed.data(),
                    through.data(), mayOpen.data());
    return ResolveFills(seed.data(), through.data(), chain.data(), 0, words);
  }

  void MoveDown() {
    std::swap(rows[0], rows[1]);
    std::swap(rows[1], rows[2]);
  }

  std::array<std::vector<uint64_t>, 3> rows;
  std::vector<uint64_t> seed;
  std::vector<uint64_t> through;
  std::vector<uint64_t> mayOpen;
  std::vector<uint64_t> chain;
};

class BandedCloser {
 public:
  BandedCloser(MonoRaster& raster, const std::array<bool, 4>& rules, uint32_t bandRows)
      : data_(raster.data()),
        height_(raster.height()),
        stride_(raster.stride()),
        words_((raster.width() + 63) / 64),
        lastValid_(ValidBitsFrom((words_ - 1) * 64, raster.width())),
        bandRows_(bandRows),
        bands_((raster.height() + bandRows - 1) / bandRows),
        rules_(rules),
        reach_(Rows()),
        pass_(Rows()),
        guess_(Rows()),
        lastRow_(Rows()),
        found_(raster.width(), raster.height(), MonoRaster::ToBeWritten{}),
        filled_(bands_, 0),
        work_(bands_, RowWork(words_)),
        settle_(words_) {}

  // One pass; true when any pixel changed.
  bool Pass() {
    // Each band on the same thread in both steps on many threads, so that its rows stay in
    // that core's caches.
    ParallelForEachPinned(bands_, [this](std::size_t b) {
      if (b + 1 < bands_) SureFillsOfBand(static_cast<uint32_t>(b), work_[b]);
      std::copy(Row(First(b)), Row(Last(b)), Found(First(b)));
    });
    JoinSureFills();
    ParallelForEachPinned(bands_, [this](std::size_t b) { GuessAndRun(static_cast<uint32_t>(b)); });
    Settle();
    return std::any_of(filled_.begin(), filled_.end(), [](uint8_t f) { return f != 0; });
  }

 private:
  std::vector<uint64_t> Rows() const {
    return std::vector<uint64_t>(std::size_t{bands_} * words_, 0);
  }
  uint8_t* Row(uint32_t y) const { return data_ + std::size_t{y} * stride_; }
  uint32_t First(std::size_t b) const { return static_cast<uint32_t>(b) * bandRows_; }
  uint32_t Last(std::size_t b) const { return std::min(height_, First(b) + bandRows_); }
  // Where band b's guess starts: its rows above it that are run.
  uint32_t GuessFrom(std::size_t b) const {
    return First(b) > kGuessRows ? First(b) - kGuessRows : 0;
  }
  // Row y as step 1 found it.
  uint8_t* Found(uint32_t y) { return found_.data() + std::size_t{y} * stride_; }

  // Row y of the picture starting at `data`, in words, white outside the picture. The last
  // word is read within the row: the next row may be another thread's.
  void Load(const uint8_t* data, int64_t y, uint64_t* out) const {
    if (y < 0 || y >= int64_t{height_}) {
      std::fill(out + kPad, out + kPad + words_, 0);
      return;
    }
    const uint8_t* row = data + std::size_t(y) * stride_;
    const uint32_t lastWord = words_ - 1;
    LoadRowWords(row, lastWord, out + kPad);
    out[lastWord + kPad] =
        LoadWordBEWithin(row + std::size_t{lastWord} * 8, stride_ - std::size_t{lastWord} * 8) &
        lastValid_;
  }
  void Load(int64_t y, uint64_t* out) const { Load(data_, y, out); }

  // A kept row (white for none) into a padded row.
  void Hold(const uint64_t* row, std::vector<uint64_t>& out) const {
    if (row == nullptr) {
      std::fill(out.begin(), out.end(), 0);
    } else {
      std::copy(row, row + words_, out.begin() + kPad);
    }
  }
  void Keep(const std::vector<uint64_t>& row, uint64_t* out) const {
    std::copy(row.begin() + kPad, row.begin() + kPad + words_, out);
  }

  // Rows from to to − 1 in scan order, work.rows[0] holding the final row from − 1 and
  // `fetch(y, row)` giving row y as found, padded. The rows are written when `write`. Leaves
  // the final row to − 1 in work.rows[0]; true when a row filled.
  template <class Fetch>
  bool RunRows(RowWork& work, uint32_t from, uint32_t to, Fetch&& fetch, bool write) {
    bool filled = false;
    fetch(from, work.rows[1].data());
    for (uint32_t y = from; y < to; ++y) {
      fetch(y + 1, work.rows[2].data());
      if (work.Fills(words_, rules_)) {
        filled = true;
        const uint32_t lastWord = words_ - 1;
        if (write) {
          ApplyFills(work.seed.data(), work.rows[1].data(), Row(y), 0, lastWord);
          const uint64_t fill = work.seed[lastWord + kPad];
          work.rows[1][lastWord + kPad] |= fill;
          ChangeRowWord(Row(y), lastWord, stride_, 0, fill);
        } else {
          AddFills(work.seed.data(), work.rows[1].data(), words_);
        }
      }
      work.MoveDown();
    }
    return filled;
  }

  // Band b's own rows as found: from the raster, but the row below its last from the copy,
  // since the band below may have changed it.
  auto OwnRows(uint32_t b) {
    return [this, b](uint32_t y, uint64_t* out) {
      Load(y == Last(b) ? found_.data() : data_, y, out);
    };
  }

  // Step 1 over the rows from GuessFrom(b) to GuessFrom(b + 1) − 1: what reaches the last of
  // them from the row above the first (reach_ when it is white, pass_ for what it passes on).
  void SureFillsOfBand(uint32_t b, RowWork& work) {
    uint64_t* reach = &reach_[std::size_t{b} * words_];
    uint64_t* pass = &pass_[std::size_t{b} * words_];
    std::vector<uint64_t>& reachRow = work.seed;
    std::vector<uint64_t>& passRow = work.through;
    std::fill(reachRow.begin(), reachRow.end(), 0);
    std::fill(passRow.begin(), passRow.end(), kAll);
    const uint32_t from = GuessFrom(b), to = GuessFrom(b + 1);
    Load(from, work.rows[1].data());
    for (uint32_t y = from; y < to; ++y) {
      Load(int64_t{y} + 1, work.rows[2].data());
      FollowSureFills(work.rows[1].data(), work.rows[2].data(), words_, rules_, reachRow.data(),
                      passRow.data());
      std::swap(work.rows[1], work.rows[2]);
    }
    Keep(reachRow, reach);
    Keep(passRow, pass);
  }

  // reach_[b] becomes the row GuessFrom(b + 1) − 1 as found with the sure fills from above.
  void JoinSureFills() {
    for (uint32_t b = 1; b + 1 < bands_; ++b) {
      uint64_t* reach = &reach_[std::size_t{b} * words_];
      const uint64_t* pass = &pass_[std::size_t{b} * words_];
      const uint64_t* above = &reach_[std::size_t{b - 1} * words_];
      for (uint32_t k = 0; k < words_; ++k) reach[k] |= pass[k] & above[k];
    }
  }

  // Step 2 for band b.
  void GuessAndRun(uint32_t b) {
    RowWork& work = work_[b];
    const uint32_t from = GuessFrom(b);
    Hold(from == 0 ? nullptr : &reach_[std::size_t{b - 1} * words_], work.rows[0]);
    if (b > 0) {
      auto found = [this](uint32_t y, uint64_t* out) { Load(found_.data(), y, out); };
      RunRows(work, from, First(b), found, false);
      Keep(work.rows[0], &guess_[std::size_t{b} * words_]);
    }
    filled_[b] = RunRows(work, First(b), Last(b), OwnRows(b), true) ? 1 : 0;
    Keep(work.rows[0], &lastRow_[std::size_t{b} * words_]);
  }

  // Step 3.
  void Settle() {
    RowWork& work = settle_;
    const uint64_t* final = &lastRow_[0];
    for (uint32_t b = 1; b < bands_; ++b) {
      const uint64_t* guess = &guess_[std::size_t{b} * words_];
      uint64_t* last = &lastRow_[std::size_t{b} * words_];
      if (!std::equal(guess, guess + words_, final)) {
        std::copy(Found(First(b)), Found(Last(b)), Row(First(b)));
        Hold(final, work.rows[0]);
        filled_[b] = RunRows(work, First(b), Last(b), OwnRows(b), true) ? 1 : 0;
        Keep(work.rows[0], last);
      }
      final = last;
    }
  }

  uint8_t* data_;
  uint32_t height_;
  uint32_t stride_;
  uint32_t words_;
  uint64_t lastValid_;
  uint32_t bandRows_;
  uint32_t bands_;
  std::array<bool, 4> rules_;
  // Per band, words_ each: the sure fills of step 1, the guess of the final row above the
  // band, its last row as step 2 or 3 left it.
  std::vector<uint64_t> reach_;
  std::vector<uint64_t> pass_;
  std::vector<uint64_t> guess_;
  std::vector<uint64_t> lastRow_;
  MonoRaster found_;             // the picture as the pass found it
  std::vector<uint8_t> filled_;  // per band: a row of it filled
  std::vector<RowWork> work_;    // per band
  RowWork settle_;
};

}  // namespace

uint32_t BandRowsForClosing(const MonoRaster& raster) {
  if (ThreadCount() < 2 || raster.height() < 2 * kMinBandRows) return 0;
  return RowsPerThread(raster.height(), kMinBandRows);
}

bool CloseByBands(MonoRaster& raster, const std::array<bool, 4>& rules, uint32_t bandRows,
                  uint32_t passes) {
  BandedCloser closer(raster, rules, bandRows);
  for (uint32_t done = 0; done < passes; ++done) {
    if (!closer.Pass()) return false;
  }
  return true;
}

}  // namespace pcb::smoothing
