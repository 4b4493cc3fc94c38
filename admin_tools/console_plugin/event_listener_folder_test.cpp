#include "admin_tools/console_plugin/event_listener_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/testing/seams.h"
#include "common_files/testing/temp_folder.h"

namespace event_listener_folder_test {
namespace {

namespace fs = std::filesystem;

class EventListenerFolderTest : public ::testing::Test {
 protected:
  EventListenerFolderTest() {
    fs::create_directory(Var());
    WriteAppInfo(Var());
    transp_utils_testing::SetAppInfoFile(folder_ / "1415");
  }
  ~EventListenerFolderTest() override { transp_utils_testing::SetAppInfoFile(""); }

  void WriteAppInfo(const std::string& var) {
    std::ofstream(folder_ / "1415") << "[PATHS]\nVar=" << var << "\n";
  }
  std::string Var() const { return folder_ / "var"; }
  std::string Mine() const { return Var() + "/halvgard_console/" + std::to_string(::getpid()); }
  static std::string Failure() {
    try {
      EventListenerFolder folder;
      return "made " + folder.GetName();
    } catch (const application_error& e) {
      return e.what();
    }
  }
  std::string Refusal() const {
    return "Couldn't create the temporary directory " + Mine() + " for the event listener.";
  }

  CommonFiles::testing::TempFolder folder_;
};

TEST_F(EventListenerFolderTest, APrivateFolderRemovedWithItsContent) {
  WriteAppInfo(Var() + "/");  // kept as given: "//" before halvgard_console
  {
    EventListenerFolder folder;
    EXPECT_EQ(folder.GetName(), Var() + "//halvgard_console/" + std::to_string(::getpid()));
    struct stat info;
    ASSERT_EQ(::lstat(Mine().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::ofstream(Mine() + "/socket-like") << "x";
    // A link inside goes with the folder; what it points to stays.
    const std::string target = folder_ / "elsewhere";
    fs::create_directory(target);
    std::ofstream(target + "/keep") << "x";
    fs::create_directory_symlink(target, Mine() + "/link");
    folder.Clean();
    EXPECT_FALSE(fs::exists(Mine()));
    EXPECT_TRUE(fs::exists(target + "/keep"));
    fs::create_directory(Mine());
    folder.Clean();  // once only: what is there now stays
    EXPECT_TRUE(fs::exists(Mine()));
  }
  EXPECT_TRUE(fs::exists(Mine()));
  EXPECT_TRUE(fs::is_directory(Var() + "/halvgard_console"));
}

TEST_F(EventListenerFolderTest, ALeftoverIsTakenOverOnlyWhenItIsOurs) {
  fs::create_directories(Mine());
  fs::permissions(Mine(), fs::perms::all);
  std::ofstream(Mine() + "/old") << "x";
  {
    EventListenerFolder folder;
    EXPECT_EQ(fs::status(Mine()).permissions() & fs::perms::all, fs::perms::owner_all);
  }
  EXPECT_FALSE(fs::exists(Mine()));

  // A symbolic link in its place, to a folder whose content must survive.
  const std::string target = folder_ / "target";
  fs::create_directory(target);
  std::ofstream(target + "/keep") << "x";
  fs::create_directory_symlink(target, Mine());
  EXPECT_EQ(Failure(), Refusal());
  EXPECT_TRUE(fs::exists(target + "/keep"));
  fs::remove(Mine());

  std::ofstream(Mine()) << "a file";
  EXPECT_EQ(Failure(), Refusal());
  fs::remove(Mine());

  if (::geteuid() == 0) {
    fs::create_directory(Mine());
    ASSERT_EQ(::chown(Mine().c_str(), 65534, 65534), 0);
    EXPECT_EQ(Failure(), Refusal());
  }
}

TEST_F(EventListenerFolderTest, TheVarFolderMustBeThere) {
  const std::string file = folder_ / "file";
  std::ofstream(file) << "x";
  WriteAppInfo(file);
  EXPECT_EQ(Failure(), "'" + file + "' is not a directory.");
  WriteAppInfo(folder_ / "missing");
  EXPECT_EQ(Failure(), "Couldn't access '" + (folder_ / "missing") +
                           "': No such file or directory.");
  std::ofstream(folder_ / "1415") << "[bvfw]\nconf=x\n";
  EXPECT_EQ(Failure(), "Couldn't find the paths section.");
  std::ofstream(folder_ / "1415") << "[paths]\nvarx=x\n";
  EXPECT_EQ(Failure(), "Couldn't find the var setting in the paths section.");

  // A file where the shared parent belongs: the file system's error.
  WriteAppInfo(Var());
  std::ofstream(Var() + "/halvgard_console") << "x";
  EXPECT_THROW(EventListenerFolder(), fs::filesystem_error);
}


// Under umask 000 a plain mkdir would leave the shared parent open to every
// user, who could then swap this process's folder (where root binds its
// socket and which it removes at the end) for a link. Both are 0700 whatever
// the umask; a parent an older run left open is closed again; an
// administrator's sticky parent is kept; a link or another user's parent is
// refused.
TEST_F(EventListenerFolderTest, FoldersArePrivateWhateverTheUmask) {
  const std::string shared = Var() + "/halvgard_console";
  const auto mode = [](const std::string& path) {
    struct stat info;
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  };
  struct RestoreUmask {
    mode_t old = ::umask(0);
    ~RestoreUmask() { ::umask(old); }
  } restore;
  {
    EventListenerFolder folder;
    EXPECT_EQ(mode(shared), 0700u);
    EXPECT_EQ(mode(Mine()), 0700u);
  }
  ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
  {
    EventListenerFolder folder;
    EXPECT_EQ(mode(shared), 0700u) << "closed again";
  }
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  {
    EventListenerFolder folder;
    EXPECT_EQ(mode(shared), 01777u) << "shared, sticky: kept";
    EXPECT_EQ(mode(Mine()), 0700u);
  }

  fs::remove_all(shared);
  const std::string elsewhere = folder_ / "elsewhere";
  fs::create_directory(elsewhere);
  fs::create_directory_symlink(elsewhere, shared);
  EXPECT_THROW(EventListenerFolder(), fs::filesystem_error);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  fs::remove(shared);

  if (::geteuid() == 0) {
    fs::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
    EXPECT_EQ(Failure(), Refusal());
    EXPECT_FALSE(fs::exists(Mine()));
  }
}

}  // namespace
}  // namespace event_listener_folder_test
