#include "common_files/unique_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "common_files/exception.h"
#include "common_files/folder.h"
#include "common_files/testing/temp_folder.h"

namespace unique_file_test {
namespace {

class UniqueFileTest : public ::testing::Test {
 protected:
  CommonFiles::testing::TempFolder folder_;
  const std::string dir_ = folder_.path();
};

TEST_F(UniqueFileTest, NamesAFreeFileInTheFolder) {
  std::string a = CommonFiles::Util::create_unique_file(dir_.c_str(), "ev");
  std::string b = CommonFiles::Util::create_unique_file(dir_.c_str(), "ev");
  EXPECT_THAT(a, ::testing::StartsWith(dir_ + "/ev"));
  // "<pid in hex><8 random hex digits>" follow the prefix.
  char pid[32];
  snprintf(pid, sizeof pid, "%x", static_cast<unsigned>(getpid()));
  EXPECT_THAT(a, ::testing::MatchesRegex(".*/ev" + std::string(pid) + "[0-9a-f]{8}"));
  EXPECT_NE(a, b);
  struct stat st;
  EXPECT_EQ(stat(a.c_str(), &st), -1);  // reserved, then removed again
  EXPECT_EQ(errno, ENOENT);
}

TEST_F(UniqueFileTest, NamesCannotBeForetold) {
  // The C library's generator gives every process that does not seed it the
  // same names; a name after srand(1) is the name of such a process.
  std::srand(1);
  const unsigned first = static_cast<unsigned>(std::rand());
  std::srand(1);
  char predictable[16];
  snprintf(predictable, sizeof predictable, "%04x", first);
  std::set<std::string> names;
  for (int i = 0; i < 64; ++i) {
    const std::string name = CommonFiles::Util::create_unique_file(dir_.c_str(), "ev");
    EXPECT_THAT(name, ::testing::Not(::testing::EndsWith(predictable)));
    names.insert(name.substr(name.size() - 8));
  }
  EXPECT_EQ(names.size(), 64u) << "random parts repeat";
}

TEST_F(UniqueFileTest, FailuresThrowWithTheSystemError) {
  std::string missing = dir_ + "/missing";
  try {
    CommonFiles::Util::create_unique_file(missing.c_str(), "p");
    FAIL() << "no exception";
  } catch (const CommonFiles::SystemException& e) {
    EXPECT_EQ(e.ErrorNumber(), ENOENT);
    EXPECT_THAT(e.Description(),
                ::testing::StartsWith("Cannot create a file prefix:p path:" + missing + ":"));
  }

  // A name that would not fit is refused instead of being cut short.
  std::string long_prefix(5000, 'x');
  try {
    CommonFiles::Util::create_unique_file(dir_.c_str(), long_prefix.c_str());
    FAIL() << "no exception";
  } catch (const CommonFiles::SystemException& e) {
    EXPECT_EQ(e.ErrorNumber(), ENAMETOOLONG);
  }
  EXPECT_THROW(CommonFiles::Util::create_unique_file(nullptr, "p"), CommonFiles::SystemException);

  // In an opened folder the prefix names nothing outside it.
  const CommonFiles::Folder folder = CommonFiles::Folder::Open(dir_);
  try {
    folder.ReserveName("../p");
    FAIL() << "no exception";
  } catch (const CommonFiles::SystemException& e) {
    EXPECT_EQ(e.ErrorNumber(), EINVAL);
  }
}

// In a folder opened once, names are made and removed relative to its
// descriptor: another user who swaps the folder's path for a link to a
// folder of theirs, over and over while names are taken, sees nothing made
// or removed there.
TEST_F(UniqueFileTest, AnOpenedFolderSwappedForALinkRedirectsNothing) {
  const std::string run = dir_ + "/run", moved = dir_ + "/run.moved", victim = dir_ + "/victim";
  ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(victim.c_str(), 0700), 0);
  const CommonFiles::Folder folder = CommonFiles::Folder::Open(run);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, victim.c_str(), IN_CREATE | IN_DELETE), 0);

  // Names are taken while the other thread swaps, for a bounded count.
  constexpr int kNames = 2000;
  std::atomic<bool> done{false};
  int swaps = 0;
  bool swapped = true;
  std::thread swapper([&] {
    for (; !done && swapped; ++swaps) {
      swapped = ::rename(run.c_str(), moved.c_str()) == 0 &&
                ::symlink(victim.c_str(), run.c_str()) == 0 && ::unlink(run.c_str()) == 0 &&
                ::rename(moved.c_str(), run.c_str()) == 0;
    }
  });
  std::string failure;
  for (int i = 0; i < kNames && failure.empty(); ++i) {
    try {
      const std::string name = folder.PathOf(folder.ReserveName("bl"));
      if (name.rfind(run + "/bl", 0) != 0) failure = "named " + name;
    } catch (const CommonFiles::SystemException& e) {
      failure = e.Description();
    }
  }
  done = true;
  swapper.join();
  EXPECT_EQ(failure, "");
  EXPECT_TRUE(swapped);
  EXPECT_GT(swaps, 0);
  alignas(inotify_event) char events[4096];
  EXPECT_EQ(::read(watch, events, sizeof events), -1) << "a name was made behind the link";
  ::close(watch);
  EXPECT_TRUE(std::filesystem::is_empty(run));
}

}  // namespace
}  // namespace unique_file_test
