// Any bytes as a Gerber layer: read, then drawn at a few hundred dots over its box. A refusal
// is a VectorFileError with the file's name and a line in it; nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vector/board_drawing.h"
#include "vector/gerber_reader.h"
#include "vector/vector_file_error.h"
#include "vector_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    pcb::Artwork layer = pcb::ReadGerber(text, "fuzz.gbr");
    pcb::fuzz::DrawSmall(pcb::BoardDrawing(std::move(layer), nullptr, nullptr, {}));
  } catch (const pcb::VectorFileError& e) {
    pcb::fuzz::CheckMessage(e.what(), "Gerber-Datei fuzz.gbr, Zeile ");
  }
  return 0;
}
