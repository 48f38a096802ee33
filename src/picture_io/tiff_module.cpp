// The entry point of the TIFF module, which holds libtiff's reader so that the program loads
// libtiff only for a TIFF file.
#include "picture_io/tiff_reader.h"

extern "C" {

__attribute__((visibility("default"))) void pcbprint_read_tiff(const uint8_t* bytes,
                                                               std::size_t size,
                                                               const pcb::BlackRule* rule,
                                                               pcb::PictureRead* result) {
  *result = pcb::ReadTiff(std::span<const uint8_t>(bytes, size), *rule);
}

}  // extern "C"
