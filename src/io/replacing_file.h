#pragma once
// Writing a file so that a reader never sees it half written: the settings file and the result
// bitmap either hold all their new bytes or stay exactly as they were.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/byte_sink.h"

namespace pcb {

// Replaces a file only when every byte is on disk: bytes go into a temporary file in the
// target's folder, renamed over the target by commit().
//
// The temporary file is a hidden name beside the target, created exclusively and closed on
// exec. The new file gets the old target's permission bits (rwx for owner, group, others) when
// the target is a regular file, else the mode a plain create gives (0666 less the umask).
// A target that is a symbolic link is replaced as rename(2) replaces it: the link itself gives
// way to the new regular file and whatever it pointed to stays untouched, so a save never
// writes outside the folder the user chose. A target that exists as anything but a regular file
// or a link (a folder, a device, a pipe) is refused by open(). Hard links to the old file keep
// the old bytes.
class ReplacingFile final : public ByteSink {
 public:
  // nullopt when the temporary file cannot be created (missing or read-only folder, ...).
  static std::optional<ReplacingFile> open(const std::string& targetPath);
  ReplacingFile(ReplacingFile&&) noexcept;
  ReplacingFile& operator=(ReplacingFile&&) noexcept;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();  // without a successful commit the temporary file is removed
  // Bytes taken; fewer (or none) once writing failed. Small runs are gathered in memory and
  // reach the file in large writes, so a failure may only show at a later write or commit().
  std::size_t write(std::span<const uint8_t> bytes) override;
  // flush, fsync, rename over the target (and fsync the folder); false on any failure,
  // temporary removed, old target untouched. Once only: later calls give false.
  bool commit();

 private:
  ReplacingFile(int folderFd, int fileFd, std::string tempName, std::string targetName);
  void discard() noexcept;  // closes and removes the temporary file unless committed
  bool writeThrough(std::span<const uint8_t> bytes);  // false once the file refused bytes
  bool flush();

  // The folder stays open so that the temporary file, the rename and the cleanup all address
  // the same folder even if its path is renamed meanwhile.
  int folderFd_ = -1;
  int fileFd_ = -1;
  std::string tempName_;    // inside the folder; empty once it is gone or renamed
  std::string targetName_;  // inside the folder
  bool failed_ = false;     // a write failed: every later write and the commit fail
  uint64_t written_ = 0;    // bytes in the file so far
  std::vector<uint8_t> pending_;  // gathered bytes not yet written
};

}  // namespace pcb
