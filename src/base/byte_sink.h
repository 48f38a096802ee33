#pragma once
// Where encoders put their bytes: a file, a memory block, a test's recorder.

#include <cstddef>
#include <cstdint>
#include <span>

namespace pcb {

// Accepts one run of bytes and reports how many it took.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual std::size_t write(std::span<const uint8_t> bytes) = 0;
};

}  // namespace pcb
