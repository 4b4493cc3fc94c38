// Replays every file of a fuzz target's corpus (FUZZ_CORPUS_DIR) through the
// target, so fuzz finds stay fixed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

int FuzzOne(const uint8_t* data, size_t size);

namespace {

TEST(FuzzCorpusReplay, EveryFileRunsThroughTheTarget) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(FUZZ_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(FuzzOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    ++files;
  }
  EXPECT_GT(files, 0) << "empty corpus " << FUZZ_CORPUS_DIR;
}

}  // namespace
