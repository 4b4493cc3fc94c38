#include "common_files/unique_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"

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
  // "<pid in hex><at least 4 hex digits>" follow the prefix.
  char pid[32];
  snprintf(pid, sizeof pid, "%x", static_cast<unsigned>(getpid()));
  EXPECT_THAT(a, ::testing::MatchesRegex(".*/ev" + std::string(pid) + "[0-9a-f]{4,}"));
  EXPECT_NE(a, b);
  struct stat st;
  EXPECT_EQ(stat(a.c_str(), &st), -1);  // reserved, then removed again
  EXPECT_EQ(errno, ENOENT);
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
}

}  // namespace
