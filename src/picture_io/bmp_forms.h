#pragma once
// The BMP forms beyond the two the pass has always read as stored: 1 bit stored top first,
// 2, 4 and 8 bits with a palette, RLE4 and RLE8, 16 and 32 bits with or without bit fields,
// 24 bits stored top first, and the oldest 12-byte information header.

#include <cstdint>
#include <optional>
#include <span>

#include "picture_io/picture_read.h"

namespace pcb {

bool LooksLikeBmp(std::span<const uint8_t> bytes);

// The pixels-per-metre fields of a header of at least 40 bytes, when both are set.
std::optional<FileResolution> BmpResolution(std::span<const uint8_t> bytes);

PictureRead ReadBmpForm(std::span<const uint8_t> bytes, BlackRule rule);

}  // namespace pcb
