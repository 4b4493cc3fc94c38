#include "common_files/output_target.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common_files/testing/temp_folder.h"

namespace CommonFiles {
namespace {

using testing::TempFolder;

std::string TargetText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes `text` to `path` as a result file; the refusal's text, or "".
std::string WriteResult(const std::string& path, const std::string& text, mode_t mode = 0644) {
  try {
    OutputTarget out(path, mode);
    if (::write(out.fd(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
      return "short write";
    out.Commit();
    return "";
  } catch (const FolderError& e) {
    return e.Description();
  }
}

void MakeSocketNode(const std::string& path) {
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
}

// Every kind of node named as the output: what is written, what is refused,
// and that a refused node keeps its kind, device numbers and mode. The
// folder's only other entries afterwards are the test's own.
TEST(OutputTargetTest, EveryKindOfTarget) {
  TempFolder dir;
  const bool root = ::geteuid() == 0;
  std::ofstream(dir / "file") << "old";
  ASSERT_EQ(::symlink("file", (dir / "to_file").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0620), 0);
  ASSERT_EQ(::mkfifo((dir / "lonely_fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("fifo", (dir / "to_fifo").c_str()), 0);
  MakeSocketNode(dir / "socket");
  if (root) {
    // A private null device and a block device of the test's own, never the
    // machine's /dev.
    ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    ASSERT_EQ(::mknod((dir / "block").c_str(), S_IFBLK | 0600, ::makedev(7, 250)), 0);
  }
  // A reader of the FIFO, open before the write.
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);

  const struct {
    const char* name;
    bool needs_root;
    std::string refusal;  // "" written
  } cases[] = {
      {"absent", false, ""},
      {"file", false, ""},
      {"to_file", false, dir / "to_file is a symbolic link: name the file itself"},
      {"dangling", false, dir / "dangling is a symbolic link: name the file itself"},
      {"folder", false, dir / "folder is a folder: name a file in it"},
      {"fifo", false, ""},
      {"to_fifo", false, ""},  // the test's own link to a FIFO, as /dev/stdout
      {"lonely_fifo", false, dir / "lonely_fifo is a FIFO that nobody reads"},
      {"socket", false, dir / "socket is a socket: name a file, a device or a FIFO"},
      {"null", true, ""},
      {"block", true, dir / "block is a block device: name a file, a device or a FIFO"},
  };
  for (const auto& c : cases) {
    if (c.needs_root && !root) continue;
    const std::string path = dir / c.name;
    struct stat before {};
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    EXPECT_EQ(WriteResult(path, "result"), c.refusal) << c.name;
    struct stat after {};
    const bool exists = ::lstat(path.c_str(), &after) == 0;
    if (!existed) {
      EXPECT_EQ(exists, c.refusal.empty()) << c.name;
      continue;
    }
    ASSERT_TRUE(exists) << c.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
    EXPECT_EQ(after.st_rdev, before.st_rdev) << c.name;
    EXPECT_EQ(after.st_uid, before.st_uid) << c.name;
    if (!S_ISREG(before.st_mode)) {
      EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
    }
  }
  EXPECT_EQ(TargetText(dir / "absent"), "result");
  EXPECT_EQ(TargetText(dir / "file"), "result");
  char got[64] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 12);  // through the FIFO and its link
  EXPECT_EQ(std::string(got), "resultresult");
  ::close(reader);
  // Nothing left beside the targets.
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, root ? 11u : 9u);
}

// A new file gets the rights asked for less the umask; a regular file that
// is replaced keeps its mode and owner.
TEST(OutputTargetTest, ModeAndOwnerOfAReplacedFile) {
  TempFolder dir;
  const mode_t mask = ::umask(022);
  EXPECT_EQ(WriteResult(dir / "new", "x", 0666), "");
  struct stat info {};
  ASSERT_EQ(::stat((dir / "new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  std::ofstream(dir / "kept") << "old";
  ASSERT_EQ(::chmod((dir / "kept").c_str(), 0604), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((dir / "kept").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::stat((dir / "kept").c_str(), &info), 0);
  EXPECT_EQ(WriteResult(dir / "kept", "new", 0600), "");
  struct stat after {};
  ASSERT_EQ(::stat((dir / "kept").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, info.st_mode);
  EXPECT_EQ(after.st_uid, info.st_uid);
  EXPECT_EQ(after.st_gid, info.st_gid);
  EXPECT_NE(after.st_ino, info.st_ino);
  EXPECT_EQ(TargetText(dir / "kept"), "new");
  ::umask(mask);
}

// Without Commit() the new file goes and the old one stays; a write error
// on a device fails the commit.
TEST(OutputTargetTest, FailuresLeaveTheTarget) {
  TempFolder dir;
  std::ofstream(dir / "file") << "old";
  {
    OutputTarget out(dir / "file", 0600);
    ASSERT_EQ(::write(out.fd(), "half", 4), 4);
  }
  EXPECT_EQ(TargetText(dir / "file"), "old");
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private full device";
  ASSERT_EQ(::mknod((dir / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);
  OutputTarget out(dir / "full", 0600);
  EXPECT_TRUE(out.InPlace());
  EXPECT_EQ(::write(out.fd(), "x", 1), -1);
  EXPECT_EQ(errno, ENOSPC);
}

}  // namespace
}  // namespace CommonFiles
