#include "admin_tools/qtgui/startup/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/temp_folder.h"

namespace startup {
namespace program_folder_test {

// Saves a variable and puts it back.
struct Kept {
  explicit Kept(const char* n) : name(n) {
    if (const char* v = std::getenv(n)) value = v;
  }
  ~Kept() {
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  const char* name;
  std::optional<std::string> value;
};

TEST(ProgramFolderTest, TheRunningProgramsFolder) {
  const std::string folder = programFolder(nullptr);
  ASSERT_FALSE(folder.empty());
  struct stat st;
  EXPECT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(std::string(kInstalledProgramFolder).substr(std::string(kInstalledProgramFolder).size() - 4), "/bin");
}

// Only what is unset is completed, and fontconfig is pointed only at a
// configuration that is there.
TEST(ProgramFolderTest, TheEnvironmentIsOnlyCompleted) {
  Kept fonts("FONTCONFIG_FILE"), cursors("XCURSOR_PATH"), keys("XKEYSYMDB");
  CommonFiles::testing::TempFolder folder;
  const std::string bin = folder / "bin";
  ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);

  ::unsetenv("FONTCONFIG_FILE");
  ::unsetenv("XCURSOR_PATH");
  ::setenv("XKEYSYMDB", "/mine", 1);
  prepareEnvironment(bin);
  EXPECT_EQ(std::getenv("FONTCONFIG_FILE"), nullptr);  // no share/fonts/fonts.conf
  EXPECT_EQ(std::string(std::getenv("XKEYSYMDB")), "/mine");
  EXPECT_EQ(std::string(std::getenv("XCURSOR_PATH")).rfind("~/.icons:", 0), 0u);

  ASSERT_EQ(::mkdir((folder / "share").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((folder / "share/fonts").c_str(), 0755), 0);
  std::ofstream(folder / "share/fonts/fonts.conf") << "<fontconfig/>\n";
  prepareEnvironment(bin);
  char* real = ::realpath((folder / "share/fonts/fonts.conf").c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(std::string(std::getenv("FONTCONFIG_FILE")), real);
  std::free(real);

  ::setenv("FONTCONFIG_FILE", "/mine.conf", 1);
  prepareEnvironment(bin);
  EXPECT_EQ(std::string(std::getenv("FONTCONFIG_FILE")), "/mine.conf");
}

}  // namespace program_folder_test
}  // namespace startup
