#include "filters/edge_smoothing.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/parallel.h"
#include "base/row_kernel.h"
#include "filters/banded_closer.h"
#include "filters/edge_smoothing_rules.h"
#include "raster/bit_words.h"

namespace pcb {
namespace {

using namespace smoothing;

// Below this pass count an oscillating raster (openings undone by fills) is simply run out.
constexpr uint32_t kCycleWatchFrom = 16;
// Cycles up to this length are looked for at this interval during the first 64 intervals.
constexpr uint32_t kShortCycle = 64;

// One call of SmoothEdges.
//  - A word where no pixel can open is decided as a whole from the masks of RowRules.
//  - A word where a pixel may open is decided pixel by pixel in scan order, but only at the
//    white pixels with two black orthogonal neighbours. After the word's mask is taken, the only
//    event that can make another pixel of it such a candidate is a change at its left
//    neighbour (a fill makes its W black, an opening clears the pixel itself), so every change
//    at x also queues x + 1; all other changes clear orthogonal neighbours. The words on either
//    side are then read again, as openings reach into them.
//  - In a later pass, a pixel that saw no change in its 3 x 3 neighbourhood in the pass
//    before, nor so far in this one, reads what it read last time; then it changed nothing,
//    and it changes nothing again. Changes therefore mark the words around them, and a later
//    pass decides only marked words, and the word after one whose last pixel changed.
class Smoother {
 public:
  Smoother(MonoRaster& raster, const SmoothingOptions& options, bool manyPasses)
      : data_(raster.data()),
        width_(raster.width()),
        height_(raster.height()),
        stride_(raster.stride()),
        words_((raster.width() + 63) / 64),
        flagWords_((words_ + 63) / 64),
        lastValid_(ValidBitsFrom((words_ - 1) * 64, width_)),
        options_(options) {
    for (auto& rowWords : rows_) rowWords.assign(words_ + 2 * kPad, 0);
    seed_.assign(words_ + 2 * kPad, 0);
    through_.assign(words_ + 2 * kPad, 0);
    mayOpen_.assign(words_ + 2 * kPad, 0);
    chain_.assign(words_ + 2 * kPad, 0);
    if (manyPasses) {
      marksBefore_.assign(std::size_t{flagWords_} * height_, 0);
      marksNow_.assign(std::size_t{flagWords_} * height_, 0);
      rowChanges_.assign(flagWords_, 0);
      rowMarks_.assign(flagWords_, 0);
    }
  }

  // One pass in raster order; true when any pixel changed.
  bool Pass() {
    changed_ = false;
    centre_ = kNoRow;
    for (uint32_t y = 0; y < height_; ++y) {
      if (firstPass_ || marksNow_.empty()) {
        HoldRowsAround(y);
        Rules(0, words_);
        ScanWords(y, 0, words_);
      } else {
        ScanMarkedWords(y);
      }
      if (!marksNow_.empty()) MarkAround(y);
    }
    marksBefore_.swap(marksNow_);
    firstPass_ = false;
    return changed_;
  }

  // From now on, count how many pixels differ from a copy of the current raster.
  void TakeSnapshot() {
    const std::size_t bytes = std::size_t{stride_} * height_;
    // Spare bytes as in the raster, for word loads from the last row.
    snapshot_.resize(bytes + MonoRaster::kSpareBytes, 0);
    std::copy(data_, data_ + bytes, snapshot_.begin());
    differences_ = 0;
  }
  bool MatchesSnapshot() const { return !snapshot_.empty() && differences_ == 0; }

 private:
  static constexpr uint32_t kNoRow = UINT32_MAX;

  uint8_t* Row(uint32_t y) const { return data_ + std::size_t{y} * stride_; }

  void LoadRow(int64_t y, std::vector<uint64_t>& rowWords) const {
    if (y < 0 || y >= int64_t{height_}) {
      for (std::size_t k = 0; k < words_; ++k) rowWords[k + kPad] = 0;
      return;
    }
    LoadRowWords(Row(static_cast<uint32_t>(y)), words_, rowWords.data() + kPad);
    rowWords[words_ - 1 + kPad] &= lastValid_;
  }

  // rows_ 0, 1, 2 hold rows y − 1, y, y + 1 as they are now.
  void HoldRowsAround(uint32_t y) {
    if (centre_ != kNoRow && centre_ + 1 == y) {
      std::swap(rows_[0], rows_[1]);
      std::swap(rows_[1], rows_[2]);
      LoadRow(int64_t{y} + 1, rows_[2]);
    } else {
      for (int i = 0; i < 3; ++i) LoadRow(int64_t{y} - 1 + i, rows_[i]);
    }
    centre_ = y;
  }

  // RowRules for words first to last − 1 of the held rows; whether a pixel may open.
  uint64_t Rules(uint32_t first, uint32_t last) {
    const uint64_t* above = rows_[0].data();
    const uint64_t* here = rows_[1].data();
    const uint64_t* below = rows_[2].data();
    const auto& rule = options_.cornerRules;
    return options_.closeEnclosed ? RowRules<false>(above, here, below, first, last, rule,
                                                    seed_.data(), through_.data(), mayOpen_.data())
                                  : RowRules<true>(above, here, below, first, last, rule,
                                                   seed_.data(), through_.data(), mayOpen_.data());
  }

  // Words first to last − 1 of row y, from masks taken for them; a word where a pixel may open,
  // pixel by pixel. True when the pixel after them may feel a change: the last one filled, or
  // the last word went pixel by pixel and changed.
  bool ScanWords(uint32_t y, uint32_t first, uint32_t last) {
    const bool mayOpen = !options_.closeEnclosed;
    for (uint32_t k = first;;) {
      uint32_t open = last;
      if (mayOpen) {
        for (open = k; open < last && mayOpen_[open + kPad] == 0;) ++open;
      }
      const bool lastFilled = k < open && FillWords(y, k, open);
      if (open == last) return lastFilled;
      const uint64_t changesBefore = pixelChanges_;
      ScanWordPixelByPixel(y, open);
      // Openings reach one pixel into the words on either side, in all three rows; the next
      // word's rules then see the pixel before it as it is now.
      LoadWords(y, open > 0 ? open - 1 : open, open + 1 < words_ ? open + 1 : open);
      if (open + 1 < last) Rules(open + 1, open + 2);
      k = open + 1;
      if (k == last) return pixelChanges_ != changesBefore;
    }
  }

  // In a later pass: the runs of words of row y that a change has marked, each with the word
  // after it when that one may feel a change at its first pixel.
  void ScanMarkedWords(uint32_t y) {
    uint64_t* before = &marksBefore_[std::size_t{y} * flagWords_];
    const uint64_t* now = &marksNow_[std::size_t{y} * flagWords_];
    uint32_t count = 0;
    for (uint32_t i = 0; i < flagWords_; ++i) {
      for (uint64_t bits = before[i] | now[i]; bits != 0; bits &= bits - 1) ++count;
    }
    if (count == 0) return;
    if (count * 2 > words_) {
      // Mostly marked: the whole row at once is cheaper, and deciding an unmarked word
      // changes nothing.
      HoldRowsAround(y);
      Rules(0, words_);
      ScanWords(y, 0, words_);
      for (uint32_t i = 0; i < flagWords_; ++i) before[i] = 0;
      return;
    }
    centre_ = kNoRow;  // only parts of the rows are held
    bool carried = false;
    for (uint32_t k = 0; k < words_;) {
      if (!carried) {
        k = NextMarkedWord(before, now, k, true);
        if (k >= words_) break;
      }
      const uint32_t end = NextMarkedWord(before, now, k + 1, false);
      LoadWords(y, k > 0 ? k - 1 : k, end < words_ ? end : end - 1);
      Rules(k, end);
      carried = ScanWords(y, k, end);
      k = end;
    }
    for (uint32_t i = 0; i < flagWords_; ++i) before[i] = 0;
  }

  // The first word at or after k that is marked (or, for `marked` false, unmarked) in
  // `before` or `now`; words_ when there is none.
  uint32_t NextMarkedWord(const uint64_t* before, const uint64_t* now, uint32_t k,
                          bool marked) const {
    if (k >= words_) return words_;
    const uint64_t flip = marked ? 0 : kAll;
    uint32_t i = k >> 6;
    uint64_t bits = ((before[i] | now[i]) ^ flip) & (kAll << (k & 63));
    while (bits == 0) {
      if (++i >= flagWords_) return words_;
      bits = (before[i] | now[i]) ^ flip;
    }
    const uint32_t next = i * 64 + static_cast<uint32_t>(std::countr_zero(bits));
    return next < words_ ? next : words_;
  }

  // Words first to last − 1 of row y from their masks, the pixel before them unchanged in this
  // pass. True when the last pixel of the last word filled.
  bool FillWords(uint32_t y, uint32_t first, uint32_t last) {
    uint64_t* seed = seed_.data();
    if (!ResolveFills(seed, through_.data(), chain_.data(), first, last)) return false;
    ApplyFills(seed, rows_[1].data(), Row(y), first, last);
    changed_ = true;
    if (!rowChanges_.empty()) {
      uint64_t bits = 0;
      for (uint32_t k = first; k < last; ++k) {
        bits |= uint64_t{seed[k + kPad] != 0} << (k & 63);
        if ((k & 63) == 63 || k + 1 == last) {
          rowChanges_[k >> 6] |= bits;
          bits = 0;
        }
      }
    }
    if (!snapshot_.empty()) {
      const uint8_t* before = snapshot_.data() + std::size_t{y} * stride_;
      for (uint32_t k = first; k < last; ++k) {
        const uint64_t fill = seed[k + kPad];
        const uint64_t was = LoadWordBE(before + std::size_t{k} * 8);
        differences_ += std::popcount(fill & ~was) - std::popcount(fill & was);
      }
    }
    return (seed[last - 1 + kPad] & 1) != 0;
  }

  // Words first to last of rows y − 1, y and y + 1, held as they are now.
  void LoadWords(uint32_t y, uint32_t first, uint32_t last) {
    for (int i = 0; i < 3; ++i) {
      const int64_t yy = int64_t{y} - 1 + i;
      const bool inside = yy >= 0 && yy < int64_t{height_};
      const uint8_t* row = inside ? Row(static_cast<uint32_t>(yy)) : nullptr;
      for (uint32_t k = first; k <= last; ++k) {
        rows_[i][k + kPad] =
            inside ? LoadWordBE(row + std::size_t{k} * 8) & (k + 1 < words_ ? kAll : lastValid_)
                   : 0;
      }
    }
  }

  // 1 when pixel x of the row is black, 0 outside the picture.
  uint64_t Dot(const uint8_t* row, int64_t x) const {
    return row != nullptr && x >= 0 && x < int64_t{width_} &&
                   TestPixel(row, static_cast<uint32_t>(x))
               ? 1
               : 0;
  }

  // The candidates of word k of row y decided one by one in scan order. The mask of the next
  // word is taken after this one is done, so it sees the changes here.
  void ScanWordPixelByPixel(uint32_t y, uint32_t k) {
    const uint32_t x0 = k * 64;
    const uint64_t valid = ValidBitsFrom(x0, width_);
    const uint8_t* row = Row(y);
    const std::size_t at = std::size_t{k} * 8;
    const uint64_t c = LoadWordBE(row + at) & valid;
    const uint64_t n = y > 0 ? LoadWordBE(Row(y - 1) + at) & valid : 0;
    const uint64_t s = y + 1 < height_ ? LoadWordBE(Row(y + 1) + at) & valid : 0;
    const uint64_t w = (c >> 1) | Dot(row, int64_t{x0} - 1) << 63;
    const uint64_t e = (c << 1) | Dot(row, int64_t{x0} + 64);
    uint64_t pending = ~c & valid & AtLeastTwo(n, s, w, e);
    while (pending != 0) {
      const int i = std::countl_zero(pending);
      const uint64_t bit = kTopBit >> i;
      pending &= ~bit;
      if (Decide(x0 + static_cast<uint32_t>(i), y)) pending |= (bit >> 1) & valid;
    }
  }

  // The rules for one pixel, reading the raster as the scan has left it.
  bool Decide(uint32_t x, uint32_t y) {
    uint8_t* row = Row(y);
    if (TestPixel(row, x)) return false;
    const bool hasN = y > 0;
    const bool hasS = y + 1 < height_;
    const bool hasW = x > 0;
    const bool hasE = x + 1 < width_;
    const uint8_t* up = hasN ? Row(y - 1) : nullptr;
    const uint8_t* down = hasS ? Row(y + 1) : nullptr;
    const bool bn = hasN && TestPixel(up, x);
    const bool bs = hasS && TestPixel(down, x);
    const bool bw = hasW && TestPixel(row, x - 1);
    const bool be = hasE && TestPixel(row, x + 1);
    const int count = int{bn} + int{bs} + int{bw} + int{be};
    if (count == 4) {
      if (options_.closeEnclosed) {
        Set(x, y);
      } else {
        // All eight exist: four black orthogonal neighbours keep x and y off the edges.
        for (uint32_t yy = y - 1; yy <= y + 1; ++yy) {
          for (uint32_t xx = x - 1; xx <= x + 1; ++xx) {
            if (xx != x || yy != y) Clear(xx, yy);
          }
        }
      }
      return true;
    }
    if (count == 3) {
      Set(x, y);
      return true;
    }
    if (count < 2) return false;
    const auto& rule = options_.cornerRules;
    bool fill = false;
    if (rule[0] && be && bs) {
      fill = !(hasN && hasW && TestPixel(up, x - 1));
    } else if (rule[1] && bw && bs) {
      fill = !(hasN && hasE && TestPixel(up, x + 1));
    } else if (rule[2] && be && bn) {
      fill = !(hasS && hasW && TestPixel(down, x - 1));
    } else if (rule[3] && bw && bn) {
      fill = !(hasS && hasE && TestPixel(down, x + 1));
    }
    if (fill) Set(x, y);
    return fill;
  }

  void Set(uint32_t x, uint32_t y) {
    SetPixel(Row(y), x);
    PixelChanged(x, y, true);
  }

  void Clear(uint32_t x, uint32_t y) {
    uint8_t* row = Row(y);
    if (!TestPixel(row, x)) return;
    ClearPixel(row, x);
    PixelChanged(x, y, false);
  }

  void PixelChanged(uint32_t x, uint32_t y, bool black) {
    changed_ = true;
    ++pixelChanges_;
    if (!snapshot_.empty()) {
      const bool was = TestPixel(snapshot_.data() + std::size_t{y} * stride_, x) != 0;
      differences_ += was == black ? -1 : 1;
    }
    if (marksNow_.empty()) return;
    // Marked at once: later words of this row may be decided in this pass.
    const uint32_t firstWord = (x > 0 ? x - 1 : 0) >> 6;
    const uint32_t lastWord = (x + 1 < width_ ? x + 1 : x) >> 6;
    for (uint32_t yy = y > 0 ? y - 1 : 0; yy <= y + 1 && yy < height_; ++yy) {
      uint64_t* marks = &marksNow_[std::size_t{yy} * flagWords_];
      for (uint32_t k = firstWord; k <= lastWord; ++k) marks[k >> 6] |= uint64_t{1} << (k & 63);
    }
  }

  // Marks, in the rows around y, every word at or beside a word of row y that filled.
  void MarkAround(uint32_t y) {
    uint64_t any = 0;
    for (uint32_t i = 0; i < flagWords_; ++i) any |= rowChanges_[i];
    if (any == 0) return;
    uint64_t carry = 0;
    for (uint32_t i = 0; i < flagWords_; ++i) {
      const uint64_t changes = rowChanges_[i];
      const uint64_t next = i + 1 < flagWords_ ? rowChanges_[i + 1] : 0;
      rowMarks_[i] = changes | changes << 1 | carry | changes >> 1 | next << 63;
      carry = changes >> 63;
    }
    for (uint32_t yy = y > 0 ? y - 1 : 0; yy <= y + 1 && yy < height_; ++yy) {
      uint64_t* marks = &marksNow_[std::size_t{yy} * flagWords_];
      for (uint32_t i = 0; i < flagWords_; ++i) marks[i] |= rowMarks_[i];
    }
    for (uint32_t i = 0; i < flagWords_; ++i) rowChanges_[i] = 0;
  }

  uint8_t* data_;
  uint32_t width_;
  uint32_t height_;
  uint32_t stride_;
  uint32_t words_;      // 64-bit words per row
  uint32_t flagWords_;  // one mark bit per word
  uint64_t lastValid_;
  SmoothingOptions options_;
  bool changed_ = false;
  bool firstPass_ = true;
  uint64_t pixelChanges_ = 0;
  // Rows y − 1, y and y + 1 around the row `centre_` that the scan is at.
  std::array<std::vector<uint64_t>, 3> rows_;
  uint32_t centre_ = kNoRow;
  std::vector<uint64_t> seed_;
  std::vector<uint64_t> through_;
  std::vector<uint64_t> mayOpen_;
  std::vector<uint64_t> chain_;
  // Words near a change of the previous pass, and near a change of this pass; the words of
  // the current row that filled.
  std::vector<uint64_t> marksBefore_;
  std::vector<uint64_t> marksNow_;
  std::vector<uint64_t> rowChanges_;
  std::vector<uint64_t> rowMarks_;
  std::vector<uint8_t> snapshot_;
  int64_t differences_ = 0;
};

}  // namespace

uint32_t SmoothEdges(MonoRaster& raster, uint32_t passes, const SmoothingOptions& options) {
  if (passes == 0 || raster.width() == 0 || raster.height() == 0) return passes;
  const uint32_t count = passes;
  if (options.closeEnclosed) {
    if (const uint32_t bandRows = BandRowsForClosing(raster); bandRows != 0) {
      const uint32_t banded = std::min(passes, kBandedPassesAtMost);
      if (!CloseByBands(raster, options.cornerRules, bandRows, banded)) return count;
      if (passes <= kBandedPassesAtMost) return count;
      passes -= kBandedPassesAtMost;
    }
  }
  Smoother smoother(raster, options, passes > 1);
  // Closing only ever adds black, so the passes reach a raster that one more pass leaves
  // alone. Openings take black away again and the raster may instead fall into a cycle; it is
  // found by comparing with copies taken at growing intervals (Brent's doubling, held at 64
  // passes for a while, as most cycles are short), and since every pass is the same function
  // of the raster, the rest of the count is then taken modulo the cycle length.
  const bool watchCycles = !options.closeEnclosed && passes > kCycleWatchFrom;
  uint32_t done = 0;
  uint32_t snapshotAt = 0;
  uint32_t power = 1;
  if (watchCycles) smoother.TakeSnapshot();
  while (done < passes) {
    const bool changed = smoother.Pass();
    ++done;
    if (!changed) break;
    if (!watchCycles) continue;
    if (smoother.MatchesSnapshot()) {
      const uint32_t rest = (passes - done) % (done - snapshotAt);
      for (uint32_t i = 0; i < rest; ++i) smoother.Pass();
      break;
    }
    if (done - snapshotAt == power) {
      smoother.TakeSnapshot();
      snapshotAt = done;
      if ((power < kShortCycle || done >= kShortCycle * kShortCycle) && power <= UINT32_MAX / 2) {
        power *= 2;
      }
    }
  }
  return count;
}

}  // namespace pcb
