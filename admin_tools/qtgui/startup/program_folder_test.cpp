/*
 * Checks the folder lookup on the test binary itself and the environment setup on a temporary tree
 * shaped like an installation. The environment test is one sequence over shared state: each
 * prepareEnvironment call sees the variables and files left by the steps before it, so their order
 * matters.
 */
#include "admin_tools/qtgui/startup/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/environment.h"
#include "common_files/testing/temp_folder.h"

namespace startup {
namespace program_folder_test {

TEST(ProgramFolderTest, TheRunningProgramsFolder) {
  // With a null argv0 there is no fallback, so the folder can only come from the /proc link.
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
  CommonFiles::testing::ScopedVariables variables;
  CommonFiles::testing::TempFolder folder;
  const std::string bin = folder / "bin";
  ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);

  variables.Set("FONTCONFIG_FILE", nullptr);
  variables.Set("XCURSOR_PATH", nullptr);
  variables.Set("XKEYSYMDB", "/mine");
  prepareEnvironment(bin);
  EXPECT_EQ(std::getenv("FONTCONFIG_FILE"), nullptr);  // no share/fonts/fonts.conf
  EXPECT_EQ(std::string(std::getenv("XKEYSYMDB")), "/mine");
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(std::string(std::getenv("XCURSOR_PATH")).rfind("~/.icons:", 0), 0u);

  // FONTCONFIG_FILE is still unset after the first call, so adding the file now lets the second
  // call set it.
  ASSERT_EQ(::mkdir((folder / "share").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((folder / "share/fonts").c_str(), 0755), 0);
  std::ofstream(folder / "share/fonts/fonts.conf") << "<fontconfig/>\n";
  prepareEnvironment(bin);
  // prepareEnvironment stores the resolved path, without "bin/.." or links, so the expected value
  // is resolved the same way.
  char* real = ::realpath((folder / "share/fonts/fonts.conf").c_str(), nullptr);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(std::string(std::getenv("FONTCONFIG_FILE")), real);
  std::free(real);

  variables.Set("FONTCONFIG_FILE", "/mine.conf");
  prepareEnvironment(bin);
  EXPECT_EQ(std::string(std::getenv("FONTCONFIG_FILE")), "/mine.conf");
}

}  // namespace program_folder_test
}  // namespace startup
