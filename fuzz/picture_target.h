#pragma once
// The body shared by the picture reader targets: the first byte picks the black rule, the
// rest is the file. A picture that is read must be a source the pass can read and trim.
#include <cstddef>
#include <cstdint>
#include <span>

#include "filters/white_border.h"
#include "picture_io/picture_read.h"
#include "picture_io/source_bitmap.h"

namespace pcb::fuzz {

template <typename Reader>
int ReadPicture(const uint8_t* data, std::size_t size, Reader read) {
  if (size < 1) return 0;
  BlackRule rule;
  if (data[0] & 1) rule.threshold = data[0];
  PictureRead picture = read(std::span<const uint8_t>(data + 1, size - 1), rule);
  if (picture.status != PictureStatus::Ok) return 0;
  FillInImageSize(picture.source);
  if (!IsReadableSource(picture.source)) __builtin_trap();
  TrimWhiteBorder(picture.source, (data[0] & 2) != 0);
  return 0;
}

}  // namespace pcb::fuzz
