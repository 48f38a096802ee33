#pragma once
// Reading a file whole into one buffer, as the pass and the settings loader do.

#include <cstdint>
#include <string>

#include "base/large_block.h"

namespace pcb {

enum class ReadStatus : uint8_t {
  Ok,
  OpenFailed,  // missing, a folder, no permission
  NoMemory,    // the buffer of the file's size cannot be had
  ReadFailed,  // the read itself failed
};

struct WholeFile {
  ReadStatus status = ReadStatus::OpenFailed;
  ByteBlock bytes;  // empty for an empty file
};

WholeFile ReadWholeFile(const std::string& path);

bool FileExists(const std::string& path);

}  // namespace pcb
