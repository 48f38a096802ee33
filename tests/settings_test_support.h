#pragma once
// Helpers of the settings and file-replacement tests: a scratch folder that cleans up after
// itself, whole-file bytes, a file size limit that makes writes fail, and a window snapshot.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "form/window_model.h"
#include "scratch_files.h"

namespace pcb::test {

inline std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// While alive, no file of this process may grow beyond `limit` bytes: the kernel cuts a write
// short at the limit and fails the next one (EFBIG), as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit cut = saved_;
    cut.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &cut);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

struct ControlValue {
  std::string text;
  bool checked = false;
  int32_t itemIndex = -1;
  bool operator==(const ControlValue&) const = default;
};

inline std::vector<ControlValue> Snapshot(const WindowModel& model) {
  std::vector<ControlValue> values;
  for (std::size_t i = 0; i < kControlCount; ++i) {
    const auto c = static_cast<Control>(i);
    values.push_back({model.text(c), model.checked(c), model.itemIndex(c)});
  }
  return values;
}

}  // namespace pcb::test
