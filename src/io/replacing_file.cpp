#include "io/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>

namespace pcb {
namespace {

// Room for the marker and the random part within the 255 bytes a name may have.
constexpr std::size_t kMaxNamePrefix = 200;
constexpr int kCreateAttempts = 64;
constexpr mode_t kPermissionBits = S_IRWXU | S_IRWXG | S_IRWXO;

struct PathParts {
  std::string folder;
  std::string name;
};

std::optional<PathParts> SplitPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  PathParts parts;
  if (slash == std::string::npos) {
    parts.folder.assign(1, '.');
    parts.name = path;
  } else {
    parts.folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    parts.name = path.substr(slash + 1);
  }
  if (parts.name.empty() || parts.name == "." || parts.name == "..") return std::nullopt;
  return parts;
}

std::string TemporaryName(const std::string& targetName, std::mt19937_64& random) {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".";
  name.append(targetName, 0, kMaxNamePrefix);
  name += ".tmp-";
  uint64_t bits = random();
  for (int i = 0; i < 10; ++i) {
    name += kAlphabet[bits % 36];
    bits /= 36;
  }
  return name;
}

void CloseQuietly(int& fd) noexcept {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

std::optional<ReplacingFile> ReplacingFile::open(const std::string& targetPath) {
  const std::optional<PathParts> parts = SplitPath(targetPath);
  if (!parts) return std::nullopt;

  int folderFd = ::open(parts->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return std::nullopt;

  // Only a regular file hands on its permissions and owner; a link is replaced, not followed.
  struct stat old {};
  bool replacesRegularFile = false;
  if (::fstatat(folderFd, parts->name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISREG(old.st_mode)) {
      replacesRegularFile = true;
    } else if (!S_ISLNK(old.st_mode)) {
      CloseQuietly(folderFd);
      return std::nullopt;
    }
  } else if (errno != ENOENT) {
    CloseQuietly(folderFd);
    return std::nullopt;
  }

  // 0666 lets the kernel apply the umask itself, as for any newly created file.
  std::mt19937_64 random(std::random_device{}());
  std::string tempName;
  int fileFd = -1;
  for (int attempt = 0; attempt < kCreateAttempts && fileFd < 0; ++attempt) {
    tempName = TemporaryName(parts->name, random);
    fileFd = ::openat(folderFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fileFd < 0 && errno != EEXIST && errno != EINTR) break;
  }
  if (fileFd < 0) {
    CloseQuietly(folderFd);
    return std::nullopt;
  }

  ReplacingFile file(folderFd, fileFd, std::move(tempName), parts->name);
  if (replacesRegularFile) {
    // Owner first: changing it may clear mode bits. Only root may give the file away, so a
    // failure here is normal and leaves the file ours, as any newly created file would be.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
      [[maybe_unused]] const int ownerKept = ::fchown(fileFd, old.st_uid, old.st_gid);
    }
    if (::fchmod(fileFd, old.st_mode & kPermissionBits) != 0) return std::nullopt;
  }
  return file;
}

ReplacingFile::ReplacingFile(int folderFd, int fileFd, std::string tempName,
                             std::string targetName)
    : folderFd_(folderFd),
      fileFd_(fileFd),
      tempName_(std::move(tempName)),
      targetName_(std::move(targetName)) {}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : folderFd_(std::exchange(other.folderFd_, -1)),
      fileFd_(std::exchange(other.fileFd_, -1)),
      tempName_(std::exchange(other.tempName_, {})),
      targetName_(std::exchange(other.targetName_, {})),
      failed_(std::exchange(other.failed_, false)),
      written_(std::exchange(other.written_, 0)),
      pending_(std::exchange(other.pending_, {})) {}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
  if (this != &other) {
    discard();
    folderFd_ = std::exchange(other.folderFd_, -1);
    fileFd_ = std::exchange(other.fileFd_, -1);
    tempName_ = std::exchange(other.tempName_, {});
    targetName_ = std::exchange(other.targetName_, {});
    failed_ = std::exchange(other.failed_, false);
    written_ = std::exchange(other.written_, 0);
    pending_ = std::exchange(other.pending_, {});
  }
  return *this;
}

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::discard() noexcept {
  CloseQuietly(fileFd_);
  if (!tempName_.empty() && folderFd_ >= 0) ::unlinkat(folderFd_, tempName_.c_str(), 0);
  tempName_.clear();
  CloseQuietly(folderFd_);
}

namespace {
// Rows of a result are a few hundred bytes; one system call per row would cost more than
// encoding them.
constexpr std::size_t kGatherBytes = 256 * 1024;
}  // namespace

bool ReplacingFile::writeThrough(std::span<const uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fileFd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A disk that is full or failing may take later bytes again; the file would then have a
      // hole, so nothing more goes in.
      failed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // The disk starts on these bytes now, while the rest is still being made, so that the fsync
  // of commit() has less left to wait for. Only a hint: commit() still syncs every byte.
  ::sync_file_range(fileFd_, static_cast<off_t>(written_), static_cast<off_t>(done),
                    SYNC_FILE_RANGE_WRITE);
  written_ += done;
  return true;
}

bool ReplacingFile::flush() {
  if (failed_ || fileFd_ < 0) return false;
  const bool ok = writeThrough(pending_);
  pending_.clear();
  return ok;
}

std::size_t ReplacingFile::write(std::span<const uint8_t> bytes) {
  if (failed_ || fileFd_ < 0) return 0;
  if (pending_.capacity() < kGatherBytes) pending_.reserve(kGatherBytes);
  if (pending_.size() + bytes.size() > kGatherBytes && !flush()) return 0;
  if (bytes.size() >= kGatherBytes) return writeThrough(bytes) ? bytes.size() : 0;
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  return bytes.size();
}

bool ReplacingFile::commit() {
  if (fileFd_ < 0 || tempName_.empty()) return false;
  bool ok = flush() && ::fsync(fileFd_) == 0;
  // Some file systems report a deferred write error only at close.
  if (::close(std::exchange(fileFd_, -1)) != 0) ok = false;
  if (ok) ok = ::renameat(folderFd_, tempName_.c_str(), folderFd_, targetName_.c_str()) == 0;
  if (!ok) {
    discard();
    return false;
  }
  tempName_.clear();
  // The new name is in place and visible; a folder that cannot be synced (EINVAL on some file
  // systems) does not undo that, so its result does not decide the outcome.
  ::fsync(folderFd_);
  CloseQuietly(folderFd_);
  return true;
}

}  // namespace pcb
