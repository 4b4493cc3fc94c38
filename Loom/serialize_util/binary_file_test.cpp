#include "Loom/serialize_util/binary_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"

namespace Loom::SerializeUtil {
namespace {

using CommonFiles::testing::TempFolder;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  ASSERT_TRUE(out.good());
}

std::string Text(const BinaryBufferP& buffer) {
  return std::string(buffer->begin(), buffer->end());
}

TEST(ReadBinaryFileTest, ReadsEveryByte) {
  TempFolder folder;
  WriteFile(folder / "empty", "");
  EXPECT_TRUE(ReadBinaryFile<DataFormat::Ini>(folder / "empty")->empty());

  const std::string bytes("a\0b\r\n\xff", 6);
  WriteFile(folder / "bytes", bytes);
  EXPECT_EQ(Text(ReadBinaryFile<DataFormat::Xml>(folder / "bytes")), bytes);

  // Larger than one read of a pipe or a page.
  std::string big(300000, 'x');
  big.back() = 'y';
  WriteFile(folder / "big", big);
  EXPECT_EQ(Text(ReadBinaryFile<DataFormat::Ini>(folder / "big")), big);

  // A FIFO has no size: it reads as empty at once instead of waiting for a
  // writer.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  EXPECT_TRUE(ReadBinaryFile<DataFormat::Ini>(folder / "fifo")->empty());
}

// A settings file is often reached through a link: the content is the
// target's, whatever the length of the link itself.
TEST(ReadBinaryFileTest, FollowsSymbolicLinks) {
  TempFolder folder;
  const std::string content = "[Section]\nName=\"a value longer than the link's own length\"\n";
  WriteFile(folder / "target.ini", content);
  ASSERT_EQ(::symlink((folder / "target.ini").c_str(), (folder / "l").c_str()), 0);
  ASSERT_EQ(::symlink("l", (folder / "ll").c_str()), 0);
  struct stat link_status {};
  ASSERT_EQ(::lstat((folder / "ll").c_str(), &link_status), 0);
  ASSERT_LT(static_cast<std::size_t>(link_status.st_size), content.size());

  EXPECT_EQ(Text(ReadBinaryFile<DataFormat::Ini>(folder / "l")), content);
  EXPECT_EQ(Text(ReadBinaryFile<DataFormat::Ini>(folder / "ll")), content);
}

TEST(ReadBinaryFileTest, Failures) {
  TempFolder folder;
  ASSERT_EQ(::symlink((folder / "nowhere").c_str(), (folder / "dangling").c_str()), 0);
  WriteFile(folder / "file", "x");
  WriteFile(folder / "secret", "x");
  ASSERT_EQ(::chmod((folder / "secret").c_str(), 0), 0);

  struct Case {
    const char* name;
    std::string path;
    std::string message;
    int error;
  };
  std::vector<Case> cases = {
      {"missing", folder / "missing", "Cannot get file size ", ENOENT},
      {"dangling link", folder / "dangling", "Cannot get file size ", ENOENT},
      {"below a file", folder / "file/x", "Cannot get file size ", ENOTDIR},
      {"directory", folder.path(), "Read error from ", EISDIR},
  };
  // Root reads whatever the mode says.
  if (::geteuid() != 0)
    cases.push_back({"unreadable", folder / "secret", "Cannot open file ", EACCES});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    try {
      ReadBinaryFile<DataFormat::Xml>(k.path);
      ADD_FAILURE() << "read";
    } catch (const CommonFiles::SystemException& e) {
      EXPECT_EQ(e.ErrorNumber(), k.error);
      EXPECT_EQ(std::string(e.Description()).rfind(k.message + k.path + ":", 0), 0u)
          << e.Description();
      // The format names the instance that failed.
      EXPECT_NE(std::string(e.Function()).find("DataFormat::Xml"), std::string::npos)
          << e.Function();
    }
  }
}

// A file that ends before its size is read fails instead of handing out
// zeros: a kernel file that reports a page as its size shows it.
TEST(ReadBinaryFileTest, FileShorterThanItsSize) {
  const std::string path = "/sys/devices/system/cpu/online";
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || status.st_size != 4096)
    GTEST_SKIP() << "no sysfs file that reports a page as its size";
  try {
    ReadBinaryFile<DataFormat::Ini>(path);
    ADD_FAILURE() << "read";
  } catch (const CommonFiles::SystemException& e) {
    EXPECT_EQ(e.ErrorNumber(), ENODATA);
    EXPECT_EQ(std::string(e.Description()).rfind("Read error from " + path + ":", 0), 0u);
    EXPECT_NE(std::string(e.Function()).find("DataFormat::Ini"), std::string::npos);
  }
}

}  // namespace
}  // namespace Loom::SerializeUtil
