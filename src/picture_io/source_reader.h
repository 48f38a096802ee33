#pragma once
// The one door through which a file becomes a source: the first bytes, never the name, say
// which reader takes it, and every reader ends in a SourceBitmap the pass knows.

#include <cstdint>
#include <span>
#include <vector>

#include "picture_io/picture_read.h"

namespace pcb {

enum class PictureFormat : uint8_t {
  StoredBmp,  // 1 or 24 bits, uncompressed, bottom row first: the pass reads the bytes as stored
  BmpForm,    // every other BMP form, decoded
  Png,
  Tiff,
  Pnm,
};

// A 24-bit file is decoded only when a threshold decides its black; without one it keeps
// the stored path. So does anything no reader claims: the pass's own checks refuse it.
PictureFormat DetectPictureFormat(std::span<const uint8_t> bytes, BlackRule rule);

// The source for the file's bytes. A stored BMP comes back unchanged (and unchecked), with
// status Ok; every other form is decoded into a 1-bit source or refused with its status.
PictureRead ReadSourcePicture(ByteBlock bytes, BlackRule rule);

}  // namespace pcb
