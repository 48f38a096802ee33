// Any bytes through the door as a BMP: the stored forms pass through unchanged (the
// conversion target covers them), every other form is decoded.
#include <vector>

#include "picture_io/source_reader.h"
#include "picture_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return pcb::fuzz::ReadPicture(data, size, [](std::span<const uint8_t> bytes, pcb::BlackRule rule) {
    pcb::PictureRead read = pcb::ReadSourcePicture({bytes.begin(), bytes.end()}, rule);
    // A stored BMP is not decoded: the pass's own checks decide about it.
    if (pcb::DetectPictureFormat(bytes, rule) == pcb::PictureFormat::StoredBmp) {
      read.status = pcb::PictureStatus::Unsupported;
    }
    return read;
  });
}
