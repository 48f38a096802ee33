#pragma once
// The one home for turning pixels per metre (how BMP, PNG and TIFF files store a resolution)
// into dots per inch and back. Each direction has one rounding; they differ because each
// matches what its files have always held.

#include <cstdint>

namespace pcb {

inline constexpr double kMetresPerInch = 0.0254;

// Dots per inch times 39.37007874015748, truncated: the resolution fields of every result.
uint32_t PixelsPerMetre(uint32_t dotsPerInch);

// Dots per inch to the nearest whole pixels per metre, or 0 (no resolution stated) when that
// leaves the range of the 32-bit field.
uint32_t NearestPixelsPerMetre(double dotsPerInch);

// Pixels per metre to dots per inch; within 0.01 dpi of a whole number that number, since a
// whole resolution stored in pixels per metre never reads back exactly.
double DotsPerInchFromPixelsPerMetre(double pixelsPerMetre);

// A header's pixels per metre to the nearest whole dots per inch (0 stays 0).
uint32_t NearestDotsPerInch(uint32_t pixelsPerMetre);

}  // namespace pcb
