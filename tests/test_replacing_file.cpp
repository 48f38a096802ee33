/*
 * Drives ReplacingFile against real files in a scratch folder. Most tests open a target, write to
 * it, then commit or drop the object, and afterwards check both the target's bytes and the
 * folder's list of names. That list matters because the new bytes live in a temporary file beside
 * the target until commit renames it into place, so a leftover shows as an extra name. Failures
 * are provoked with a file size limit, a folder in the way of the rename, or paths that cannot be
 * created. Inner scopes end the object's life before the checks, so that its destructor has run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "io/replacing_file.h"
#include "settings_test_support.h"

namespace pcb {
namespace {

using test::Bytes;
using test::ReadFileBytes;
using test::ScratchFolder;
using test::WriteFileBytes;
using Names = std::vector<std::string>;

// The same size and seed give the same bytes on each run, so a failure can be repeated. Tests use
// different seeds for old and new contents, so that neither can pass for the other.
std::vector<uint8_t> RandomBytes(std::size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// Uses lstat, so a link would report its own mode and not that of the file it points to. The mask
// 07777 drops the file type bits and keeps the permission, set-id and sticky bits.
mode_t PermissionsOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The umask belongs to the whole process, so it must be put back even when an ASSERT leaves the
// test early; the destructor does that.
class UmaskGuard {
 public:
  explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskGuard() { ::umask(saved_); }

 private:
  mode_t saved_;
};

// The old file has 5000 bytes and the new one 3 * 1048576 + 17 = 3145745, given as a run of 100
// bytes and one with the rest, so a small and a very large write must join without a gap.
TEST(ReplacingFile, ReplacesALongerFileWhole) {
  ScratchFolder folder;
  const std::string target = folder.file("target.txt");
  WriteFileBytes(target, RandomBytes(5000, 1));
  const std::vector<uint8_t> fresh = RandomBytes(3 * 1024 * 1024 + 17, 2);

  std::optional<ReplacingFile> file = ReplacingFile::open(target);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->write(std::span(fresh).first(100)), 100u);
  EXPECT_EQ(file->write(std::span(fresh).subspan(100)), fresh.size() - 100);
  // An empty run also returns 0, as a failed write does, but it must not count as a failure: the
  // commit after it still succeeds.
  EXPECT_EQ(file->write({}), 0u);
  ASSERT_TRUE(file->commit());
  EXPECT_EQ(ReadFileBytes(target), fresh);
  EXPECT_EQ(folder.entries(), Names{"target.txt"});
  EXPECT_FALSE(file->commit()) << "a second commit has nothing to commit";
}

// Reads the target between write and commit, when a reader must still see the old contents in
// full.
TEST(ReplacingFile, OldBytesStayUntilTheCommit) {
  ScratchFolder folder;
  const std::string target = folder.file("target.txt");
  const std::vector<uint8_t> old = Bytes("old contents");
  WriteFileBytes(target, old);

  std::optional<ReplacingFile> file = ReplacingFile::open(target);
  ASSERT_TRUE(file);
  file->write(Bytes("new"));
  EXPECT_EQ(ReadFileBytes(target), old);
  EXPECT_EQ(folder.entries().size(), 2u) << "the temporary file lies beside the target";
  ASSERT_TRUE(file->commit());
  EXPECT_EQ(ReadFileBytes(target), Bytes("new"));
}

// Dropping the object without a commit must remove its temporary, both where a target exists and
// where none does. In the second case the absent name must not appear either.
TEST(ReplacingFile, WithoutCommitNothingChanges) {
  ScratchFolder folder;
  const std::string target = folder.file("target.txt");
  const std::vector<uint8_t> old = RandomBytes(700, 3);
  WriteFileBytes(target, old);
  {
    std::optional<ReplacingFile> file = ReplacingFile::open(target);
    ASSERT_TRUE(file);
    file->write(RandomBytes(50, 4));
  }
  EXPECT_EQ(ReadFileBytes(target), old);
  EXPECT_EQ(folder.entries(), Names{"target.txt"});

  {
    std::optional<ReplacingFile> file = ReplacingFile::open(folder.file("absent.txt"));
    ASSERT_TRUE(file);
  }
  EXPECT_EQ(folder.entries(), Names{"target.txt"});
}

TEST(ReplacingFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  ScratchFolder folder;
  const std::string target = folder.file("target.bin");
  const std::vector<uint8_t> old = RandomBytes(3000, 5);
  WriteFileBytes(target, old);
  // Larger than what is gathered in memory, so it goes to the file at once.
  const std::vector<uint8_t> fresh = RandomBytes(300000, 6);
  {
    std::optional<ReplacingFile> file = ReplacingFile::open(target);
    ASSERT_TRUE(file);
    {
      // The limit covers just the inner scope. The 300000 bytes cannot fit within 1000, and the
      // later one-byte writes show that the failure sticks, even once the limit is gone.
      test::FileSizeLimit limit(1000);
      EXPECT_EQ(file->write(fresh), 0u) << "a run the file did not take whole is not taken";
      EXPECT_EQ(file->write(std::span(fresh).first(1)), 0u) << "no write after a failure";
    }
    // Even with room again, a file with a gap must not replace the target.
    EXPECT_EQ(file->write(std::span(fresh).first(1)), 0u);
    EXPECT_FALSE(file->commit());
  }
  EXPECT_EQ(ReadFileBytes(target), old);
  EXPECT_EQ(folder.entries(), Names{"target.bin"});
}

// Short runs are gathered in memory, so each write reports success although 20 * 344 = 6880 bytes
// cannot fit within the limit of 1000. The error surfaces only when the commit pushes them out,
// hence the limit must still hold at that point.
TEST(ReplacingFile, GatheredRunsThatCannotReachTheFileFailTheCommit) {
  ScratchFolder folder;
  const std::string target = folder.file("target.bin");
  const std::vector<uint8_t> old = RandomBytes(3000, 7);
  WriteFileBytes(target, old);
  const std::vector<uint8_t> row = RandomBytes(344, 8);
  {
    std::optional<ReplacingFile> file = ReplacingFile::open(target);
    ASSERT_TRUE(file);
    test::FileSizeLimit limit(1000);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(file->write(row), row.size());
    EXPECT_FALSE(file->commit());
  }
  EXPECT_EQ(ReadFileBytes(target), old);
  EXPECT_EQ(folder.entries(), Names{"target.bin"});
}

TEST(ReplacingFile, FailedRenameRemovesTheTemporary) {
  ScratchFolder folder;
  const std::string target = folder.file("target");
  std::optional<ReplacingFile> file = ReplacingFile::open(target);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->write(Bytes("abc")), 3u);
  // Something else takes the name meanwhile, in a form rename cannot replace.
  std::filesystem::create_directory(target);
  WriteFileBytes(target + "/inner", Bytes("inner"));
  // A plain file cannot be renamed over a folder. The object is still alive when the names are
  // checked, so the failed commit itself has to remove the temporary, not the destructor.
  EXPECT_FALSE(file->commit());
  EXPECT_EQ(folder.entries(), Names{"target"});
  EXPECT_EQ(ReadFileBytes(target + "/inner"), Bytes("inner"));
}

TEST(ReplacingFile, RefusesWhatItCannotCreate) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder.file("sub"));
  const std::string cases[] = {
      folder.file("missing/settings.txt"),  // no such folder
      folder.file("sub"),                   // a folder is not replaced
      folder.file("sub/"),                  // no file name
      folder.path() + "/.",
      "/dev/null",  // a device is not replaced, not even by root
  };
  for (const std::string& path : cases) {
    EXPECT_FALSE(ReplacingFile::open(path)) << path;
  }
  // A refusal must leave nothing behind: no temporary in either folder, and no newly made
  // "missing" folder.
  EXPECT_EQ(folder.entries(), Names{"sub"});
  EXPECT_EQ(folder.entries("sub"), Names{});
}

TEST(ReplacingFile, ReadOnlyFolderIsRefused) {
  ScratchFolder folder;
  const std::string sub = folder.file("locked");
  std::filesystem::create_directory(sub);
  ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
  // Root may write despite mode 0555, so the refusal can be tested only for a user whom the mode
  // really stops.
  if (::access(sub.c_str(), W_OK) == 0) {
    GTEST_SKIP() << "this user may write into a read-only folder (root)";
  }
  EXPECT_FALSE(ReplacingFile::open(sub + "/settings.txt"));
}

TEST(ReplacingFile, NewFileGetsTheModeOfAPlainCreate) {
  ScratchFolder folder;
  UmaskGuard mask(027);
  const std::string target = folder.file("new.txt");
  std::optional<ReplacingFile> file = ReplacingFile::open(target);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->commit());
  // A plain create asks for 0666, and the umask 027 takes away group write and all rights of
  // others: 0666 & ~027 = 0640. Nothing was written, so this also shows that an empty file can be
  // committed.
  EXPECT_EQ(PermissionsOf(target), 0640u);
  EXPECT_EQ(ReadFileBytes(target), Bytes(""));
}

TEST(ReplacingFile, ReplacementKeepsTheOldPermissions) {
  ScratchFolder folder;
  UmaskGuard mask(022);
  const std::string target = folder.file("old.txt");
  WriteFileBytes(target, Bytes("old"));
  // The umask 022 would cut 0666 down to 0644, so that case passes only if the old mode is set
  // regardless of the umask. Each pass replaces the file made by the one before.
  for (const mode_t mode : {0604u, 0600u, 0666u, 0751u}) {
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    std::optional<ReplacingFile> file = ReplacingFile::open(target);
    ASSERT_TRUE(file);
    file->write(Bytes("new"));
    ASSERT_TRUE(file->commit());
    EXPECT_EQ(PermissionsOf(target), mode);
  }
}

// Rename acts on the name itself, so the link gives way to a regular file and the file it pointed
// to keeps its bytes.
TEST(ReplacingFile, ALinkIsReplacedAndItsTargetKept) {
  ScratchFolder folder;
  const std::string pointee = folder.file("pointee.txt");
  const std::string link = folder.file("link.txt");
  WriteFileBytes(pointee, Bytes("keep"));
  std::filesystem::create_symlink(pointee, link);

  std::optional<ReplacingFile> file = ReplacingFile::open(link);
  ASSERT_TRUE(file);
  file->write(Bytes("fresh"));
  ASSERT_TRUE(file->commit());
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(link), Bytes("fresh"));
  EXPECT_EQ(ReadFileBytes(pointee), Bytes("keep"));
}

TEST(ReplacingFile, PathWithoutFolderMeansTheWorkingFolder) {
  ScratchFolder folder;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  std::optional<ReplacingFile> file = ReplacingFile::open("plain.txt");
  // The outcome is kept in a bool and checked only after the working folder is restored. An ASSERT
  // here would return early and leave the whole process in the scratch folder.
  const bool committed = file && file->write(Bytes("x")) == 1 && file->commit();
  std::filesystem::current_path(before);
  EXPECT_TRUE(committed);
  EXPECT_EQ(ReadFileBytes(folder.file("plain.txt")), Bytes("x"));
}

TEST(ReplacingFile, MovingHandsOverTheTemporary) {
  ScratchFolder folder;
  std::optional<ReplacingFile> first = ReplacingFile::open(folder.file("a"));
  std::optional<ReplacingFile> second = ReplacingFile::open(folder.file("b"));
  ASSERT_TRUE(first && second);
  // Neither target exists yet, so the two names are the two temporaries.
  EXPECT_EQ(folder.entries().size(), 2u);

  ReplacingFile moved(std::move(*first));
  first.reset();  // the moved-from object owns nothing
  EXPECT_EQ(folder.entries().size(), 2u);

  moved = std::move(*second);  // drops the temporary of "a"
  EXPECT_EQ(folder.entries().size(), 1u);
  moved.write(Bytes("b"));
  // The target name travels with the temporary: the object first opened for "a" now commits to
  // "b".
  ASSERT_TRUE(moved.commit());
  second.reset();
  EXPECT_EQ(folder.entries(), Names{"b"});
  EXPECT_EQ(ReadFileBytes(folder.file("b")), Bytes("b"));
}

// Bytes gathered but not yet written belong to the file, not to the object that gathered them.
TEST(ReplacingFile, MovingKeepsTheGatheredBytes) {
  ScratchFolder folder;
  std::optional<ReplacingFile> first = ReplacingFile::open(folder.file("a"));
  std::optional<ReplacingFile> second = ReplacingFile::open(folder.file("b"));
  ASSERT_TRUE(first && second);
  // These runs are short enough to be still in memory when the objects are moved, so a move that
  // handed over only the open file would lose them.
  ASSERT_EQ(first->write(Bytes("erst")), 4u);
  ASSERT_EQ(second->write(Bytes("zweit")), 5u);

  ReplacingFile constructed(std::move(*first));
  ASSERT_TRUE(constructed.commit());
  EXPECT_EQ(ReadFileBytes(folder.file("a")), Bytes("erst"));

  std::optional<ReplacingFile> third = ReplacingFile::open(folder.file("c"));
  ASSERT_TRUE(third);
  *third = std::move(*second);
  // Commits to "b", the name that came from second. The temporary for "c" was dropped by the
  // assignment, so "c" never appears.
  ASSERT_TRUE(third->commit());
  EXPECT_EQ(ReadFileBytes(folder.file("b")), Bytes("zweit"));
  // Destroying the moved-from objects after the commits must not touch the finished files.
  first.reset();
  second.reset();
  EXPECT_EQ(folder.entries(), (Names{"a", "b"}));
}

}  // namespace
}  // namespace pcb
