#pragma once
// TIFF files through libtiff: the first picture, any compression and photometric form the
// library decodes; the resolution from the resolution tags (inches when no unit is given).

#include <cstddef>
#include <cstdint>
#include <span>

#include "picture_io/picture_read.h"

namespace pcb {

bool LooksLikeTiff(std::span<const uint8_t> bytes);

PictureRead ReadTiff(std::span<const uint8_t> bytes, BlackRule rule);

}  // namespace pcb

extern "C" {
using ReadTiffEntry = void (*)(const uint8_t* bytes, std::size_t size, const pcb::BlackRule* rule,
                               pcb::PictureRead* result);
}

namespace pcb {

}  // namespace pcb
