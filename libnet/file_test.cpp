#include "libnet/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "libnet/error.h"
#include "common_files/testing/temp_folder.h"

namespace Net {
namespace {

TEST(FileTest, OpenFlagsGiveTheAccessMode) {
  CommonFiles::testing::TempFolder dir;
  const std::string path = dir / "f";
  File creator;
  ASSERT_EQ(creator.Open(path.c_str(), FileMode::Write | FileMode::Create, 0640), 0)
      << creator.LastErrStr();
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  struct Case {
    int flags;
    int access;
  } cases[] = {
      {FileMode::Read | FileMode::Write, O_RDWR},
      {FileMode::Write, O_WRONLY},
      {FileMode::Read, O_RDONLY},
      {0, O_RDONLY},
      {FileMode::Write | FileMode::Truncate | 1 | 32, O_WRONLY},  // other bits ignored
  };
  for (const auto& c : cases) {
    File f;
    ASSERT_EQ(f.Open(path.c_str(), c.flags, 0), 0) << c.flags;
    const int fl = fcntl(f.get_fd(), F_GETFL);
    EXPECT_EQ(fl & O_ACCMODE, c.access) << c.flags;
    EXPECT_TRUE(fl & O_NONBLOCK) << c.flags;  // a File is non-blocking unless asked
    EXPECT_TRUE(fcntl(f.get_fd(), F_GETFD) & FD_CLOEXEC) << c.flags;
    EXPECT_EQ(f.get_read_timeout(), -1);
  }
}

TEST(FileTest, WriteTruncateAndReadBack) {
  CommonFiles::testing::TempFolder dir;
  const std::string path = dir / "f";
  File f(nullptr, -1, true);
  ASSERT_EQ(f.Open(path.c_str(), FileMode::Write | FileMode::Create, 0600), 0);
  EXPECT_FALSE(fcntl(f.get_fd(), F_GETFL) & O_NONBLOCK);
  int count;
  ASSERT_EQ(f.Write("hello", 5, count), 0);
  EXPECT_EQ(count, 5);

  ASSERT_EQ(f.Open(path.c_str(), FileMode::Read, 0), 0);  // reopening closes the first
  char buf[8];
  ASSERT_EQ(f.Read(buf, sizeof buf, count), 0);
  EXPECT_EQ(std::string(buf, count), "hello");

  ASSERT_EQ(f.Open(path.c_str(), FileMode::Write | FileMode::Truncate, 0), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
}

TEST(FileTest, OpenFailure) {
  CommonFiles::testing::TempFolder dir;
  File f;
  EXPECT_EQ(f.Open((dir / "missing").c_str(), FileMode::Read, 0), 4);
  EXPECT_EQ(f.LastErrno(), ENOENT);
  EXPECT_EQ(f.LastErrStr(), "open(): " + errno_str(ENOENT));
  EXPECT_EQ(f.get_fd(), -1);
}

}  // namespace
}  // namespace Net
