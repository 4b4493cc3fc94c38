#include "supervisor/src/supervisor/process/service_folder.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"
#include "supervisor/src/supervisor/process/pid_file.h"

namespace Loom {
namespace Supervisor {
namespace {

using ::testing::HasSubstr;

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const CommonFiles::Exception& e) {
    return e.Description();
  }
  return "";
}

// Only a path of the form the service writes names an entry of the folder:
// anything else is left alone rather than resolved by its path.
TEST(ServiceFolderTest, NameOfOnlyForAPathDirectlyInTheFolder) {
  CommonFiles::testing::TempFolder tmp;
  const CommonFiles::Folder folder = CommonFiles::Folder::Open(tmp.path());
  const std::string base = tmp.path();
  const struct {
    std::string path, name;
  } cases[] = {
      {base + "/bl1a2b", "bl1a2b"},
      {base + "/sub/bl", ""},
      {base + "/../bl", ""},
      {base + "/..", ""},
      {base + "/.", ""},
      {base + "/", ""},
      {base, ""},
      {base + "x/bl", ""},
      {"/elsewhere/bl", ""},
      {"bl", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(folder.NameOf(c.path), c.name) << c.path;
}

// The folder that holds the run folder decides whether anyone but root could
// put a link in the run folder's place.
TEST(ServiceFolderTest, RunFolderParentOnlyRootMayWrite) {
  CommonFiles::testing::TempFolder tmp;
  const std::string me = OwnerName(::geteuid());
  const struct {
    mode_t parent_mode;
    std::string refusal;  // empty: accepted
  } cases[] = {
      {0700, ""},
      {0755, ""},
      {0775, " belongs to " + me + " and other users can write in it"},
      {0757, " belongs to " + me + " and other users can write in it"},
      {01777, " belongs to " + me + " and other users can write in it"},  // sticky too
  };
  for (const auto& c : cases) {
    const std::string parent = tmp / ("p" + std::to_string(c.parent_mode));
    ASSERT_EQ(::mkdir(parent.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(parent.c_str(), c.parent_mode), 0);
    const std::string run = parent + "/run/";
    const std::string refusal = Refusal([&] { CheckRunFolderParent(run); });
    if (c.refusal.empty()) {
      EXPECT_EQ(refusal, "") << std::oct << c.parent_mode;
    } else {
      EXPECT_EQ(refusal, "Cannot use the run folder " + run + ": " + parent + c.refusal)
          << std::oct << c.parent_mode;
    }
  }
}

// A file's folder is opened without following a link that anyone but root
// and this user may change, and only when no one else may change its
// entries (a sticky folder is fine: nobody removes or renames what is not
// theirs there).
TEST(ServiceFolderTest, FolderOfAFile) {
  CommonFiles::testing::TempFolder tmp;
  ASSERT_EQ(::mkdir((tmp / "real").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((tmp / "real").c_str(), (tmp / "link").c_str()), 0);
  ASSERT_EQ(::mkdir((tmp / "shared").c_str(), 0700), 0);
  ASSERT_EQ(::chmod((tmp / "shared").c_str(), 0777), 0);
  ASSERT_EQ(::mkdir((tmp / "sticky").c_str(), 0700), 0);
  ASSERT_EQ(::chmod((tmp / "sticky").c_str(), 01777), 0);

  const FolderEntry entry = OpenFolderOf(tmp / "real/sv.sock");
  EXPECT_EQ(entry.folder->path(), tmp / "real");
  EXPECT_EQ(entry.name, "sv.sock");
  EXPECT_EQ(entry.folder->Through("x"), "/proc/self/fd/" + std::to_string(entry.folder->fd()) + "/x");
  EXPECT_NO_THROW(OpenFolderOf(tmp / "sticky/pid"));

  // This user's own link, in this user's folder, as root's /var/run -> /run.
  EXPECT_EQ(OpenFolderOf(tmp / "link/sv.sock").folder->path(), tmp / "link");
  {
    PidFile through(tmp / "link/hv.pid");
    through.WritePid(42);
  }
  EXPECT_EQ(Slurp(tmp / "real/hv.pid"), "42");
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown((tmp / "link").c_str(), 65534, 65534), 0);
    EXPECT_EQ(Refusal([&] { OpenFolderOf(tmp / "link/sv.sock"); }),
              tmp / "link is a link that " + OwnerName(65534) + " can change");
    try {
      PidFile pid(tmp / "link/sv.pid");
      ADD_FAILURE() << "opened through another user's link";
    } catch (const CommonFiles::Exception& e) {
      EXPECT_EQ(
          std::string(e.Description()),
          tmp / "link/sv.pid : " + tmp / "link is a link that " + OwnerName(65534) + " can change");
    }
  }
  EXPECT_EQ(Refusal([&] { OpenFolderOf(tmp / "shared/pid"); }),
            tmp / "shared" + ": owned by " + OwnerName(::geteuid()) + ", writable by others");
  EXPECT_EQ(Refusal([&] { OpenFolderOf(tmp / "real/"); }), tmp / "real/" + ": no file name");
}

// Another user swaps the run folder for a link to a folder of root's files
// while the service creates, binds, changes and removes its files: every
// operation lands in the folder opened at the start, never behind the
// link. A bounded number of rounds, each swap racing the operations.
TEST(ServiceFolderTest, SwappedFolderIsNeverFollowed) {
  CommonFiles::testing::TempFolder tmp;
  const std::string run = tmp / "run", moved = tmp / "run.moved", victim = tmp / "victim";
  ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(victim.c_str(), 0700), 0);
  std::ofstream(victim + "/supervisor.pid") << "root's";
  std::ofstream(victim + "/sv.sock") << "root's";
  const FolderEntry pid_entry = OpenFolderOf(run + "/supervisor.pid");
  const FolderEntry socket_entry = OpenFolderOf(run + "/sv.sock");

  std::atomic<bool> done{false};
  std::thread swapper([&] {
    bool swapped = false;
    while (!done) {
      if (!swapped) {
        swapped = ::rename(run.c_str(), moved.c_str()) == 0 &&
                  ::symlink(victim.c_str(), run.c_str()) == 0;
      } else {
        swapped = !(::unlink(run.c_str()) == 0 && ::rename(moved.c_str(), run.c_str()) == 0);
      }
    }
  });

  for (int round = 0; round < 300; ++round) {
    {
      PidFile pid(pid_entry);
      pid.WritePid(4242);
      EXPECT_TRUE(pid.Remove()) << std::strerror(errno);
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string through = socket_entry.folder->Through(socket_entry.name);
    std::memcpy(address.sun_path, through.c_str(), through.size());
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    // The acts the main supervisor does on its socket, through the folder.
    struct stat made {};
    EXPECT_TRUE(socket_entry.folder->Stat(socket_entry.name, made));
    EXPECT_TRUE(
        socket_entry.folder->ChangeOwner(socket_entry.name, ::geteuid(), ::getegid(), &made));
    EXPECT_TRUE(socket_entry.folder->ChangeMode(socket_entry.name, 0660, &made));
    EXPECT_TRUE(socket_entry.folder->UnlinkIf(socket_entry.name, made));
    ::close(listener);
  }
  done = true;
  swapper.join();

  EXPECT_EQ(Slurp(victim + "/supervisor.pid"), "root's");
  EXPECT_EQ(Slurp(victim + "/sv.sock"), "root's");
  struct stat info {};
  ASSERT_EQ(::stat((victim + "/sv.sock").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(victim),
                          std::filesystem::directory_iterator()),
            2);
}

// A pid file with a second name may be a file of root's elsewhere.
TEST(ServiceFolderTest, PidFileWithASecondNameIsRefused) {
  CommonFiles::testing::TempFolder tmp;
  std::ofstream(tmp / "victim") << "root's";
  ASSERT_EQ(::link((tmp / "victim").c_str(), (tmp / "supervisor.pid").c_str()), 0);
  EXPECT_THROW(PidFile(OpenFolderOf(tmp / "supervisor.pid")), CommonFiles::Exception);
  EXPECT_EQ(Slurp(tmp / "victim"), "root's");
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
