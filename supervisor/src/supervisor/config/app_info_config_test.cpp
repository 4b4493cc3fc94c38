#include "supervisor/src/supervisor/config/app_info_config.h"

#include <grp.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"

namespace Loom {
namespace Supervisor {
namespace {

// The names of the user and group running the test: they always resolve.
std::string UserName() { return ::getpwuid(::getuid())->pw_name; }
std::string GroupName() { return ::getgrgid(::getgid())->gr_name; }

std::string AppInfo(const std::string& user, const std::string& group) {
  return "[Supervisor]\nconf=/etc/sv.conf\nother=1\n"
         "[paths]\nRUN=/run/product\n"
         "[Credentials]\nUser=" + user + "\ngroup=" + group + "\n";
}

std::string Refusal(const std::string& text) {
  std::istringstream in(text);
  try {
    AppInfoConfiguration config(in, "/apps/1415");
  } catch (const CommonFiles::Exception& e) {
    return e.Description();
  }
  return "";
}

TEST(AppInfoConfigTest, ReadsTheFourKeysInAnyCase) {
  CommonFiles::testing::TempFolder dir;
  std::ofstream(dir / "1415") << "[extra]\nconf=/not/this\n"
                              << AppInfo(UserName(), GroupName())
                              << "[supervisor]\nconf=/second/section/is/not/searched\n";
  // Opened once: what is read is the file whose kind was looked at. A watch
  // on the file hears of every open and close (an open and its close, as
  // they alternate, are never merged into one event).
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (dir / "1415").c_str(), IN_OPEN | IN_CLOSE_NOWRITE), 0);
  AppInfoConfiguration config(dir / "1415");
  inotify_event events[8];
  EXPECT_EQ(::read(watch, events, sizeof events), static_cast<ssize_t>(2 * sizeof(inotify_event)));
  ::close(watch);
  EXPECT_EQ(config.GetSupervisorConfig(), L"/etc/sv.conf");
  EXPECT_EQ(config.GetSocketsFolder(), L"/run/product");
  EXPECT_EQ(config.GetUser(), static_cast<int>(::getuid()));
  EXPECT_EQ(config.GetGroup(), static_cast<int>(::getgid()));
}

TEST(AppInfoConfigTest, EachFailureHasItsText) {
  const std::string user = UserName(), group = GroupName();
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {"[paths]\nrun=/r\n[credentials]\nuser=" + user + "\ngroup=" + group + "\n",
       "Can't find section supervisor"},
      {"[supervisor]\n[paths]\nrun=/r\n", "Can't find key conf in section supervisor"},
      {"[supervisor]\nconf=/c\n[paths]\nrun=/r\n[credentials]\ngroup=" + group + "\n",
       "Can't find key user in section credentials"},
      {AppInfo(user, "no_such_group_hv"), "Cannot resolve group no_such_group_hv"},
      {AppInfo("no_such_user_hv", group), "Cannot resolve user no_such_user_hv"},
      // Both unknown: the group is resolved first.
      {AppInfo("no_such_user_hv", "no_such_group_hv"), "Cannot resolve group no_such_group_hv"},
      {"[supervisor\nconf", "Cannot read appinfo file /apps/1415"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Refusal(c.text), c.error);
  }

  // Unreadable files keep the one text, and say why apart.
  CommonFiles::testing::TempFolder dir;
  std::ofstream(dir / "not-ini") << "[supervisor\nconf";
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string why;
  } unreadable[] = {
      {dir / "missing", "there is no such file"},
      {dir.path(), "it is a folder"},
      {dir / "fifo", "it is not a regular file"},
      {dir / "not-ini", "it is not an INI file"},
  };
  for (const auto& c : unreadable) {
    try {
      AppInfoConfiguration config(c.path);
      ADD_FAILURE() << c.path << " was read";
    } catch (const AppInfoUnreadable& e) {
      EXPECT_EQ(std::string(e.Description()), "Cannot read appinfo file " + c.path);
      EXPECT_EQ(e.Why(), c.why) << c.path;
    }
  }
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
