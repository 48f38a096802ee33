#include "filters/edge_smoothing.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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

// Rows are held as words with one zero word on either side, so that word k sits at k + 1 and
// the neighbours of the first and last words need no test.
constexpr std::size_t kPad = 1;

// The rules of a row without openings, as two masks per word. With no opening in the row, a
// white pixel's decision depends on the pass so far only through W: the row above is final,
// and the row below and the pixels to the right are as the pass found them. A pixel fills
// either when W is white or when W is black (`through`, which holds the first set): `seed` is
// what fills with W as the row stands, and a fill then runs on to the right through `through`,
// as a carry does. Returns the white pixels whose N, S and E are black (openings if W is too).
// The rows are clear past the width, so those bits, white here, never meet a rule.
uint64_t RowRules(
    const uint64_t* __restrict above, const uint64_t* __restrict here,
                  const uint64_t* __restrict below, uint32_t words,
                  const std::array<bool, 4>& rule, uint64_t* __restrict seed,
                  uint64_t* __restrict through) {
  const uint64_t rule1 = rule[0] ? kAll : 0, rule2 = rule[1] ? kAll : 0;
  const uint64_t rule3 = rule[2] ? kAll : 0, rule4 = rule[3] ? kAll : 0;
  uint64_t enclosedUnlessW = 0;
  for (std::size_t i = kPad; i < words + kPad; ++i) {
    const uint64_t n = above[i], c = here[i], s = below[i];
    const uint64_t white = ~c;
    const uint64_t w = (c >> 1) | (here[i - 1] << 63);
    const uint64_t e = (c << 1) | (here[i + 1] >> 63);
    const uint64_t nw = (n >> 1) | (above[i - 1] << 63);
    const uint64_t ne = (n << 1) | (above[i + 1] >> 63);
    const uint64_t sw = (s >> 1) | (below[i - 1] << 63);
    const uint64_t se = (s << 1) | (below[i + 1] >> 63);
    // W white: a notch of N, S and E, or rule 1 or 3.
    const uint64_t ifWhiteW =
        white & ((n & s & e) | (rule1 & e & s & ~nw) | (rule3 & e & n & ~sw));
    // W black: two more black orthogonal neighbours (a notch, or enclosed and closed), or
    // rule 2 or 4.
    const uint64_t ifBlackW =
        white & ((n & s) | (e & (n | s)) | (rule2 & s & ~ne) | (rule4 & n & ~se));
    seed[i] = ifWhiteW | (ifBlackW & w);
    through[i] = ifBlackW;
    enclosedUnlessW |= white & n & s & e;
  }
  return enclosedUnlessW;
}

// One call of SmoothEdges.
//  - A row without a possible opening is decided a word at a time from the masks of RowRules.
//  - A row where a pixel may open is decided pixel by pixel in scan order, but only at the
//    white pixels with two black orthogonal neighbours. After a word's mask is taken, the only
//    event that can make another pixel of the row such a candidate is a change at its left
//    neighbour (a fill makes its W black, an opening clears the pixel itself), so every change
//    at x also queues x + 1; all other changes clear orthogonal neighbours.
//  - In a later pass, a row none of whose pixels saw a change in its 3 x 3 neighbourhood in
//    the pass before, nor so far in this one, reads what it read last time; then it changed
//    nothing, and it changes nothing again. Such rows are skipped.
class Smoother {
 public:
  Smoother(MonoRaster& raster, const SmoothingOptions& options, bool manyPasses)
      : data_(raster.data()),
        width_(raster.width()),
        height_(raster.height()),
        stride_(raster.stride()),
        words_((raster.width() + 63) / 64),
        lastValid_(ValidBitsFrom((words_ - 1) * 64, width_)),
        options_(options) {
    for (auto& rowWords : rows_) rowWords.assign(words_ + 2 * kPad, 0);
    seed_.assign(words_ + 2 * kPad, 0);
    through_.assign(words_ + 2 * kPad, 0);
    if (manyPasses) {
      dirtyBefore_.assign(height_, 1);
      dirtyNow_.assign(height_, 0);
    }
  }

  // One pass in raster order; true when any pixel changed.
  bool Pass() {
    changed_ = false;
    centre_ = kNoRow;
    for (uint32_t y = 0; y < height_; ++y) {
      if (!dirtyBefore_.empty()) {
        const bool dirty = dirtyBefore_[y] != 0 || dirtyNow_[y] != 0;
        dirtyBefore_[y] = 0;
        if (!dirty) continue;
      }
      HoldRowsAround(y);
      if (!ScanRowByWords(y)) {
        for (uint32_t k = 0; k < words_; ++k) ScanWordPixelByPixel(y, k);
        centre_ = kNoRow;  // openings changed rows that are held
      }
    }
    dirtyBefore_.swap(dirtyNow_);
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
    const uint8_t* row = Row(static_cast<uint32_t>(y));
    for (uint32_t k = 0; k < words_; ++k) {
      rowWords[k + kPad] = LoadWordBE(row + std::size_t{k} * 8);
    }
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

  // Row y decided word by word; false, with nothing changed, when a pixel of it may open.
  bool ScanRowByWords(uint32_t y) {
    const uint64_t mayOpen =
        RowRules(rows_[0].data(), rows_[1].data(), rows_[2].data(), words_,
                 options_.cornerRules, seed_.data(), through_.data());
    if (!options_.closeEnclosed && mayOpen != 0) return false;
    uint64_t* here = rows_[1].data() + kPad;
    uint8_t* row = Row(y);
    uint64_t carry = 0;  // the last pixel of the word before filled
    bool filled = false;
    for (uint32_t k = 0; k < words_; ++k) {
      const uint64_t through = through_[k + kPad];
      uint64_t fill = seed_[k + kPad] | (through & carry);
      if (fill == 0) {
        carry = 0;
        continue;
      }
      // fill(x) |= through(x) & fill(x − 1); x − 1 is the next higher bit.
      if ((fill >> 1 & through & ~fill) != 0) {
        uint64_t chain = through;
        for (int step = 1; step < 64; step *= 2) {
          fill |= chain & (fill >> step);
          chain &= chain >> step;
        }
      }
      carry = fill << 63;
      here[k] |= fill;
      uint8_t* at = row + std::size_t{k} * 8;
      StoreWordBE(at, LoadWordBE(at) | fill);
      if (!snapshot_.empty()) {
        const uint64_t was = LoadWordBE(snapshot_.data() + std::size_t{y} * stride_ + k * 8);
        differences_ += std::popcount(fill & ~was) - std::popcount(fill & was);
      }
      filled = true;
    }
    if (filled) RowChanged(y);
    return true;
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
    if (!snapshot_.empty()) {
      const bool was = TestPixel(snapshot_.data() + std::size_t{y} * stride_, x) != 0;
      differences_ += was == black ? -1 : 1;
    }
    RowChanged(y);
  }

  // A pixel of row y changed: the rows around it are to be decided again.
  void RowChanged(uint32_t y) {
    changed_ = true;
    if (dirtyNow_.empty()) return;
    if (y > 0) dirtyNow_[y - 1] = 1;
    dirtyNow_[y] = 1;
    if (y + 1 < height_) dirtyNow_[y + 1] = 1;
  }

  uint8_t* data_;
  uint32_t width_;
  uint32_t height_;
  uint32_t stride_;
  uint32_t words_;  // 64-bit words per row
  uint64_t lastValid_;
  SmoothingOptions options_;
  bool changed_ = false;
  // Rows y − 1, y and y + 1 around the row `centre_` that the scan is at.
  std::array<std::vector<uint64_t>, 3> rows_;
  uint32_t centre_ = kNoRow;
  std::vector<uint64_t> seed_;
  std::vector<uint64_t> through_;
  // Rows near a change of the previous pass, and near a change of this pass.
  std::vector<uint8_t> dirtyBefore_;
  std::vector<uint8_t> dirtyNow_;
  std::vector<uint8_t> snapshot_;
  int64_t differences_ = 0;
};

}  // namespace

uint32_t SmoothEdges(MonoRaster& raster, uint32_t passes, const SmoothingOptions& options) {
  if (passes == 0 || raster.width() == 0 || raster.height() == 0) return passes;
  Smoother smoother(raster, options, passes > 1);
  // Closing only ever adds black, so the passes reach a raster that one more pass leaves
  // alone. Openings take black away again and the raster may instead fall into a cycle; it is
  // found by comparing with copies taken after 1, 2, 4, 8, ... passes (Brent), and since every
  // pass is the same function of the raster, the rest of the count is then taken modulo the
  // cycle length.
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
      power = power <= UINT32_MAX / 2 ? power * 2 : power;
    }
  }
  return passes;
}

}  // namespace pcb
