/*
 * Checks the path helpers on real folders, mostly at the bottom of a tree whose full path the
 * kernel refuses. The fixture builds that tree through directory descriptors and keeps the paths
 * of its root, bottom folder and file, which the tests hand to the helpers. Results are compared
 * with errno values, modes, sizes or a plain call on the short root path. Each errno check
 * directly follows the call it belongs to, because a later call may overwrite the value.
 */
#include "include/vigil/file_utils.h"

#include <dirent.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common_files/exception.h"

namespace Vigil {
namespace FileUtils {
namespace {

// In "a//b//" the last letter is at 3 and the slash before it at 2, so the folder is the first
// three bytes, "a//", and the name is "b". The doubled slash stays in the folder.
TEST(SplitFileNameTest, FolderAndName) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"/a/b/c", "/a/b/", "c"}, {"/a/b/c/", "/a/b/", "c"}, {"/c", "/", "c"},
      {"c", "", "c"},           {"c//", "", "c"},          {"///", "", "/"},
      {"", "", ""},             {"a//b//", "a//", "b"},
  };
  for (const auto& c : cases) {
    // Stale contents show that both outputs are cleared, even for the empty path, where nothing is
    // assigned afterwards.
    std::string folder = "stale", name = "stale";
    SplitFileName(c.path, folder, name);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

// Removes a tree that may be deeper than the path limit, one descriptor at a
// time.
void RemoveTreeAt(int parent, const char* name) {
  // O_DIRECTORY makes this fail for a regular file, and O_NOFOLLOW for a symbolic link, so
  // whatever cannot be opened as a folder is unlinked as a plain entry and links are not followed
  // out of the tree.
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    unlinkat(parent, name, 0);
    return;
  }
  // The stream takes over the descriptor, which still serves as the parent for the entries below
  // until closedir closes it.
  DIR* dir = fdopendir(fd);
  while (dirent* e = readdir(dir)) {
    std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    RemoveTreeAt(fd, entry.c_str());
  }
  closedir(dir);
  // AT_REMOVEDIR needs an empty folder, so this comes after the entries are gone.
  unlinkat(parent, name, AT_REMOVEDIR);
}

// A temporary folder holding a chain of folders whose full path is longer
// than the kernel's limit, with a regular file at the bottom.
class DeepTreeTest : public ::testing::Test {
 protected:
  // Each level adds a slash and 200 letters, so 24 levels give 24 * 201 = 4824 bytes, past the
  // limit before the root and "/leaf" are counted.
  static constexpr int kLevels = 24;

  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "file_utils_XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be a writable string and is copied to
    // root_ afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    const std::string level(200, 'd');
    int fd = open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    deep_dir_ = root_;
    for (int i = 0; i < kLevels; ++i) {
      // Each level is made relative to its parent's descriptor, as mkdir on the full path would
      // fail once it grew too long.
      ASSERT_EQ(mkdirat(fd, level.c_str(), 0700), 0);
      int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      ASSERT_GE(next, 0);
      fd = next;
      deep_dir_ += "/" + level;
    }
    int file = openat(fd, "leaf", O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    close(file);
    close(fd);
    deep_file_ = deep_dir_ + "/leaf";
    ASSERT_GT(deep_file_.size(), 4096u);
  }

  void TearDown() override {
    std::filesystem::path root(root_);
    int parent = open(root.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    RemoveTreeAt(parent, root.filename().c_str());
    close(parent);
  }

  std::string root_, deep_dir_, deep_file_;
};

TEST_F(DeepTreeTest, AccessAndStatReachPathsBeyondTheLimit) {
  // The plain call must fail first, or the checks below would not prove that the helpers go beyond
  // it.
  EXPECT_EQ(access(deep_file_.c_str(), R_OK), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);

  EXPECT_EQ(Access(deep_file_, R_OK | W_OK), 0);
  // The trailing slash is dropped by SplitFileName, so the invoker gets the last folder's bare
  // name.
  EXPECT_EQ(Access(deep_dir_ + "/", X_OK), 0);
  struct stat st {};
  ASSERT_EQ(Stat(deep_file_, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  ASSERT_EQ(Stat(deep_dir_, &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(DeepTreeTest, MissingPartsOfALongPathFailWithENOENT) {
  struct stat st {};
  struct statfs fs {};
  // A folder on the way that does not exist.
  std::string missing_folder = root_ + "/nothing" + deep_file_.substr(root_.size());
  EXPECT_EQ(Access(missing_folder, F_OK), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(Stat(missing_folder, &st), -1);
  EXPECT_EQ(errno, ENOENT);
  // The last name missing: also for statfs, which must not report the
  // folder's file system for a file that is not there.
  std::string missing_name = deep_dir_ + "/nothing";
  EXPECT_EQ(Access(missing_name, F_OK), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(Statfs(missing_name, &fs), -1);
  EXPECT_EQ(errno, ENOENT);
  // The folder part is a file.
  EXPECT_EQ(Access(deep_file_ + "/x", F_OK), -1);
  // The error comes from opening the folder part, so the invoker is not reached and "x" is not
  // looked up.
  EXPECT_EQ(errno, ENOTDIR);
}

TEST_F(DeepTreeTest, StatfsOfALongPathReportsItsFileSystem) {
  struct statfs deep {}, top {};
  ASSERT_EQ(Statfs(deep_file_, &deep), 0);
  ASSERT_EQ(statfs(root_.c_str(), &top), 0);
  EXPECT_EQ(deep.f_type, top.f_type);
  // fsid_t is a struct without a comparison operator, hence the comparison by bytes.
  EXPECT_EQ(0, memcmp(&deep.f_fsid, &top.f_fsid, sizeof top.f_fsid));
  EXPECT_EQ(getFilesystemType(deep_file_.c_str()), getFilesystemType(top));
}

TEST_F(DeepTreeTest, OpenDescendsThroughLongPaths) {
  // Doubled slashes inside the path are skipped like the kernel skips them.
  std::string with_doubled = deep_dir_;
  // The extra slash lands between 3000 and 3200, inside the first piece of up to 4096 bytes, so
  // the kernel skips it rather than Open's own skipping between pieces.
  with_doubled.insert(deep_dir_.find('/', 3000), "/");
  std::string created = with_doubled + "/new";
  int fd = Open(created.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0640);
  ASSERT_GE(fd, 0) << strerror(errno);
  ASSERT_EQ(write(fd, "xy", 2), 2);
  close(fd);
  struct stat st {};
  ASSERT_EQ(Stat(created, &st), 0);
  EXPECT_EQ(st.st_size, 2);
  // The umask applies to the mode as in a plain open; a usual 022 clears none of the bits in 0640.
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  fd = Open(deep_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  // Finding "leaf" proves that the descriptor is the bottom folder, not one where an earlier piece
  // ended.
  EXPECT_EQ(faccessat(fd, "leaf", F_OK, 0), 0);
  close(fd);

  EXPECT_EQ(Open((deep_dir_ + "/nothing/leaf").c_str(), O_RDONLY, 0), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(Open((deep_file_ + "/x").c_str(), O_RDONLY, 0), -1);
  EXPECT_EQ(errno, ENOTDIR);
}

TEST(FileUtilsTest, OpenOfShortAndNullPaths) {
  EXPECT_EQ(Open(nullptr, O_RDONLY, 0), -1);
  EXPECT_EQ(errno, ENOENT);
  int fd = Open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  close(fd);
  // A single name longer than a piece is not cut: the kernel refuses it.
  std::string long_name = "/" + std::string(5000, 'n');
  // The scan reaches its limit having seen just the leading slash, so the first piece is "/" and
  // the second is the 5000 letters, passed to openat whole.
  EXPECT_EQ(Open(long_name.c_str(), O_RDONLY, 0), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST(FileUtilsTest, FilesystemTypeByMagicNumber) {
  struct Case {
    unsigned long magic;
    FilesystemType type;
  } cases[] = {
      {0x1CD1, SpecialFs},     {0x9FA0, SpecialFs},     {0x9FA2, SpecialFs},
      {0x19800202, SpecialFs}, {0x62656570, SpecialFs}, {0x62656572, SpecialFs},
      {0x67596969, SpecialFs}, {0x517B, NetworkFs},     {0x564C, NetworkFs},
      {0x6969, NetworkFs},     {0xFF534D42, NetworkFs}, {0xEF53 /* ext4 */, LocalFs},
      {0x01021994 /* tmpfs */, LocalFs},
  };
  for (const auto& c : cases) {
    struct statfs record {};
    // Where f_type is a signed 32-bit field, 0xFF534D42 turns negative here; the classifier casts
    // back to unsigned 32 bits, so the case still matches.
    record.f_type = static_cast<decltype(record.f_type)>(c.magic);
    EXPECT_EQ(getFilesystemType(record), c.type) << std::hex << c.magic;
  }
}

TEST(FileUtilsTest, FilesystemTypeOfPaths) {
  EXPECT_EQ(getFilesystemType("/proc/self/status"), SpecialFs);
  // Holds where the temporary folder is not on a network mount.
  EXPECT_EQ(getFilesystemType(std::filesystem::temp_directory_path().c_str()), LocalFs);
  try {
    getFilesystemType("/nonexistent/halvgard");
    FAIL() << "no exception";
  } catch (const CommonFiles::SystemException& e) {
    EXPECT_EQ(e.ErrorNumber(), ENOENT);
    // Just the start is compared, which leaves the text after the colon free.
    EXPECT_THAT(e.Description(), ::testing::StartsWith("Couldn't statfs() /nonexistent/halvgard:"));
  }
}

}  // namespace
}  // namespace FileUtils
}  // namespace Vigil
