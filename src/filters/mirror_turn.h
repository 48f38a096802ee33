#pragma once

#include <cstdint>

#include "base/large_block.h"
#include "raster/mono_raster.h"

namespace pcb {

constexpr uint8_t ReverseBits(uint8_t b) {
  b = static_cast<uint8_t>((b & 0xF0u) >> 4 | (b & 0x0Fu) << 4);
  b = static_cast<uint8_t>((b & 0xCCu) >> 2 | (b & 0x33u) << 2);
  return static_cast<uint8_t>((b & 0xAAu) >> 1 | (b & 0x55u) << 1);
}

// Mirrors every row left to right in place.
void MirrorRows(MonoRaster& raster);
// The picture turned 90 degrees clockwise. Throws std::bad_alloc when the buffer cannot be had.
MonoRaster QuarterTurn(const MonoRaster& raster);
// EncodeResultBitmapToMemory(QuarterTurn(raster), dotsPerInch) in one step, without the turned
// raster. Throws std::bad_alloc when the block cannot be had.
ByteBlock EncodeQuarterTurnedResult(const MonoRaster& raster, uint32_t dotsPerInch);

}  // namespace pcb
