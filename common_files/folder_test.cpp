#include "common_files/folder.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "common_files/testing/temp_folder.h"

namespace CommonFiles {
namespace {

using testing::TempFolder;

// A user and group that own nothing of the test's.
constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;

TEST(FolderTest, OneSplitRule) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
    bool usable;
  } cases[] = {
      {"pid", ".", "pid", true},
      {"/pid", "/", "pid", true},
      {"/run/hv.pid", "/run", "hv.pid", true},
      {"a//b", "a/", "b", true},
      {"run/", "run", "", false},
      {"", ".", "", false},
      {"/", "/", "", false},
      {".", ".", ".", false},
      {"..", ".", "..", false},
      {"/run/.", "/run", ".", false},
      {"/run/..", "/run", "..", false},
      {"/run/...", "/run", "...", true},
      {"/run/.hidden", "/run", ".hidden", true},
  };
  for (const auto& c : cases) {
    std::string folder, name;
    EXPECT_EQ(SplitPath(c.path, folder, name), c.usable) << c.path;
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(FolderTest, DescriptorOwnsOneDescriptor) {
  TempFolder dir;
  Descriptor a(::open(dir.path().c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(a);
  const int fd = a.get();
  Descriptor b(std::move(a));
  EXPECT_FALSE(a);
  EXPECT_EQ(b.get(), fd);
  Descriptor c;
  c = std::move(b);
  EXPECT_EQ(c.get(), fd);
  EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC);
  EXPECT_EQ(c.Close(), 0);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // closed once, by its one owner
  EXPECT_EQ(errno, EBADF);
}

// Opens `path` as a folder; the refusal's text, or "" when it opened.
std::string OpenRefusal(const std::string& path) {
  try {
    Folder folder = Folder::Open(path);
    return folder ? std::string() : "no descriptor";
  } catch (const FolderError& e) {
    return e.Description();
  }
}

TEST(FolderTest, OpensWithoutFollowingOthersLinks) {
  TempFolder dir;
  ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((dir / "real/sub").c_str(), 0755), 0);
  std::ofstream(dir / "file") << "x";
  ASSERT_EQ(::symlink("real", (dir / "mine").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "absolute").c_str()), 0);
  ASSERT_EQ(::symlink("mine/sub", (dir / "chain").c_str()), 0);
  ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);

  const struct {
    std::string path;
    std::string refusal;  // "" opens
  } cases[] = {
      {dir.path(), ""},
      {dir / "real", ""},
      {dir / "real/sub/..", ""},
      {dir / "mine", ""},  // this user's own link in this user's folder
      {dir / "absolute", ""},
      {dir / "chain", ""},
      {dir / "mine/sub", ""},
      {dir / "missing", "Cannot open " + dir / "missing: No such file or directory"},
      {dir / "file", "Cannot open " + dir / "file: Not a directory"},
      {dir / "file/x", "Cannot open " + dir / "file/x: Not a directory"},
      {dir / "dangling", "Cannot open " + dir / "dangling: No such file or directory"},
      {dir / "loop", "Cannot open " + dir / "loop: Too many levels of symbolic links"},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenRefusal(c.path), c.refusal) << c.path;

  // The folder opened is the one walked to, whatever the names do later.
  Folder folder = Folder::Open(dir / "mine");
  ASSERT_EQ(::rename((dir / "real").c_str(), (dir / "moved").c_str()), 0);
  struct stat info {};
  EXPECT_TRUE(folder.Stat("sub", info));
  EXPECT_EQ(folder.path(), dir / "mine");
}

std::string GroupOf(gid_t gid) {
  const struct group* entry = ::getgrgid(gid);
  return entry ? entry->gr_name : std::to_string(gid);
}

// Links that someone but root and this user can change are refused, and the
// refusal names who. Needs root to hand links and folders to another user.
TEST(FolderTest, FollowsOnlyLinksNobodyElseCanChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give links to another user";
  TempFolder dir;
  ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
  // A root-owned chain, as /var/run -> /run: root's folder, root's link.
  ASSERT_EQ(::mkdir((dir / "var").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("../real", (dir / "var/run").c_str()), 0);
  // A link of another user in root's folder.
  ASSERT_EQ(::mkdir((dir / "theirs").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("../real", (dir / "theirs/run").c_str()), 0);
  ASSERT_EQ(::lchown((dir / "theirs/run").c_str(), kOtherUid, kOtherGid), 0);
  // Root's link in another user's folder: that user can replace it.
  ASSERT_EQ(::mkdir((dir / "home").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("../real", (dir / "home/run").c_str()), 0);
  ASSERT_EQ(::chown((dir / "home").c_str(), kOtherUid, kOtherGid), 0);
  // Root's link in folders that a group or everyone can write in.
  ASSERT_EQ(::mkdir((dir / "group").c_str(), 0775), 0);
  ASSERT_EQ(::chmod((dir / "group").c_str(), 0775), 0);
  ASSERT_EQ(::chown((dir / "group").c_str(), 0, kOtherGid), 0);
  ASSERT_EQ(::symlink("../real", (dir / "group/run").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "open").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir / "open").c_str(), 0777), 0);
  ASSERT_EQ(::symlink("../real", (dir / "open/run").c_str()), 0);
  // ...but in a sticky one only root could rename or remove root's link.
  ASSERT_EQ(::mkdir((dir / "sticky").c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir / "sticky").c_str(), 01777), 0);
  ASSERT_EQ(::symlink("../real", (dir / "sticky/run").c_str()), 0);
  // A root link leading on to another user's link.
  ASSERT_EQ(::symlink("../theirs/run", (dir / "var/indirect").c_str()), 0);

  const std::string other = OwnerName(kOtherUid);
  const struct {
    std::string path;
    std::string refusal;
  } cases[] = {
      {dir / "var/run", ""},
      {dir / "sticky/run", ""},
      {dir / "theirs/run", dir / "theirs/run is a link that " + other + " can change"},
      {dir / "home/run", dir / "home/run is a link that " + other + " can change"},
      {dir / "group/run",
       dir / "group/run is a link that members of group " + GroupOf(kOtherGid) + " can change"},
      {dir / "open/run", dir / "open/run is a link that every user can change"},
      {dir / "var/indirect", dir / "theirs/run is a link that " + other + " can change"},
  };
  for (const auto& c : cases) EXPECT_EQ(OpenRefusal(c.path), c.refusal) << c.path;
  try {
    Folder::Open(dir / "open/run");
    ADD_FAILURE() << "opened";
  } catch (const FolderError& e) {
    EXPECT_EQ(e.Error(), ELOOP);
  }
}

TEST(FolderTest, CheckPrivate) {
  const bool root = ::geteuid() == 0;
  const struct {
    mode_t mode;
    bool other_owner;  // needs root
    bool refused;
  } cases[] = {
      {0700, false, false}, {0755, false, false},  {0775, false, true},
      {0757, false, true},  {01777, false, false}, {0755, true, true},
  };
  for (const auto& c : cases) {
    if (c.other_owner && !root) continue;
    TempFolder dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), c.mode), 0);
    if (c.other_owner) {
      ASSERT_EQ(::chown(dir.path().c_str(), kOtherUid, kOtherGid), 0);
    }
    Folder folder = Folder::Open(dir.path());
    bool refused = false;
    try {
      folder.CheckPrivate();
    } catch (const FolderError& e) {
      refused = true;
      EXPECT_EQ(std::string(e.Description()),
                dir.path() + ": owned by " + OwnerName(c.other_owner ? kOtherUid : ::geteuid()) +
                    ", writable by others");
    }
    EXPECT_EQ(refused, c.refused) << std::oct << c.mode << " " << c.other_owner;
  }
}

// Making a new name is open to whoever may write in the folder: the sticky
// bit, which CheckPrivate accepts, does not close it, and the owner counts
// before the mode.
TEST(FolderTest, NameMakers) {
  const uid_t other = ::geteuid() == kOtherUid ? kOtherUid - 1 : kOtherUid;
  const struct {
    mode_t mode;
    uid_t owner;
    NameMakers makers;
  } cases[] = {
      {0700, ::geteuid(), NameMakers::OnlyUs}, {0755, ::geteuid(), NameMakers::OnlyUs},
      {0755, 0, NameMakers::OnlyUs},           {0775, ::geteuid(), NameMakers::Others},
      {0757, ::geteuid(), NameMakers::Others}, {01777, ::geteuid(), NameMakers::Others},
      {0700, other, NameMakers::Owner},        {01777, other, NameMakers::Owner},
  };
  for (const auto& c : cases) {
    struct stat info {};
    info.st_mode = S_IFDIR | c.mode;
    info.st_uid = c.owner;
    EXPECT_EQ(NameMakersOf(info), c.makers) << std::oct << c.mode << std::dec << " " << c.owner;
  }
}

TEST(FolderTest, PathsThroughTheFolder) {
  TempFolder dir;
  Folder folder = Folder::Open(dir.path());
  EXPECT_EQ(folder.NameOf(dir / "pid"), "pid");
  EXPECT_EQ(folder.NameOf(dir / "a/pid"), "");
  EXPECT_EQ(folder.NameOf(dir / ".."), "");
  EXPECT_EQ(folder.NameOf(dir.path() + "x/pid"), "");
  std::ofstream(dir / "here") << "through";
  std::ifstream through(folder.Through("here"));
  std::string text;
  through >> text;
  EXPECT_EQ(text, "through");
  EXPECT_EQ(Folder::Open("/").PathOf("run"), "/run");
}

TEST(FolderTest, CreateUniqueRenameUnlink) {
  TempFolder dir;
  Folder folder = Folder::Open(dir.path());
  std::string first, second;
  Descriptor a = folder.CreateUnique(".out", 0600, first);
  Descriptor b = folder.CreateUnique(".out", 0600, second);
  ASSERT_TRUE(a && b);
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(".out.", 0), 0u);
  EXPECT_EQ(folder.Kind(first), NodeKind::Regular);
  EXPECT_TRUE(folder.Rename(first, "out"));
  EXPECT_EQ(folder.Kind(first), NodeKind::Absent);
  EXPECT_TRUE(folder.Unlink("out"));
  EXPECT_FALSE(folder.Unlink("out"));
  EXPECT_EQ(errno, ENOENT);
  // Never through a link planted under a name.
  ASSERT_EQ(::symlink("elsewhere", (dir / "planted").c_str()), 0);
  EXPECT_FALSE(folder.OpenFile("planted", O_WRONLY | O_CREAT, 0600));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(folder.Kind("planted"), NodeKind::Link);
  struct stat info {};
  EXPECT_FALSE(::lstat((dir / "elsewhere").c_str(), &info) == 0);
}

// Only an absent name or a regular file is replaced; every other kind stays
// as it was, with the temporary file left for the caller to remove.
TEST(FolderTest, ReplaceRegularOnly) {
  TempFolder dir;
  Folder folder = Folder::Open(dir.path());
  std::ofstream(dir / "regular") << "old";
  ASSERT_EQ(::symlink("regular", (dir / "link").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir / "socket";
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::mknod((dir / "char").c_str(), S_IFCHR | 0600, ::makedev(1, 3)), 0);
    ASSERT_EQ(::mknod((dir / "block").c_str(), S_IFBLK | 0600, ::makedev(7, 200)), 0);
  }
  const struct {
    const char* name;
    NodeKind kind;
    bool replaced;
  } cases[] = {
      {"absent", NodeKind::Absent, true},    {"regular", NodeKind::Regular, true},
      {"link", NodeKind::Link, false},       {"folder", NodeKind::Folder, false},
      {"fifo", NodeKind::Fifo, false},       {"socket", NodeKind::Socket, false},
      {"char", NodeKind::CharDevice, false}, {"block", NodeKind::BlockDevice, false},
  };
  for (const auto& c : cases) {
    if (!root && (c.kind == NodeKind::CharDevice || c.kind == NodeKind::BlockDevice)) continue;
    std::string temporary;
    Descriptor fd = folder.CreateUnique(".new", 0600, temporary);
    ASSERT_TRUE(fd);
    ASSERT_EQ(::write(fd.get(), "new", 3), 3);
    struct stat before {};
    const bool existed = folder.Stat(c.name, before);
    bool replaced = false;
    EXPECT_EQ(folder.ReplaceRegular(temporary, c.name, replaced), c.kind) << c.name;
    EXPECT_EQ(replaced, c.replaced) << c.name;
    struct stat after {};
    ASSERT_TRUE(folder.Stat(c.name, after)) << c.name;
    if (c.replaced) {
      EXPECT_EQ(folder.Kind(temporary), NodeKind::Absent) << c.name;  // the old file is gone
      std::ifstream in(dir / c.name);
      std::string text;
      in >> text;
      EXPECT_EQ(text, "new");
    } else {
      ASSERT_TRUE(existed);
      EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
      EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
      EXPECT_EQ(after.st_rdev, before.st_rdev) << c.name;
      EXPECT_EQ(folder.Kind(temporary), NodeKind::Regular) << c.name;
      EXPECT_TRUE(folder.Unlink(temporary));
    }
  }
}

}  // namespace
}  // namespace CommonFiles
