/*
 * Exercises File::Open on real files in a temporary folder and asks the kernel, through fcntl and
 * stat, what each call really did. The tests cover the translation of flags into an access mode,
 * the blocking and close-on-exec modes, truncation, reopening through the same object, and the
 * state left by a failed open. Files are created first with Write and Create, since the later
 * opens without Create need an existing path.
 */
#include "libnet/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"
#include "libnet/error.h"

namespace Net {
namespace {

using CommonFiles::Util::GetErrnoMsg;

// The mask can only be read by replacing it, so it is set to 0 and put back at once. It belongs to
// the whole process: a file created by another thread between the two calls would get unmasked
// permissions.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

TEST(FileTest, OpenFlagsGiveTheAccessMode) {
  CommonFiles::testing::TempFolder dir;
  const std::string path = dir / "f";
  File creator;
  ASSERT_EQ(creator.Open(path.c_str(), FileMode::Write | FileMode::Create, 0640), 0)
      << creator.LastErrStr();
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The kernel clears the umask's bits from the requested mode: with a umask of 077, 0640 becomes
  // 0600.
  EXPECT_EQ(st.st_mode & 0777, 0640u & ~CurrentUmask());

  struct Case {
    int flags;
    int access;
  } cases[] = {
      {FileMode::Read | FileMode::Write, O_RDWR},  // 6
      {FileMode::Write, O_WRONLY},                 // 4
      {FileMode::Read, O_RDONLY},                  // 2
      {0, O_RDONLY},
      {FileMode::Write | FileMode::Truncate | 1 | 32, O_WRONLY},  // other bits ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    File f;
    // A mode of 0 does no harm here, because no case has Create and the file already exists.
    ASSERT_EQ(f.Open(path.c_str(), c.flags, 0), 0) << f.LastErrStr();
    const int fl = fcntl(f.get_fd(), F_GETFL);
    EXPECT_EQ(fl & O_ACCMODE, c.access);
    EXPECT_TRUE(fl & O_NONBLOCK);  // a File is non-blocking unless asked
    EXPECT_TRUE(fcntl(f.get_fd(), F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(f.get_read_timeout(), -1);
    EXPECT_EQ(f.get_write_timeout(), -1);
  }
}

TEST(FileTest, WriteTruncateAndReadBack) {
  CommonFiles::testing::TempFolder dir;
  const std::string path = dir / "f";
  File f(nullptr, -1, true);
  ASSERT_EQ(f.Open(path.c_str(), FileMode::Write | FileMode::Create, 0600), 0);
  // The constructor got -1, so it merely recorded the blocking mode; Open then leaves the new
  // descriptor blocking.
  EXPECT_FALSE(fcntl(f.get_fd(), F_GETFL) & O_NONBLOCK);
  int count;
  ASSERT_EQ(f.Write("hello", 5, count), 0);
  EXPECT_EQ(count, 5);
  // A write-only file refuses a read with the system's text.
  char buf[8];
  EXPECT_EQ(f.Read(buf, sizeof buf, count), 4);
  EXPECT_EQ(f.LastErrStr(), "read(): " + GetErrnoMsg(EBADF));

  // A new open starts at offset 0, so the read returns the five bytes written through the previous
  // descriptor.
  ASSERT_EQ(f.Open(path.c_str(), FileMode::Read, 0), 0);  // reopening closes the first
  ASSERT_EQ(f.Read(buf, sizeof buf, count), 0);
  EXPECT_EQ(std::string(buf, count), "hello");
  EXPECT_EQ(f.Read(buf, sizeof buf, count), 2);  // end of the file
  EXPECT_EQ(f.LastErrStr(), "Data EOF");

  ASSERT_EQ(f.Open(path.c_str(), FileMode::Write | FileMode::Truncate, 0), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Truncate empties the existing file during the open itself, before any write.
  EXPECT_EQ(st.st_size, 0);
}

// The mode recorded without a descriptor is the one Open gives the file.
TEST(FileTest, ModeRecordedBeforeOpenApplies) {
  CommonFiles::testing::TempFolder dir;
  const std::string path = dir / "f";
  File f;
  EXPECT_EQ(f.Block(true), 0);
  ASSERT_EQ(f.Open(path.c_str(), FileMode::Write | FileMode::Create, 0600), 0);
  EXPECT_FALSE(fcntl(f.get_fd(), F_GETFL) & O_NONBLOCK);
  EXPECT_EQ(f.Close(), 0);
  EXPECT_EQ(f.Close(), 0);  // a second close does nothing
  EXPECT_EQ(f.get_fd(), -1);
}

TEST(FileTest, OpenFailure) {
  CommonFiles::testing::TempFolder dir;
  struct Case {
    const char* name;
    int flags;
    int error;
  } cases[] = {
      {"missing", FileMode::Read, ENOENT},
      {"missing", FileMode::Read | FileMode::Write | FileMode::Truncate, ENOENT},  // no 8: no create
      {"missing/below", FileMode::Write | FileMode::Create, ENOENT},
      {"", FileMode::Read | FileMode::Write, EISDIR},  // the folder itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    File f;
    // A failed open leaves the object without the descriptor it had.
    ASSERT_EQ(f.Open((dir / "present").c_str(), FileMode::Write | FileMode::Create, 0600), 0);
    // O_CREAT makes the last path component only, so "missing/below" still fails with ENOENT for
    // want of its folder.
    EXPECT_EQ(f.Open((dir / c.name).c_str(), c.flags, 0600), 4);
    EXPECT_EQ(f.LastErrno(), c.error);
    EXPECT_EQ(f.LastErrStr(), "open(): " + GetErrnoMsg(c.error));
    // Open closes the old descriptor before trying the path and adopts nothing on failure.
    EXPECT_EQ(f.get_fd(), -1);
  }
}

}  // namespace
}  // namespace Net
