#pragma once
// Reading a file whole into one buffer, as the pass and the settings loader do.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// At most the first `most` bytes of a regular file, for telling its kind; empty when it cannot
// be read.
std::vector<uint8_t> ReadFileStart(const std::string& path, std::size_t most);

bool FileExists(const std::string& path);

}  // namespace pcb
