#include "filters/edge_smoothing.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/bit_words.h"

namespace pcb {
namespace {

constexpr uint64_t kTopBit = uint64_t{1} << 63;

// A white pixel with fewer than two black orthogonal neighbours matches no rule.
constexpr uint64_t AtLeastTwo(uint64_t a, uint64_t b, uint64_t c, uint64_t d) {
  return (a & b) | (c & d) | ((a | b) & (c | d));
}

// Below this pass count an oscillating raster (openings undone by fills) is simply run out.
constexpr uint32_t kCycleWatchFrom = 16;

// One call of SmoothEdges. The scan itself is the plain sequential one; the word masks only
// choose which white pixels need the sequential decision at all:
//  - Within a pass, the only event that can make a pixel of the current row a candidate after
//    its word mask was taken is a change at its left neighbour (a fill makes its W black, an
//    opening clears the pixel itself); so every change at x also queues x + 1. All other
//    changes between the mask and the decision only clear orthogonal neighbours.
//  - Between passes, a pixel whose 3 x 3 neighbourhood saw no change in the previous pass and
//    none so far in this one reads exactly what it read last time, and then it changed nothing
//    either. Words are therefore skipped unless a change nearby marked them.
class Smoother {
 public:
  Smoother(MonoRaster& raster, const SmoothingOptions& options, bool manyPasses)
      : data_(raster.data()),
        width_(raster.width()),
        height_(raster.height()),
        stride_(raster.stride()),
        words_((raster.width() + 63) / 64),
        flagWords_((words_ + 63) / 64),
        options_(options) {
    if (manyPasses) {
      marksBefore_.assign(std::size_t{flagWords_} * height_, 0);
      marksNow_.assign(std::size_t{flagWords_} * height_, 0);
    }
  }

  // One pass in raster order; true when any pixel changed.
  bool Pass() {
    changed_ = false;
    const bool everyWord = firstPass_ || marksBefore_.empty();
    for (uint32_t y = 0; y < height_; ++y) {
      uint64_t* before = everyWord ? nullptr : &marksBefore_[std::size_t{y} * flagWords_];
      uint32_t k = 0;
      while (k < words_) {
        if (!everyWord) {
          k = NextMarkedWord(before, &marksNow_[std::size_t{y} * flagWords_], k);
          if (k >= words_) break;
        }
        ScanWord(y, k);
        ++k;
      }
      if (before != nullptr) {
        for (uint32_t i = 0; i < flagWords_; ++i) before[i] = 0;
      }
    }
    if (!marksBefore_.empty()) marksBefore_.swap(marksNow_);
    firstPass_ = false;
    return changed_;
  }

  // From now on, count how many pixels differ from a copy of the current raster.
  void TakeSnapshot() {
    const std::size_t n = std::size_t{stride_} * height_;
    snapshot_.assign(data_, data_ + n);
    differences_ = 0;
  }
  bool MatchesSnapshot() const { return !snapshot_.empty() && differences_ == 0; }

 private:
  uint8_t* Row(uint32_t y) const { return data_ + std::size_t{y} * stride_; }

  // The first word at or after k that a change of this pass or the last one has marked.
  uint32_t NextMarkedWord(const uint64_t* before, const uint64_t* now, uint32_t k) const {
    uint32_t i = k >> 6;
    if (i >= flagWords_) return words_;
    uint64_t bits = (before[i] | now[i]) & (~uint64_t{0} << (k & 63));
    while (bits == 0) {
      if (++i >= flagWords_) return words_;
      bits = before[i] | now[i];
    }
    return i * 64 + static_cast<uint32_t>(std::countr_zero(bits));
  }

  // Candidates of word k of row y, each decided in scan order. The mask of the next word is
  // taken after this one is done, so it already sees a change at this word's last pixel.
  void ScanWord(uint32_t y, uint32_t k) {
    const uint32_t x0 = k * 64;
    const uint64_t valid = ValidBitsFrom(x0, width_);
    const uint8_t* row = Row(y);
    const std::size_t at = std::size_t{k} * 8;
    const uint64_t c = LoadWordBE(row + at) & valid;
    const uint64_t n = y > 0 ? LoadWordBE(Row(y - 1) + at) & valid : 0;
    const uint64_t s = y + 1 < height_ ? LoadWordBE(Row(y + 1) + at) & valid : 0;
    const uint64_t w = (c >> 1) | (x0 > 0 && TestPixel(row, x0 - 1) ? kTopBit : 0);
    const uint64_t e = (c << 1) | (x0 + 64 < width_ && TestPixel(row, x0 + 64) ? 1 : 0);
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
    Changed(x, y, true);
  }

  void Clear(uint32_t x, uint32_t y) {
    uint8_t* row = Row(y);
    if (!TestPixel(row, x)) return;
    ClearPixel(row, x);
    Changed(x, y, false);
  }

  void Changed(uint32_t x, uint32_t y, bool black) {
    changed_ = true;
    if (!snapshot_.empty()) {
      const bool was = TestPixel(snapshot_.data() + std::size_t{y} * stride_, x) != 0;
      differences_ += was == black ? -1 : 1;
    }
    if (marksNow_.empty()) return;
    const uint32_t firstWord = (x > 0 ? x - 1 : 0) >> 6;
    const uint32_t lastWord = (x + 1 < width_ ? x + 1 : x) >> 6;
    const uint32_t firstRow = y > 0 ? y - 1 : 0;
    const uint32_t lastRow = y + 1 < height_ ? y + 1 : y;
    for (uint32_t yy = firstRow; yy <= lastRow; ++yy) {
      uint64_t* marks = &marksNow_[std::size_t{yy} * flagWords_];
      for (uint32_t k = firstWord; k <= lastWord; ++k) marks[k >> 6] |= uint64_t{1} << (k & 63);
    }
  }

  uint8_t* data_;
  uint32_t width_;
  uint32_t height_;
  uint32_t stride_;
  uint32_t words_;      // 64-bit words per row
  uint32_t flagWords_;  // one mark bit per word
  SmoothingOptions options_;
  bool firstPass_ = true;
  bool changed_ = false;
  // Words near a change of the previous pass, and near a change of this pass.
  std::vector<uint64_t> marksBefore_;
  std::vector<uint64_t> marksNow_;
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
