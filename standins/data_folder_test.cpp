// The data folder's files: replaced whole, links never followed, a
// temporary folder gone with its object.
#include "standins/data_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/temp_folder.h"

namespace Standins {
namespace {

namespace fsys = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DataFolderTest, ReplacesWholeAndFollowsNoLink) {
  CommonFiles::testing::TempFolder tmp;
  const auto folder = DataFolder::Open(tmp / "data");
  struct stat st {};
  ASSERT_EQ(::stat((tmp / "data").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  EXPECT_EQ(folder->Read("settings.xml"), std::nullopt);
  folder->Replace("settings.xml", "one");
  folder->Replace("settings.xml", "two");
  EXPECT_EQ(folder->Read("settings.xml"), std::optional<std::string>("two"));
  ASSERT_EQ(::stat((tmp / "data/settings.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A link planted under a name: replacing and reading refuse it, and both
  // the link and what it names stay as they were (the output-file rule).
  std::ofstream(tmp / "elsewhere") << "keep";
  fsys::create_symlink(tmp / "elsewhere", tmp / "data/events.db");
  EXPECT_THROW(folder->Read("events.db"), std::runtime_error);
  try {
    folder->Replace("events.db", "new");
    ADD_FAILURE() << "replaced a link";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              tmp / "data/events.db is a symbolic link: name the file itself");
  }
  EXPECT_EQ(ReadFile(tmp / "elsewhere"), "keep");
  EXPECT_TRUE(fsys::is_symlink(tmp / "data/events.db"));
  fsys::remove(tmp / "data/events.db");
  folder->Replace("events.db", "new");
  EXPECT_EQ(ReadFile(tmp / "data/events.db"), "new");

  // A folder under a file's name cannot be replaced; the folder stays.
  fsys::create_directory(tmp / "data/sub");
  EXPECT_THROW(folder->Replace("sub", "x"), std::runtime_error);
  EXPECT_TRUE(fsys::is_directory(tmp / "data/sub"));
  EXPECT_THROW(folder->Read("sub"), std::runtime_error);
  // No temporary file is left behind by either.
  for (const auto& entry : fsys::directory_iterator(tmp / "data"))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();

  EXPECT_THROW(ReadWholeFile(tmp / "data/events.db", 2), std::runtime_error) << "too large";
  std::ofstream(tmp / "plain") << "x";
  EXPECT_THROW(DataFolder::Open(tmp / "plain"), std::runtime_error);
  EXPECT_THROW(DataFolder::Open(""), std::runtime_error);
}

TEST(DataFolderTest, ATemporaryFolderGoesWithItsObject) {
  CommonFiles::testing::TempFolder tmp;
  std::string path;
  {
    const auto folder = DataFolder::Temporary(tmp.path());
    path = folder->path();
    folder->Replace("settings.xml", "x");
    EXPECT_TRUE(fsys::exists(path + "/settings.xml"));
  }
  EXPECT_FALSE(fsys::exists(path));
  EXPECT_THROW(DataFolder::Temporary(tmp / "no/such"), std::runtime_error);

  // Its parent swapped for a link meanwhile: the removal stays in the
  // parent the folder was made in, and what the link leads to keeps its
  // folder of that name.
  fsys::create_directory(tmp / "parent");
  fsys::create_directory(tmp / "elsewhere");
  {
    const auto folder = DataFolder::Temporary(tmp / "parent");
    path = folder->path();
    const std::string name = fsys::path(path).filename();
    fsys::rename(tmp / "parent", tmp / "moved");
    fsys::create_directory_symlink(tmp / "elsewhere", tmp / "parent");
    const fsys::path planted = fsys::path(tmp / "elsewhere") / name;
    fsys::create_directory(planted);
    std::ofstream(planted / "keep") << "x";
  }
  EXPECT_TRUE(fsys::exists(path + "/keep"));
  EXPECT_TRUE(fsys::is_empty(tmp / "moved"));
}

}  // namespace
}  // namespace Standins
