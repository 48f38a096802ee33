#pragma once
// A small built-in 5 × 7 font for the labels of a printed test page: digits, capital letters
// (small letters are drawn as capitals), the German umlauts and a few signs. Each font pixel
// becomes a square of `scale` × `scale` dots; characters stand 6 font pixels apart.

#include <cstdint>
#include <string_view>

#include "raster/mono_raster.h"

namespace pcb {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;

// The width in dots of `text` (UTF-8) at `scale`, without the space after the last character.
int64_t TextWidth(std::string_view text, uint32_t scale);

// Draws `text` (UTF-8) black with its top-left corner at (left, top), clipped to the raster.
// A character the font lacks is drawn as "?".
void DrawText(MonoRaster& raster, int64_t left, int64_t top, uint32_t scale,
              std::string_view text);

}  // namespace pcb
