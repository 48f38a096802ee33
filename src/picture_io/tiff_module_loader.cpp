/*
 * Tells TIFF files by their first four bytes and reads them through a function looked up by name
 * in a separate module on the first read.
 */
#include <dlfcn.h>

#include <string>

#include "base/program_module.h"
#include "picture_io/tiff_reader.h"

namespace pcb {

bool LooksLikeTiff(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4) return false;
  // 42 marks classic TIFF and 43 BigTIFF, in the byte order the letters name.
  const bool little = bytes[0] == 'I' && bytes[1] == 'I' && bytes[3] == 0 &&
                      (bytes[2] == 42 || bytes[2] == 43);
  const bool big = bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 &&
                   (bytes[3] == 42 || bytes[3] == 43);
  return little || big;
}

PictureRead ReadTiffFromModule(std::span<const uint8_t> bytes, BlackRule rule) {
  // Loaded once per process; the module stays until the program ends.
  static const ReadTiffEntry read = []() -> ReadTiffEntry {
    std::string error;
    void* module = LoadProgramModule(kTiffModuleFile, error);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<ReadTiffEntry>(::dlsym(module, kReadTiffSymbol));
  }();
  PictureRead result;
  // Null after a failed load or a missing symbol; the static keeps that outcome, so later calls do
  // not retry.
  if (read == nullptr) {
    result.status = PictureStatus::NoReader;
    return result;
  }
  read(bytes.data(), bytes.size(), &rule, &result);
  return result;
}

}  // namespace pcb
