#pragma once
// A refusal of a vector file: the whole German message, which names the file, the line and
// the fault.

#include <stdexcept>
#include <string>

namespace pcb {

class VectorFileError : public std::runtime_error {
 public:
  explicit VectorFileError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace pcb
