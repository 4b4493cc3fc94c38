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

}  // namespace
