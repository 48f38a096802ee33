#pragma once
// Portable bitmap, greymap and pixmap files (P1 to P6, plain and raw, up to 16-bit samples).
// The first picture of the file is read; they carry no resolution.

#include <cstdint>
#include <span>

#include "picture_io/picture_read.h"

namespace pcb {

bool LooksLikePnm(std::span<const uint8_t> bytes);

PictureRead ReadPnm(std::span<const uint8_t> bytes, BlackRule rule);

}  // namespace pcb
