#include "admin_tools/qtgui/startup/lock_place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/temp_folder.h"

namespace startup {
namespace lock_place_test {

// The runtime folder is taken only when the user alone controls it; any
// doubt sends the lock to the user's own name in /tmp.
TEST(LockPlaceTest, TheRuntimeFolderOnlyWhenTheUserAloneControlsIt) {
  CommonFiles::testing::TempFolder folder;
  const uid_t uid = ::getuid();
  const std::string own = folder / "own";
  const std::string shared = folder / "shared";
  const std::string link = folder / "link";
  const std::string file = folder / "file";
  const std::string missing = own + "/missing";
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0);
  ASSERT_EQ(::close(::creat(file.c_str(), 0600)), 0);
  const std::string fallback = "/tmp/halvgard-" + std::to_string(uid) + ".lock.0";

  struct Case {
    const char* runtime;
    std::string expected;
  };
  const Case cases[] = {
      {nullptr, fallback},
      {"", fallback},
      {"relative/folder", fallback},
      {own.c_str(), own + "/halvgard.lock.0"},
      {shared.c_str(), fallback},                  // others may write it
      {link.c_str(), fallback},                    // a link, even to the user's folder
      {file.c_str(), fallback},                    // not a folder
      {missing.c_str(), fallback},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lockFilePath(c.runtime, uid, ".0"), c.expected) << (c.runtime ? c.runtime : "(unset)");

  // Another user's folder, however private, is not this user's.
  EXPECT_FALSE(isUsersOwnFolder(own.c_str(), uid + 1));
  EXPECT_EQ(lockFilePath(own.c_str(), uid + 1, ".myhost.10"),
            "/tmp/halvgard-" + std::to_string(uid + 1) + ".lock.myhost.10");
}

}  // namespace lock_place_test
}  // namespace startup
