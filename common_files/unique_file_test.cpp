#include "common_files/unique_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <set>
#include <string>

#include "common_files/exception.h"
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
}

}  // namespace
}  // namespace unique_file_test
