#include "common_files/folder.h"

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "common_files/exception.h"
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

// The one rule of who else may change a name: the entry's owner first, the
// folder's owner, then who may write in the folder, which the sticky bit
// stops for an entry there but not for a name about to be made.
TEST(FolderTest, WhoElseMayChangeAName) {
  const uid_t us = 1000, other = 2000;
  const gid_t group = 3000;
  using K = Changers::Kind;
  const std::optional<uid_t> none;
  const struct {
    mode_t mode;
    uid_t folder_owner;
    std::optional<uid_t> entry_owner;
    K kind;
    unsigned who;  // the user or group named
  } cases[] = {
      {0700, us, none, K::Nobody, 0},          {0755, 0, none, K::Nobody, 0},
      {0775, us, none, K::Group, group},       {0757, us, none, K::Everyone, 0},
      {0777, us, none, K::Everyone, 0},        {01777, 0, none, K::Everyone, 0},
      {01775, us, none, K::Group, group},      {0700, other, none, K::User, other},
      {01777, other, none, K::User, other},    {0755, us, us, K::Nobody, 0},
      {0755, us, 0u, K::Nobody, 0},            {0755, us, other, K::User, other},
      {0700, other, us, K::User, other},       {0777, us, other, K::User, other},
      {0775, 0, us, K::Group, group},          {0777, 0, us, K::Everyone, 0},
      {01777, 0, us, K::Nobody, 0},            {01770, us, us, K::Nobody, 0},
      {01777, other, us, K::User, other},      {01777, 0, other, K::User, other},
  };
  for (const auto& c : cases) {
    struct stat info {};
    info.st_mode = S_IFDIR | c.mode;
    info.st_uid = c.folder_owner;
    info.st_gid = group;
    const Changers who = ChangersOf(info, c.entry_owner, us);
    const std::string row = std::to_string(c.mode) + " " + std::to_string(c.folder_owner) + " " +
                            (c.entry_owner ? std::to_string(*c.entry_owner) : "new");
    EXPECT_EQ(who.kind, c.kind) << row;
    EXPECT_EQ(static_cast<bool>(who), c.kind != K::Nobody) << row;
    if (c.kind == K::User) {
      EXPECT_EQ(who.user, c.who) << row;
    }
    if (c.kind == K::Group) {
      EXPECT_EQ(who.group, c.who) << row;
    }
  }
  Changers everyone;
  everyone.kind = K::Everyone;
  EXPECT_EQ(everyone.Text(), "every user");
  EXPECT_EQ(Changers().Text(), "");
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
    struct stat ours {};
    ASSERT_EQ(::fstat(fd.get(), &ours), 0);
    bool replaced = false;
    EXPECT_EQ(folder.ReplaceRegular(temporary, ours, c.name, replaced), c.kind) << c.name;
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


// The acts on a name never go through a link and, given the node looked
// at, act only while the name still holds it.
TEST(FolderTest, ActsOnANameHeldByItsNode) {
  TempFolder dir;
  const Folder folder = Folder::Open(dir.path());
  EXPECT_TRUE(folder.MakeFolder("made", 0700));
  EXPECT_FALSE(folder.MakeFolder("made", 0700));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(folder.Kind("made"), NodeKind::Folder);
  std::ofstream(dir / "file") << "x";
  std::ofstream(dir / "other") << "y";
  ASSERT_EQ(::symlink("file", (dir / "link").c_str()), 0);
  struct stat file {}, other{};
  ASSERT_TRUE(folder.Stat("file", file));
  ASSERT_TRUE(folder.Stat("other", other));

  const auto mode = [&](const char* name) {
    struct stat info {};
    return folder.Stat(name, info) ? info.st_mode & 07777 : 07777u;
  };
  EXPECT_TRUE(folder.ChangeMode("file", 0640, &file));
  EXPECT_EQ(mode("file"), 0640u);
  EXPECT_TRUE(folder.ChangeMode("file", 0604));
  EXPECT_EQ(mode("file"), 0604u);
  // The name now holds another node: nothing changes.
  EXPECT_FALSE(folder.ChangeMode("other", 0600, &file));
  EXPECT_EQ(errno, ESTALE);
  EXPECT_NE(mode("other"), 0600u);
  EXPECT_FALSE(folder.ChangeOwner("other", ::geteuid(), ::getegid(), &file));
  EXPECT_EQ(errno, ESTALE);
  EXPECT_TRUE(folder.ChangeOwner("file", static_cast<uid_t>(-1), ::getegid(), &file));
  // A link is never followed: the file it names keeps its mode.
  EXPECT_FALSE(folder.ChangeMode("link", 0600));
  EXPECT_EQ(errno, EOPNOTSUPP);
  EXPECT_EQ(mode("file"), 0604u);
  EXPECT_TRUE(folder.ChangeOwner("link", static_cast<uid_t>(-1), ::getegid()));

  EXPECT_FALSE(folder.UnlinkIf("other", file));
  EXPECT_EQ(errno, ESTALE);
  EXPECT_EQ(folder.Kind("other"), NodeKind::Regular);
  EXPECT_TRUE(folder.UnlinkIf("file", file));
  EXPECT_EQ(folder.Kind("file"), NodeKind::Absent);

  // Written in place only while the name is the node looked at; a FIFO
  // stays non-blocking for a bounded wait, anything else blocks.
  EXPECT_FALSE(folder.OpenInPlace("other", file));
  EXPECT_EQ(errno, ESTALE);
  Descriptor in_place = folder.OpenInPlace("other", other);
  ASSERT_TRUE(in_place);
  EXPECT_EQ(::fcntl(in_place.get(), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_FALSE(folder.OpenInPlace("link", other));
  EXPECT_EQ(errno, ELOOP);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct stat fifo {};
  ASSERT_TRUE(folder.Stat("fifo", fifo));
  EXPECT_FALSE(folder.OpenInPlace("fifo", fifo));
  EXPECT_EQ(errno, ENXIO);  // nobody reads
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Descriptor writer = folder.OpenInPlace("fifo", fifo);
  ASSERT_TRUE(writer);
  EXPECT_NE(::fcntl(writer.get(), F_GETFL) & O_NONBLOCK, 0);
  ::close(reader);

  const std::string reserved = folder.ReserveName("bl");
  EXPECT_EQ(reserved.rfind("bl", 0), 0u);
  EXPECT_EQ(folder.Kind(reserved), NodeKind::Absent);
  EXPECT_THROW(folder.ReserveName("../bl"), SystemException);
}

// The entry a path names, links of the last name followed by the rule; a
// descriptor of this process is its own entry.
TEST(FolderTest, OpenEntryFollowsTheLastNameByTheRule) {
  TempFolder dir;
  ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
  std::ofstream(dir / "real/file") << "x";
  ASSERT_EQ(::symlink("real/file", (dir / "to_file").c_str()), 0);
  ASSERT_EQ(::symlink("to_file", (dir / "chain").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "real/new").c_str(), (dir / "dangling").c_str()), 0);
  ASSERT_EQ(::symlink("real/", (dir / "to_folder").c_str()), 0);
  const struct {
    std::string path;
    std::string folder;  // of the entry reached; "" when refused
    std::string name;
    int links;
  } cases[] = {
      {dir / "real/file", dir / "real", "file", 0},
      {dir / "to_file", dir / "real", "file", 1},
      {dir / "chain", dir / "real", "file", 2},
      {dir / "dangling", dir / "real", "new", 1},
      {dir / "absent", dir.path(), "absent", 0},
      {dir / "to_folder", "", "", 0},
  };
  for (const auto& c : cases) {
    try {
      int links = -1;
      const FolderEntry entry = Folder::OpenEntry(c.path, links);
      struct stat reached {}, expected{};
      ASSERT_TRUE(entry.folder->StatSelf(reached)) << c.path;
      ASSERT_EQ(::stat(c.folder.c_str(), &expected), 0) << c.path;
      EXPECT_TRUE(SameNode(reached, expected)) << c.path;
      EXPECT_EQ(entry.name, c.name) << c.path;
      EXPECT_EQ(links, c.links) << c.path;
      EXPECT_FALSE(entry.folder->IsOwnDescriptorFolder()) << c.path;
    } catch (const FolderError& e) {
      EXPECT_EQ(c.folder, "") << c.path << ": " << e.Description();
      EXPECT_EQ(e.Description(), c.path + ": no file name");
    }
  }
  int links = -1;
  const FolderEntry own = Folder::OpenEntry("/dev/stdout", links);
  EXPECT_TRUE(own.folder->IsOwnDescriptorFolder());
  EXPECT_EQ(own.name, "1");
  EXPECT_EQ(links, 1);
  EXPECT_THROW(OpenFolderOf(dir / "real/"), FolderError);
  EXPECT_EQ(OpenFolderOf(dir / "real/pid").name, "pid");
}

// Every byte reaches the descriptor, however a pipe takes them; a reader
// that reads nothing for the stall limit fails the write, one that has gone
// gives EPIPE without a signal.
TEST(FolderTest, WriteAllAndItsFailures) {
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  const std::string big(3 * 65536 + 7, 'x');
  std::string read_back;
  std::thread reader([&] {
    char block[4096];
    while (read_back.size() < big.size()) {
      const ssize_t n = ::read(ends[0], block, sizeof block);
      if (n > 0) read_back.append(block, static_cast<std::size_t>(n));
      else if (n == 0) break;
      else ::poll(nullptr, 0, 1);
    }
  });
  EXPECT_TRUE(WriteAll(ends[1], big.data(), big.size(), 5000));
  reader.join();
  EXPECT_EQ(read_back, big);
  // Nobody reads: the pipe fills, then the write fails.
  EXPECT_FALSE(WriteAll(ends[1], big.data(), big.size(), 50));
  EXPECT_EQ(errno, ETIMEDOUT);
  // The reader gone: EPIPE, and no SIGPIPE ends the test.
  ::close(ends[0]);
  EXPECT_FALSE(WriteAll(ends[1], "x", 1));
  EXPECT_EQ(errno, EPIPE);
  ::close(ends[1]);
}

}  // namespace
}  // namespace CommonFiles
