#pragma once
// 8-bit RGB PNG files through libpng, written row by row so that no whole colour picture is
// held in memory.

#include <cstdint>
#include <functional>
#include <span>

#include "picture_io/result_bitmap.h"

namespace pcb {

// Fills the width × 3 bytes (red, green, blue) of row y, top row first.
using RgbRowFiller = std::function<void(uint32_t y, std::span<uint8_t> rgb)>;

// Writes the whole file to `sink`; the pHYs chunk carries `pixelsPerMetre` in both directions.
// False when libpng fails or the sink does not take every byte.
bool WriteRgbPng(ByteSink& sink, uint32_t width, uint32_t height, uint32_t pixelsPerMetre,
                 const RgbRowFiller& fillRow);

}  // namespace pcb
