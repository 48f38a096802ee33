#include "io/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>

namespace pcb {
namespace {

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::vector<uint8_t> ReadFileStart(const std::string& path, std::size_t most) {
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  std::vector<uint8_t> bytes(std::min<std::size_t>(most, static_cast<std::size_t>(info.st_size)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

WholeFile ReadWholeFile(const std::string& path) {
  WholeFile result;
  // Without O_NONBLOCK, opening a FIFO would wait for a writer; only regular files are read.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    result.status = ReadStatus::OpenFailed;
    return result;
  }
  // A file larger than half the machine's memory would be killed by the system, not refused by
  // the allocation, on a system that promises memory it does not have.
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  const uint64_t memory = static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
  if (pages > 0 && pageSize > 0 && static_cast<uint64_t>(info.st_size) > memory / 2) {
    result.status = ReadStatus::NoMemory;
    return result;
  }
  try {
    result.bytes.resize(static_cast<std::size_t>(info.st_size));
  } catch (const std::bad_alloc&) {
    result.status = ReadStatus::NoMemory;
    return result;
  } catch (const std::length_error&) {
    result.status = ReadStatus::NoMemory;
    return result;
  }
  // One logical read of the whole file; the kernel may hand it over in pieces.
  std::size_t done = 0;
  while (done < result.bytes.size()) {
    const ssize_t n = ::read(fd.get(), result.bytes.data() + done, result.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.bytes.clear();
      result.status = ReadStatus::ReadFailed;
      return result;
    }
    if (n == 0) break;  // the file shrank meanwhile: keep what is there
    done += static_cast<std::size_t>(n);
  }
  result.bytes.resize(done);
  result.status = ReadStatus::Ok;
  return result;
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace pcb
