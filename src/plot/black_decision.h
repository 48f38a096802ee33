#pragma once
// Whether a colour of a drawn plot is black, decided by the same rule as every decoded picture
// (OneBitSourceBuilder's): a plot and its bitmap come out the same. A plot uses few colours, so
// each is decided once and remembered.

#include <array>
#include <cstdint>

#include "picture_io/picture_read.h"

namespace pcb {

class BlackDecision {
 public:
  explicit BlackDecision(BlackRule rule);

  // `rgb` as 0x00RRGGBB of an opaque pixel.
  bool isBlack(uint32_t rgb) {
    if (rgb == kWhite) return whiteIsBlack_;
    const uint32_t slot = (rgb * 0x9E3779B1u) >> (32 - kSlotBits);
    if (keys_[slot] != (rgb | kUsed)) {
      keys_[slot] = rgb | kUsed;
      black_[slot] = Decide(rule_, rgb);
    }
    return black_[slot];
  }

  static bool Decide(BlackRule rule, uint32_t rgb);

 private:
  static constexpr uint32_t kWhite = 0xFFFFFF;
  static constexpr uint32_t kUsed = 0x1000000;
  static constexpr unsigned kSlotBits = 8;

  BlackRule rule_;
  bool whiteIsBlack_;
  std::array<uint32_t, 1u << kSlotBits> keys_{};
  std::array<bool, 1u << kSlotBits> black_{};
};

}  // namespace pcb
