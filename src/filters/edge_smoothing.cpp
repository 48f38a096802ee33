#include "filters/edge_smoothing.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/parallel.h"
#include "base/row_kernel.h"
#include "raster/bit_words.h"

namespace pcb {
namespace {

constexpr uint64_t kTopBit = uint64_t{1} << 63;
constexpr uint64_t kAll = ~uint64_t{0};

// A white pixel with fewer than two black orthogonal neighbours matches no rule.
constexpr uint64_t AtLeastTwo(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  return (a & b) | (c & d) | ((a | b) & (c | d));
}

// Below this pass count an oscillating raster (openings undone by fills) is simply run out.
constexpr uint32_t kCycleWatchFrom = 16;
// Cycles up to this length are looked for at this interval during the first 64 intervals.
constexpr uint32_t kShortCycle = 64;

// Rows are held as words with one zero word on either side, so that word k sits at k + 1 and
// the neighbours of the first and last words need no test.
constexpr std::size_t kPad = 1;

// The rules of a row without openings, as two masks per word. With no opening in the word, a
// white pixel's decision depends on the pass so far only through W: the row above is final,
// and the row below and the pixels to the right are as the pass found them. A pixel fills
// either when W is white or when W is black (`through`, which holds the first set): `seed` is
// what fills with W as the row stands, and a fill then runs on to the right through `through`,
// as a carry does. Words first to last − 1 are done. With Openings, `mayOpen` gets the white
// pixels whose N, S and E are black (openings if W is black too), and the result is their
// union. The rows are clear past the width, so those bits, white here, never meet a rule.
template <bool Openings>
PCB_ROW_KERNEL uint64_t RowRules(const uint64_t* __restrict above, const uint64_t* __restrict here,
                                 const uint64_t* __restrict below, uint32_t first, uint32_t last,
                                 const std::array<bool, 4>& rule, uint64_t* __restrict seed,
                                 uint64_t* __restrict through, uint64_t* __restrict mayOpen) {
  const uint64_t rule1 = rule[0] ? kAll : 0, rule2 = rule[1] ? kAll : 0;
  const uint64_t rule3 = rule[2] ? kAll : 0, rule4 = rule[3] ? kAll : 0;
  uint64_t anyMayOpen = 0;
  for (std::size_t i = first + kPad; i < last + kPad; ++i) {
    const uint64_t n = above[i], c = here[i], s = below[i];
    const uint64_t white = ~c;
    const uint64_t w = (c >> 1) | (here[i - 1] << 63);
    const uint64_t e = (c << 1) | (here[i + 1] >> 63);
    const uint64_t nw = (n >> 1) | (above[i - 1] << 63);
    const uint64_t ne = (n << 1) | (above[i + 1] >> 63);
    const uint64_t sw = (s >> 1) | (below[i - 1] << 63);
    const uint64_t se = (s << 1) | (below[i + 1] >> 63);
    // W white: a notch of N, S and E, or rule 1 or 3.
    const uint64_t ifWhiteW = white & ((n & s & e) | (rule1 & e & s & ~nw) | (rule3 & e & n & ~sw));
    // W black: two more black orthogonal neighbours (a notch, or enclosed and closed), or
    // rule 2 or 4.
    const uint64_t ifBlackW =
        white & ((n & s) | (e & (n | s)) | (rule2 & s & ~ne) | (rule4 & n & ~se));
    seed[i] = ifWhiteW | (ifBlackW & w);
    through[i] = ifBlackW;
    if constexpr (Openings) {
      mayOpen[i] = white & n & s & e;
      anyMayOpen |= mayOpen[i];
    }
  }
  return anyMayOpen;
}

// Marks the words first to last − 1 whose fills are more than their seeds: a fill of the word
// runs on through `through`, or one at the last pixel of the word before may enter it (that
// pixel and this word's first are both in `through`). Returns the union of the seeds, and in
// `anyChain` that of the marks.
PCB_ROW_KERNEL uint64_t MarkChains(const uint64_t* __restrict seed,
                                   const uint64_t* __restrict through, uint64_t* __restrict chain,
                                   uint32_t first, uint32_t last, uint64_t& anyChain) {
  uint64_t anySeed = 0;
  for (std::size_t i = first + kPad; i < last + kPad; ++i) {
    chain[i] = (seed[i] >> 1) & through[i] & ~seed[i];
    anySeed |= seed[i];
  }
  uint64_t any = chain[first + kPad];
  for (std::size_t i = first + kPad + 1; i < last + kPad; ++i) {
    chain[i] |= (through[i - 1] << 63) & through[i];
    any |= chain[i];
  }
  anyChain = any;
  return anySeed;
}

// Adds the fills of words first to last − 1 to the held row and to the raster row.
PCB_ROW_KERNEL void ApplyFills(const uint64_t* __restrict fill, uint64_t* __restrict here,
                               uint8_t* __restrict row, uint32_t first, uint32_t last) {
  for (std::size_t k = first; k < last; ++k) {
    here[k + kPad] |= fill[k + kPad];
    StoreWordBE(row + k * 8, LoadWordBE(row + k * 8) | fill[k + kPad]);
  }
}

// Turns the seeds of words first to last − 1 into their fills, the pixel before them taken as
// unchanged in this pass; false when nothing fills.
bool ResolveFills(uint64_t* seed, const uint64_t* through, uint64_t* chain, uint32_t first,
                  uint32_t last) {
  uint64_t anyChain = 0;
  if (MarkChains(seed, through, chain, first, last, anyChain) == 0) return false;
  // Only where a fill runs on does the order of the scan matter; elsewhere fill = seed.
  for (std::size_t i = first + kPad; anyChain != 0 && i < last + kPad; ++i) {
    if (chain[i] == 0) continue;
    const uint64_t carry = i > first + kPad ? seed[i - 1] << 63 : 0;
    uint64_t fill = seed[i] | (through[i] & carry);
    // fill(x) |= through(x) & fill(x − 1); x − 1 is the next higher bit.
    uint64_t run = through[i];
    for (int step = 1; step < 64; step *= 2) {
      fill |= run & (fill >> step);
      run &= run >> step;
    }
    seed[i] = fill;
  }
  return true;
}

// Adds the fills of a row's words to the held row.
PCB_ROW_KERNEL void AddFills(const uint64_t* __restrict fill, uint64_t* __restrict here,
                             uint32_t words) {
  for (std::size_t i = kPad; i < words + kPad; ++i) here[i] |= fill[i];
}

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

// ---- Closing passes on many threads. ----
//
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
// Below this many rows a band's edge costs more than its rows gain.
constexpr uint32_t kMinBandRows = 16;
// Rows above a band that are run to guess the final row above it.
constexpr uint32_t kGuessRows = 24;
// Once the changes of a pass are few, a pass on one thread that looks only near the changes
// of the pass before costs less than a whole pass on many; this many passes in, they are.
constexpr uint32_t kBandedPassesAtMost = 8;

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

// Rows per band for a closing pass on many threads; 0 when one thread is better.
uint32_t BandRowsForClosing(const MonoRaster& raster) {
  if (ThreadCount() < 2 || raster.height() < 2 * kMinBandRows) return 0;
  return RowsPerThread(raster.height(), kMinBandRows);
}

}  // namespace

uint32_t SmoothEdges(MonoRaster& raster, uint32_t passes, const SmoothingOptions& options) {
  if (passes == 0 || raster.width() == 0 || raster.height() == 0) return passes;
  const uint32_t count = passes;
  if (options.closeEnclosed) {
    if (const uint32_t bandRows = BandRowsForClosing(raster); bandRows != 0) {
      BandedCloser closer(raster, options.cornerRules, bandRows);
      for (uint32_t done = 0; done < std::min(passes, kBandedPassesAtMost); ++done) {
        if (!closer.Pass()) return count;
      }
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
