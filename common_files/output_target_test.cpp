#include "common_files/output_target.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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
  // Root keeps the strict rule; an ordinary user follows the user's own
  // links as a shell would.
  const bool strict = StrictOutputRule();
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
      {"to_file", false, strict ? dir / "to_file is a symbolic link: name the file itself" : ""},
      {"dangling", false, strict ? dir / "dangling is a symbolic link: name the file itself" : ""},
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
  // The ordinary user's dangling link made its target.
  EXPECT_EQ(entries, (root ? 11u : 9u) + (strict ? 0u : 1u));
  if (!strict) {
    EXPECT_EQ(TargetText(dir / "nowhere"), "result");
  }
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

// A replaced file never makes a set-id or sticky file of the new bytes, and
// takes nothing of a node with another name: a hard link says nothing of
// whose the name is. An ordinary user writes a file with another name in
// place, as a shell would.
TEST(OutputTargetTest, NoSetIdBitsAndNothingFromAHardLink) {
  TempFolder dir;
  const bool strict = StrictOutputRule();
  const mode_t mask = ::umask(022);
  const struct {
    mode_t mode;
    mode_t after;
  } bits[] = {{04755, 0755}, {02750, 0750}, {01744, 0744}, {06777, 0777}, {0640, 0640}};
  for (const auto& c : bits) {
    const std::string path = dir / "tool";
    std::ofstream(path) << "old";
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    EXPECT_EQ(WriteResult(path, "new", 0600), "");
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after) << std::oct << c.mode;
    ::unlink(path.c_str());
  }

  // A file with a second name: the replaced name gets a file of this
  // process's own (the rights asked for), the other name keeps the old one.
  const std::string original = dir / "original", named = dir / "named";
  std::ofstream(original) << "old";
  ASSERT_EQ(::chmod(original.c_str(), 04755), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(original.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(original.c_str(), 04755), 0);
  }
  ASSERT_EQ(::link(original.c_str(), named.c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat(original.c_str(), &before), 0);
  EXPECT_EQ(WriteResult(named, "new", 0640), "");
  struct stat after {};
  ASSERT_EQ(::lstat(named.c_str(), &after), 0);
  EXPECT_EQ(TargetText(named), "new");
  if (strict) {
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, ::geteuid());
    EXPECT_EQ(TargetText(original), "old");
    ASSERT_EQ(::stat(original.c_str(), &before), 0);
    EXPECT_EQ(before.st_mode & 07777, 04755u);
  } else {
    EXPECT_EQ(after.st_ino, before.st_ino);  // in place: both names see it
    EXPECT_EQ(TargetText(original), "new");
  }
  ::umask(mask);
}

// Root writes no file of another user's in a folder others may write: that
// user's offer is not root's file (the rule of the wait for events). In a
// folder that user owns the file is theirs to have written.
TEST(OutputTargetTest, AnotherUsersFileInASharedFolderIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  const struct {
    mode_t folder_mode;
    bool their_folder;
    bool refused;
  } cases[] = {
      {01777, false, true}, {0777, false, true}, {0775, false, true},
      {0755, false, false}, {01777, true, false}, {0755, true, false},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const std::string shared = dir / "shared", path = dir / "shared/out";
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    if (c.their_folder) {
      ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
    }
    std::ofstream(path) << "theirs";
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const std::string row = std::to_string(c.folder_mode) + (c.their_folder ? " theirs" : " root's");
    EXPECT_EQ(WriteResult(path, "root's"),
              c.refused ? path + " belongs to " + OwnerName(65534) +
                              " in a shared folder: name a file of your own"
                        : "")
        << row;
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(TargetText(path), c.refused ? "theirs" : "root's") << row;
    EXPECT_EQ(info.st_uid, 65534u) << row;  // refused: untouched; written: kept theirs
    EXPECT_EQ(info.st_mode & 07777, 0666u) << row;
  }
}

// A link is followed only by the folder walk's rule, every link of a chain
// included: root's own link that leads on to another user's link is not a
// way to where that user points.
TEST(OutputTargetTest, EveryLinkOfAChainByTheRule) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to another user";
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::mkdir((dir / "theirs").c_str(), 0755), 0);
  ASSERT_EQ(::chown((dir / "theirs").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::symlink("../fifo", (dir / "theirs/link").c_str()), 0);
  ASSERT_EQ(::lchown((dir / "theirs/link").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::symlink("theirs/link", (dir / "mine").c_str()), 0);
  ASSERT_EQ(::symlink("fifo", (dir / "direct").c_str()), 0);
  ASSERT_EQ(::symlink("direct", (dir / "chain").c_str()), 0);
  EXPECT_EQ(WriteResult(dir / "mine", "x"), dir / "mine is a symbolic link: name the file itself");
  EXPECT_EQ(WriteResult(dir / "chain", "ok"), "");
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 2);
  EXPECT_EQ(std::string(got), "ok");
  ::close(reader);
}

// A descriptor of this process named as /dev/fd/N or /proc/self/fd/N is
// written as it is, at its own offset: a pipe for everyone; a regular file
// (what a shell's "> /dev/stdout" writes when the output is a file) for an
// ordinary user only, without emptying what it holds.
TEST(OutputTargetTest, OwnDescriptorsAtTheirOffset) {
  TempFolder dir;
  const bool strict = StrictOutputRule();
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  const std::string pipe_name = "/dev/fd/" + std::to_string(pipe_ends[1]);
  EXPECT_EQ(WriteResult(pipe_name, "piped"), "");
  char got[16] = {};
  EXPECT_EQ(::read(pipe_ends[0], got, sizeof got), 5);
  EXPECT_EQ(std::string(got), "piped");
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);

  const int file = ::open((dir / "out").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "head,", 5), 5);
  const std::string file_name = "/proc/self/fd/" + std::to_string(file);
  EXPECT_EQ(WriteResult(file_name, "tail"),
            strict ? file_name + " is a symbolic link: name the file itself" : "");
  EXPECT_EQ(TargetText(dir / "out"), strict ? "head," : "head,tail");
  ::close(file);
}

// An ordinary user writes what a shell redirection may write: a file of the
// user's own in a folder the user may not write is written in place, a
// file the user may not write is refused with the system's reason and left
// as it was, mode and all.
TEST(OutputTargetTest, AnOrdinaryUserAsAShellRedirection) {
  if (StrictOutputRule()) GTEST_SKIP() << "the ordinary user's rule";
  TempFolder dir;
  const std::string locked = dir / "locked", kept = dir / "locked/kept";
  ASSERT_EQ(::mkdir(locked.c_str(), 0700), 0);
  std::ofstream(kept) << "old";
  std::ofstream(dir / "readonly") << "old";
  ASSERT_EQ(::chmod((dir / "readonly").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0500), 0);
  struct stat before {};
  ASSERT_EQ(::stat(kept.c_str(), &before), 0);
  EXPECT_EQ(WriteResult(kept, "new"), "");
  struct stat after {};
  ASSERT_EQ(::stat(kept.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(TargetText(kept), "new");
  ASSERT_EQ(::chmod(locked.c_str(), 0700), 0);

  EXPECT_EQ(WriteResult(dir / "readonly", "new"),
            "Cannot open " + dir / "readonly: " + Util::GetErrnoMsg(EACCES));
  EXPECT_EQ(TargetText(dir / "readonly"), "old");
  ASSERT_EQ(::stat((dir / "readonly").c_str(), &after), 0);
  EXPECT_EQ(after.st_mode & 07777, 0444u);
}

// Another thread swaps the target with a FIFO over and over while results
// are written: the FIFO is never removed, and a write that is refused
// ("nothing replaced") leaves the old file in the folder, whatever name the
// swaps gave it.
TEST(OutputTargetTest, AnUndoRacedByAnotherSwapOnlyPutsBackWhatIsOurs) {
  TempFolder dir;
  const std::string target = dir / "target", bait = dir / "bait";
  ASSERT_EQ(::mkfifo(bait.c_str(), 0600), 0);
  struct stat fifo {};
  ASSERT_EQ(::lstat(bait.c_str(), &fifo), 0);
  const auto present = [&](const struct stat& node) {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      struct stat info {};
      if (::lstat(entry.path().c_str(), &info) == 0 && SameNode(info, node)) return true;
    }
    return false;
  };
  std::string lost;
  int refused = 0;
  for (int i = 0; i < 200 && lost.empty(); ++i) {
    // The two names again: the FIFO as the bait, a fresh old file as the
    // target, nothing else.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      struct stat info {};
      if (::lstat(entry.path().c_str(), &info) != 0) continue;
      if (SameNode(info, fifo)) {
        if (entry.path() != bait) {
          ASSERT_EQ(::rename(entry.path().c_str(), bait.c_str()), 0);
        }
      } else {
        ASSERT_EQ(::unlink(entry.path().c_str()), 0);
      }
    }
    std::ofstream(target) << "old";
    struct stat old {};
    ASSERT_EQ(::lstat(target.c_str(), &old), 0);

    std::atomic<bool> done{false};
    std::thread swapper([&] {
      while (!done)
        (void)::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, bait.c_str(), RENAME_EXCHANGE);
    });
    const std::string outcome = WriteResult(target, "result");
    done = true;
    swapper.join();
    if (!present(fifo)) lost = "the FIFO went, try " + std::to_string(i);
    if (!outcome.empty()) {
      ++refused;
      if (!present(old)) lost = "refused, yet the old file went, try " + std::to_string(i);
    }
  }
  EXPECT_EQ(lost, "");
  EXPECT_GT(refused, 0) << "the swaps never met a write";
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
