#pragma once
// Whether a BMP file ends before the pixels its headers promise: a download or a copy cut
// short, which the readers refuse like any form they do not know.

#include <cstdint>
#include <optional>
#include <span>

namespace pcb {

struct BmpShortfall {
  uint64_t bytes = 0;     // what the file holds
  uint64_t expected = 0;  // where its uncompressed pixels, or its headers, would end
};

// Nothing for a file that is no BMP, is complete, or is compressed (whose length its headers
// do not fix).
std::optional<BmpShortfall> BmpEndsEarly(std::span<const uint8_t> file);

}  // namespace pcb
