// Any bytes through the TIFF reader.
#include "picture_io/tiff_reader.h"
#include "picture_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return pcb::fuzz::ReadPicture(data, size, &pcb::ReadTiff);
}
