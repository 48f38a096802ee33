#pragma once
// PNG files through libpng: every colour type and bit depth, palette transparency,
// interlaced or not; the resolution from the pHYs chunk.

#include <cstdint>
#include <span>

#include "picture_io/picture_read.h"

namespace pcb {

bool LooksLikePng(std::span<const uint8_t> bytes);

PictureRead ReadPng(std::span<const uint8_t> bytes, BlackRule rule);

}  // namespace pcb
