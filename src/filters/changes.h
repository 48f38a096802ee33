#pragma once
// What the clean-up did, dot by dot: the result compared with the same picture converted
// without clean-up. Used for the changes picture and the preview's overlay.

#include <array>
#include <cstdint>
#include <span>

#include "raster/mono_raster.h"

namespace pcb {

enum class DotChange : uint8_t { White, Black, Removed, Added };

struct Rgb {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// Removed: black in the reference, white in the result; added: the other way round.
inline constexpr std::array<Rgb, 4> kChangeColours{{
    {255, 255, 255},  // White
    {0, 0, 0},        // Black
    {255, 51, 0},     // Removed
    {0, 102, 255},    // Added
}};

constexpr DotChange ChangeOf(bool resultBlack, bool referenceBlack) {
  if (resultBlack == referenceBlack) return resultBlack ? DotChange::Black : DotChange::White;
  return referenceBlack ? DotChange::Removed : DotChange::Added;
}

// One row of the changes picture as width × 3 RGB bytes; both rows are packed rows of
// `width` dots.
void ChangesRow(const uint8_t* resultRow, const uint8_t* referenceRow, uint32_t width,
                std::span<uint8_t> rgb);

struct ChangeCounts {
  uint64_t removed = 0;
  uint64_t added = 0;
};

// Both rasters must have the same size.
ChangeCounts CountChanges(const MonoRaster& result, const MonoRaster& reference);

}  // namespace pcb
