#include "supervisor/src/supervisor/process/pid_file.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"

namespace Loom {
namespace Supervisor {
namespace {

TEST(PidFileTest, GetPid) {
  CommonFiles::testing::TempFolder folder;
  const struct {
    std::string text;
    int pid;
  } cases[] = {
      {"", -1},
      {"1234\n", 1234},
      {"12ab", 12},
      {"ab12", -1},
      {"-5", -1},
      {"0", -1},   // names no process: would signal the caller's own group
      {"000", -1},
      {"2147483647", 2147483647},
      {"2147483648", -1},
      {"4294967297", -1},  // 2^32 + 1: 1 when cut to 32 bits
      {std::string(100, '9'), -1},
      {"00042", 42},
  };
  for (const auto& c : cases) {
    const std::string path = folder / "pid";
    std::ofstream(path, std::ios::trunc) << c.text;
    PidFile file(path);
    EXPECT_EQ(file.GetPid(), c.pid) << c.text;
  }

  PidFile file(folder / "written");
  file.WritePid(77);
  file.WritePid(5);
  std::ifstream in(folder / "written");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "5");
  EXPECT_EQ(file.GetPid(), 5);
}

TEST(PidFileTest, OpenFailureAndLock) {
  CommonFiles::testing::TempFolder folder;
  try {
    PidFile file(folder / "no/such/pid");
    ADD_FAILURE() << "opened";
  } catch (const CommonFiles::Exception& e) {
    EXPECT_EQ(std::string(e.Description()), folder / "no/such/pid" + " : No such file or directory");
  }

  // Root writes this file: a link planted in its folder is not followed, and
  // what is not a regular file is refused.
  const std::string victim = folder / "victim";
  std::ofstream(victim) << "keep";
  const std::string link = folder / "linked.pid";
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  EXPECT_THROW(PidFile{link}, CommonFiles::Exception);
  const std::string fifo = folder / "fifo.pid";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(PidFile{fifo}, CommonFiles::Exception);
  std::ifstream kept(victim);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()),
            "keep");

  // The lock belongs to the open file: a second open file cannot take it
  // while the first holds it.
  auto first = std::make_shared<PidFile>(folder / "pid");
  auto second = std::make_shared<PidFile>(folder / "pid");
  {
    PidLocker lock(first);
    EXPECT_NE(::flock(second->GetHandle(), LOCK_EX | LOCK_NB), 0);
  }
  EXPECT_EQ(::flock(second->GetHandle(), LOCK_EX | LOCK_NB), 0);
}

// The open-existing form makes nothing: a missing name or folder is no
// file, and every other failure is the making form's own.
TEST(PidFileTest, OpenExistingMakesNothing) {
  CommonFiles::testing::TempFolder folder;
  const std::string absent = folder / "absent.pid";
  EXPECT_EQ(PidFile::OpenExisting(absent), nullptr);
  EXPECT_FALSE(std::filesystem::exists(absent));
  // No folder (a boot that made no run folder) holds no pid file.
  EXPECT_EQ(PidFile::OpenExisting(folder / "no/such/pid"), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder / "no"));

  std::ofstream(folder / "there.pid") << "42";
  const std::shared_ptr<PidFile> there = PidFile::OpenExisting(folder / "there.pid");
  ASSERT_NE(there, nullptr);
  EXPECT_EQ(there->GetPid(), 42);

  const std::string victim = folder / "victim";
  ASSERT_EQ(::symlink(victim.c_str(), (folder / "dangling.pid").c_str()), 0);
  ASSERT_EQ(::mkfifo((folder / "fifo.pid").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((folder / "folder.pid").c_str(), 0700), 0);
  const struct {
    std::string path;
    std::string error;
  } refused[] = {
      {folder / "dangling.pid", "Too many levels of symbolic links"},
      {folder / "fifo.pid", "Invalid argument"},
      {folder / "folder.pid", "Is a directory"},
  };
  for (const auto& c : refused) {
    try {
      (void)PidFile::OpenExisting(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const CommonFiles::Exception& e) {
      EXPECT_EQ(std::string(e.Description()), c.path + " : " + c.error);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(victim)) << "made through a link";
}

TEST(PidFileTest, ExecutableOfAProcess) {
  EXPECT_EQ(ExecutableOf(::getpid()), std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(ExecutableOf(0), "");
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
