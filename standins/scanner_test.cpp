// The stand-in scanner over a real folder tree.
#include "standins/scanner.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/temp_folder.h"

namespace Standins {
namespace {

// The stream is a temporary, so it is flushed and closed when the statement ends and the file is
// complete before a walk reads it.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Collects a copy of each object, as the reference is only good during the call; returning true
// each time lets the walk run to its end.
std::vector<ScanObject> WalkAll(const std::vector<std::string>& paths) {
  std::vector<ScanObject> seen;
  WalkPaths(paths, [&](const ScanObject& object) {
    seen.push_back(object);
    return true;
  });
  return seen;
}

TEST(ScannerTest, WalksFoldersInNameOrderFlagsMarkedFilesAndDoesNotFollowLinks) {
  CommonFiles::testing::TempFolder folder;
  std::filesystem::create_directories(folder / "tree/sub");
  WriteFile(folder / "tree/a.txt", "clean");
  WriteFile(folder / "tree/sub/b.bin", std::string("xx") + std::string(kTestThreatMarker) + "yy");
  // The marker straddles the scanner's 64 KiB read block.
  WriteFile(folder / "tree/sub/c.big",
            std::string(64 * 1024 - 5, 'z') + std::string(kTestThreatMarker));
  // This file lies beside the tree, so the link to it would show up as a threat if the walk
  // followed it.
  WriteFile(folder / "outside", std::string(kTestThreatMarker));
  std::filesystem::create_symlink(folder / "outside", folder / "tree/link");
  // The link leads back to the folder that holds the tree; a walk that followed it would meet the
  // same entries again.
  std::filesystem::create_directory_symlink(folder.path(), folder / "tree/sub/loop");

  const auto seen = WalkAll({folder / "tree", folder / "missing", folder / "outside"});
  struct Row {
    std::string path;
    bool threat;
    bool error;
  };
  // Neither tree nor sub has a row, and the missing path has its error row in its turn, with the
  // walk going on to the path after it.
  const std::vector<Row> expected = {
      {folder / "tree/a.txt", false, false},   {folder / "tree/link", false, false},
      {folder / "tree/sub/b.bin", true, false}, {folder / "tree/sub/c.big", true, false},
      {folder / "tree/sub/loop", false, false}, {folder / "missing", false, true},
      {folder / "outside", true, false},
  };
  // Stops the test on a mismatch, since the loop indexes both lists by the expected size.
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].path);
    EXPECT_EQ(seen[i].path, expected[i].path);
    EXPECT_EQ(seen[i].threat, expected[i].threat);
    EXPECT_EQ(seen[i].error, expected[i].error);
  }
}

TEST(ScannerTest, StopsWhenAsked) {
  CommonFiles::testing::TempFolder folder;
  for (const char* name : {"1", "2", "3"}) WriteFile(folder / name, "x");
  std::vector<std::string> seen;
  WalkPaths({folder.path(), folder / "1"}, [&](const ScanObject& object) {
    seen.push_back(object.path);
    // The object is stored before the test: after the first, 1 < 2 goes on, after the second, 2 <
    // 2 stops. So neither "3" nor the second path is reached.
    return seen.size() < 2;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{folder / "1", folder / "2"}));
}

TEST(ScannerTest, UnreadableFileIsAnError) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  CommonFiles::testing::TempFolder folder;
  // The marker is in the file, so a false threat below shows that the contents were not read.
  WriteFile(folder / "locked", std::string(kTestThreatMarker));
  std::filesystem::permissions(folder / "locked", std::filesystem::perms::none);
  const auto seen = WalkAll({folder / "locked"});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].error);
  EXPECT_FALSE(seen[0].threat);
}

}  // namespace
}  // namespace Standins
