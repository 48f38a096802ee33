// Any bytes as an Excellon drill file: read, then drawn as a board of holes and as centre
// marks at a few hundred dots over its box.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vector/board_drawing.h"
#include "vector/excellon_reader.h"
#include "vector/vector_file_error.h"
#include "vector_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const pcb::DrillFile drill = pcb::ReadExcellon(text, "fuzz.drl");
    // Repeats make many holes from few bytes; reading them is what such an input tests.
    if (drill.holes.size() > 20000) return 0;
    pcb::fuzz::DrawSmall(pcb::BoardDrawing(std::nullopt, nullptr, &drill, {}));
    pcb::fuzz::DrawSmall(
        pcb::BoardDrawing(std::nullopt, nullptr, &drill, {pcb::DrillMarkMode::Centre, 0.3}));
  } catch (const pcb::VectorFileError& e) {
    pcb::fuzz::CheckMessage(e.what(), "Excellon-Datei fuzz.drl, Zeile ");
  }
  return 0;
}
