// Any bytes through the PNM reader.
#include "picture_target.h"
#include "raster/pnm_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return pcb::fuzz::ReadPicture(data, size, &pcb::ReadPnm);
}
